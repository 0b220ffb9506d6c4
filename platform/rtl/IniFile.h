#pragma once
// Ini files with Windows profile-string semantics: section and key names match
// ignoring case, the first of duplicate sections or keys counts, names and
// values are trimmed and one pair of enclosing quotes is dropped from a value.
// Lines that are not entries (comments, blank lines) survive a rewrite.
//
// The file is read on construction. Every write reads it again, changes it
// and replaces it as a whole through a temporary file, so a failed write
// leaves the old file whole and changes made by another program meanwhile
// are kept. Text is in the given 8-bit code page.
#include <QString>
#include <QStringList>
#include <QList>

namespace vornal {

class IniFile {
public:
    explicit IniFile(QString fileName, QString codePage = QString());

    const QString& fileName() const { return fileName_; }
    void reload();

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;

    // Values are cut at 4096 characters, as the platform's profile-string
    // call with its buffer of 4097 characters returns them.
    QString readString(const QString& section, const QString& key, const QString& def = QString()) const;
    // The default when the key is missing or its value is no integer ("0x" for hexadecimal).
    qint64 readInteger(const QString& section, const QString& key, qint64 def) const;
    bool readBool(const QString& section, const QString& key, bool def) const;

    QStringList sections() const;
    QStringList keys(const QString& section) const;

    // False when the file could not be read back or written.
    bool writeString(const QString& section, const QString& key, const QString& value);
    bool writeInteger(const QString& section, const QString& key, qint64 value);
    bool writeBool(const QString& section, const QString& key, bool value);
    bool eraseSection(const QString& section);
    bool deleteKey(const QString& section, const QString& key);

    static constexpr int MaxValueLength = 4096;

private:
    struct Line {
        QString text;  // the line as read or written
        QString key;   // empty for lines that are no entry
        QString value;
    };
    struct Section {
        QString name;
        QString header;     // the "[name]" line; empty for lines before the first section
        QList<Line> lines;
    };

    bool load();
    bool save() const;
    Section* findSection(const QString& name);
    const Section* findSection(const QString& name) const;
    const Line* findLine(const QString& section, const QString& key) const;
    template <class Change>
    bool change(Change&& apply);

    QString fileName_;
    QString codePage_;
    QString lineBreak_ = QStringLiteral("\r\n");
    QList<Section> sections_;
    bool unreadable_ = false;
};

} // namespace vornal
