/*
 * Holds an ini file as a list of sections, each a list of raw lines with key and value split out,
 * so that a rewrite reproduces every line that is not an entry exactly as it was. Slot 0 of the
 * list holds the lines before the first header and is never found by name, so searches start at
 * index 1. Reads answer from the last load. Every write goes through change, which reloads, edits
 * the list in memory and saves the whole text in the file's code page.
 */
#include "IniFile.h"

#include "CodePage.h"
#include "SaveFile.h"

#include <QFile>
#include <QRegularExpression>

namespace vornal {

namespace {

QString unquote(QString value)
{
    // Quotes are dropped only when the same kind opens and closes: 'abc' becomes abc, but a mixed
    // pair or a lone quote is kept whole.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniFile::IniFile(QString fileName, QString codePage)
    : fileName_(std::move(fileName)), codePage_(codePage.isEmpty() ? ProcessCodePage() : std::move(codePage))
{
    load();
}

void IniFile::reload()
{
    load();
}

bool IniFile::load()
{
    // Slot 0 is added before anything else, so it exists even for a missing or empty file.
    sections_.clear();
    sections_.append(Section{});
    unreadable_ = false;
    QFile file(fileName_);
    // A file that does not exist yet counts as read with no contents, and a later write creates
    // it.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        // change refuses to save after this, so an existing file that cannot be opened is never
        // replaced by one holding only the new entry.
        unreadable_ = true;
        return false;
    }
    const QString text = DecodeText(file.readAll(), codePage_);
    // CRLF is kept when the file uses it anywhere or has no line break at all. Only a file with
    // bare LF breaks is rewritten with LF.
    lineBreak_ = text.contains(QLatin1StringView("\r\n")) || !text.contains(u'\n') ? QStringLiteral("\r\n")
                                                                                 : QStringLiteral("\n");
    QStringList rawLines = text.split(u'\n');
    // A final line break leaves an empty last piece; dropping it stops save from adding a blank
    // line on every rewrite.
    if (!rawLines.isEmpty() && rawLines.back().isEmpty())
        rawLines.removeLast();
    for (QString raw : rawLines) {
        if (raw.endsWith(u'\r'))
            raw.chop(1);
        const QString trimmed = raw.trimmed();
        // The section name is the text between '[' and the first ']', trimmed, so "[ Main ] x"
        // names Main. The raw line is kept as the header.
        if (trimmed.startsWith(u'[') && trimmed.contains(u']')) {
            const QString name = trimmed.mid(1, trimmed.indexOf(u']') - 1).trimmed();
            sections_.append(Section{name, raw, {}});
            continue;
        }
        Line line{raw, {}, {}};
        const qsizetype eq = raw.indexOf(u'=');
        // A ';' line stays a comment even when it holds '='. A line whose key trims to nothing
        // stays with an empty key and is only carried through.
        if (eq > 0 && !trimmed.startsWith(u';')) {
            line.key = raw.left(eq).trimmed();
            line.value = unquote(raw.mid(eq + 1).trimmed());
        }
        sections_.back().lines.append(line);
    }
    return true;
}

bool IniFile::save() const
{
    QString text;
    for (const Section& s : sections_) {
        if (!s.header.isEmpty())
            text += s.header + lineBreak_;
        for (const Line& l : s.lines)
            text += l.text + lineBreak_;
    }
    return SaveFileBytes(fileName_, EncodeText(text, codePage_));
}

IniFile::Section* IniFile::findSection(const QString& name)
{
    // The first match wins, so a later section with the same name is never read or changed.
    for (qsizetype i = 1; i < sections_.size(); ++i)
        if (sameName(sections_[i].name, name))
            return &sections_[i];
    return nullptr;
}

const IniFile::Section* IniFile::findSection(const QString& name) const
{
    return const_cast<IniFile*>(this)->findSection(name);
}

const IniFile::Line* IniFile::findLine(const QString& section, const QString& key) const
{
    const Section* s = findSection(section);
    if (!s)
        return nullptr;
    for (const Line& l : s->lines)
        if (!l.key.isEmpty() && sameName(l.key, key))
            return &l;
    return nullptr;
}

bool IniFile::sectionExists(const QString& section) const
{
    return findSection(section) != nullptr;
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    return findLine(section, key) != nullptr;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const Line* l = findLine(section, key);
    // The cut applies to reads only; writeString saves a longer value in full.
    return l ? l->value.left(MaxValueLength) : def;
}

qint64 IniFile::readInteger(const QString& section, const QString& key, qint64 def) const
{
    QString text = readString(section, key);
    // "0x1F" and "$1F" both read as 31. Decimal text must parse whole, so "12abc" or an empty
    // value gives def.
    if (text.startsWith(QLatin1StringView("0x"), Qt::CaseInsensitive))
        text = u'$' + text.mid(2);
    bool ok = false;
    qint64 value = 0;
    if (text.startsWith(u'$')) {
        value = text.mid(1).toLongLong(&ok, 16);
        // Signs after the prefix are refused, so "$-1" gives def rather than -1.
        ok = ok && !text.mid(1).startsWith(u'-') && !text.mid(1).startsWith(u'+');
    } else {
        value = text.toLongLong(&ok, 10);
    }
    return ok ? value : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (qsizetype i = 1; i < sections_.size(); ++i)
        names << sections_[i].name;
    return names;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList names;
    if (const Section* s = findSection(section))
        for (const Line& l : s->lines)
            if (!l.key.isEmpty())
                names << l.key;
    return names;
}

template <class Change>
bool IniFile::change(Change&& apply)
{
    // A failed load means the file on disk could not be read, and saving now would replace it with
    // only this change.
    if (!load())
        return false; // never overwrite a file that could not be read
    // apply returns false when nothing changed, such as deleting a missing key. That counts as
    // success and the file is not rewritten.
    if (!apply())
        return true;
    return save();
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    // A line break or a misplaced bracket or '=' would turn into other entries;
    // a key starting with '[' or ';' would read back as a section or a comment.
    static const QRegularExpression lineBreak(QStringLiteral("[\\r\\n]"));
    const QString name = key.trimmed();
    // For example, the key "a=b" would read back as key a, and a value holding "\n[x]" would open
    // a section x.
    if (name.isEmpty() || name.startsWith(u'[') || name.startsWith(u';') || key.contains(u'=')
        || section.contains(u']') || section.contains(lineBreak) || key.contains(lineBreak) || value.contains(lineBreak))
        return false;
    return change([&] {
        Section* s = findSection(section);
        if (!s) {
            sections_.append(Section{section, u'[' + section + u']', {}});
            s = &sections_.back();
        }
        // A new key goes right after the section's last entry, ahead of any trailing comments or
        // blank lines. In a section with no entries it goes first, at index 0.
        qsizetype lastEntry = -1;
        for (qsizetype i = 0; i < s->lines.size(); ++i) {
            Line& l = s->lines[i];
            if (l.key.isEmpty())
                continue;
            if (sameName(l.key, key)) {
                // The stored spelling of the key is kept, and the line is rebuilt without its old
                // spacing.
                l = Line{l.key + u'=' + value, l.key, value};
                return true;
            }
            lastEntry = i;
        }
        s->lines.insert(lastEntry + 1, Line{key + u'=' + value, key, value});
        return true;
    });
}

bool IniFile::writeInteger(const QString& section, const QString& key, qint64 value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::eraseSection(const QString& section)
{
    return change([&] {
        bool erased = false;
        // Unlike reads and writes, this removes every section of that name. Walking backwards
        // keeps removeAt from shifting indexes still to be visited.
        for (qsizetype i = sections_.size() - 1; i >= 1; --i) {
            if (sameName(sections_[i].name, section)) {
                sections_.removeAt(i);
                erased = true;
            }
        }
        return erased;
    });
}

bool IniFile::deleteKey(const QString& section, const QString& key)
{
    return change([&] {
        Section* s = findSection(section);
        if (!s)
            return false;
        for (qsizetype i = 0; i < s->lines.size(); ++i) {
            // Only the first matching line is removed, so a duplicate of the key then becomes the
            // one that is read.
            if (!s->lines[i].key.isEmpty() && sameName(s->lines[i].key, key)) {
                s->lines.removeAt(i);
                return true;
            }
        }
        return false;
    });
}

} // namespace vornal
