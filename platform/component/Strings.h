#pragma once
// String lists: TStrings (abstract) and TStringList. Streamed as the
// pseudo-property "Strings" of the list: SQL.Strings = ( 'line' ... ).
#include "Persistent.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace vornal {

class TStrings : public TPersistent {
    VORNAL_CLASS(TStrings, TPersistent)

    virtual int Count() const = 0;
    // Raise EStringListError "List index out of bounds (n)" for a bad index.
    virtual QString Get(int index) const = 0;
    virtual void Put(int index, const QString& text);
    virtual void Insert(int index, const QString& text) = 0;
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
    virtual int Add(const QString& text);
    // Ignores case unless the list says otherwise; -1 when absent.
    virtual int IndexOf(const QString& text) const;

    QString operator[](int index) const { return Get(index); }
    bool IsEmpty() const { return Count() == 0; }

    // Lines joined, each followed by CR LF; setting splits at CR LF, CR or LF.
    QString Text() const;
    void SetText(const QString& text);
    virtual QStringList ToStringList() const;
    void SetStrings(const QStringList& lines);
    void AddStrings(const TStrings& other);
    bool Equals(const TStrings& other) const;

    // "name=value" lines.
    QString Names(int index) const;
    QString ValueFromIndex(int index) const;
    int IndexOfName(const QString& name) const;
    QString Values(const QString& name) const;
    // An empty value removes the line.
    void SetValue(const QString& name, const QString& value);

    // Files are 8-bit text in the code page, lines ended by CR LF. Saving
    // replaces the file only once the new one is complete.
    void LoadFromFile(const QString& fileName);
    void SaveToFile(const QString& fileName) const;

    virtual void BeginUpdate();
    virtual void EndUpdate();
    void Assign(const TPersistent* source) override;

protected:
    int UpdateCount() const { return updateCount_; }
    virtual void SetUpdateState(bool) {}
    virtual bool CaseSensitiveCompare() const { return false; }

private:
    int updateCount_ = 0;
};

enum class TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList : public TStrings {
    VORNAL_CLASS(TStringList, TStrings)

    TStringList() = default;
    explicit TStringList(const QStringList& lines) : lines_(lines) {}

    int Count() const override { return int(lines_.size()); }
    QString Get(int index) const override;
    void Put(int index, const QString& text) override;
    void Insert(int index, const QString& text) override;
    void Delete(int index) override;
    void Clear() override;
    int Add(const QString& text) override;
    int IndexOf(const QString& text) const override;

    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted);
    TDuplicates Duplicates() const { return duplicates_; }
    void SetDuplicates(TDuplicates duplicates) { duplicates_ = duplicates; }
    bool CaseSensitive() const { return caseSensitive_; }
    void SetCaseSensitive(bool caseSensitive);
    // Binary search of a sorted list: true when found; index is the position
    // of the text or where it would be inserted.
    bool Find(const QString& text, int& index) const;
    void Sort();

    const QStringList& Lines() const { return lines_; }
    QStringList ToStringList() const override { return lines_; }

    std::function<void(TStringList*)> OnChange;

protected:
    void SetUpdateState(bool updating) override;
    bool CaseSensitiveCompare() const override { return caseSensitive_; }

private:
    int Compare(const QString& a, const QString& b) const;
    void CheckIndex(int index, int limit) const;
    void Changed();

    QStringList lines_;
    bool sorted_ = false;
    bool caseSensitive_ = false;
    TDuplicates duplicates_ = TDuplicates::dupIgnore;
};

} // namespace vornal
