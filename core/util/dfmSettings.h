#pragma once
// A tree of named sections with text values, stored in the component text
// form; the users file of the web servers is one.
#include "ClassDescription.h"

#include <QFileDevice>
#include <QString>

namespace vornal {

class TSections;

class TSection : public TCollectionItem {
    VORNAL_CLASS(TSection, TCollectionItem)

    explicit TSection(TCollection* collection = nullptr);
    ~TSection() override;

    const QString& Name() const { return name_; }
    void SetName(const QString& name) { name_ = name; }
    const QString& Value() const { return value_; }
    void SetValue(const QString& value) { value_ = value; }
    TSections* Sections() const { return sections_; }
    // The first sub-section of that name, ignoring case; null when none.
    TSection* FindSection(const QString& name) const;

private:
    QString name_;
    QString value_;
    TSections* sections_;
};

class TSections : public TCollection {
    VORNAL_CLASS(TSections, TCollection)

    explicit TSections(TPersistent* owner);
    TSection* Items(int index) const { return static_cast<TSection*>(TCollection::Items(index)); }
    // A new section at the end with that name.
    TSection* AddSection(const QString& name);
    // The first section of that name, ignoring case; null when none.
    TSection* FindSection(const QString& name) const;
};

class TdfmSettings : public TComponent {
    VORNAL_CLASS(TdfmSettings, TComponent)

    explicit TdfmSettings(TComponent* owner = nullptr);
    ~TdfmSettings() override;

    TSections* Sections() const { return sections_; }
    TSection* FindSection(const QString& name) const { return sections_->FindSection(name); }

    // Replaces the sections by those of the file; raises the reader's error
    // (the tree then stays as it was).
    void LoadFromFile(const QString& fileName);
    // Replaces the file once the new one is complete; with permissions given
    // the file gets exactly those.
    void SaveToFile(const QString& fileName, QFileDevice::Permissions permissions = {}) const;

private:
    TSections* sections_;
};

} // namespace vornal
