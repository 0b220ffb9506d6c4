#include "CubeViewText.h"

#include "Exception.h"

#include <cctype>

namespace vornal::olap {

namespace {

struct UnreadableView {};

QString escapeField(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // A backslash is doubled so it cannot be read back as the start of an escape.
        if (u == u'\\')
            out += QLatin1String("\\\\");
        else if (u == u'\t')
            out += QLatin1String("\\t");
        else if (u == u'\n')
            out += QLatin1String("\\n");
        else if (u == u'\r')
            out += QLatin1String("\\r");
        else if (u < 0x20 || u > 0x7E)
            out += QStringLiteral("\\u%1").arg(static_cast<uint>(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString unescapeField(QStringView text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\\') {
            out += c;
            continue;
        }
        // A lone backslash at the end of a field is rejected.
        if (++i >= text.size())
            throw UnreadableView{};
        switch (text[i].unicode()) {
        case u'\\': out += u'\\'; break;
        case u't': out += u'\t'; break;
        case u'n': out += u'\n'; break;
        case u'r': out += u'\r'; break;
        case u'u': {
            if (i + 4 >= text.size())
                throw UnreadableView{};
            const QStringView digits = text.mid(i + 1, 4);
            for (QChar d : digits)
                if (!isxdigit(d.toLatin1()))
                    throw UnreadableView{};
            const uint code = digits.toUInt(nullptr, 16);
            out += QChar(static_cast<char16_t>(code));
            i += 4;
            break;
        }
        default:
            throw UnreadableView{};
        }
    }
    return out;
}

QString joinFields(const QStringList& fields)
{
    QStringList escaped;
    for (const QString& f : fields)
        escaped << escapeField(f);
    return escaped.join(u'\t');
}

QStringList splitFields(QStringView value, bool emptyIsNone)
{
    QStringList fields;
    // With emptyIsNone, an empty value is an empty list ("Rows=" gives {}); without it,
    // "CollapsedRows=" gives one empty field {""}.
    if (value.isEmpty() && emptyIsNone)
        return fields;
    // Splitting on raw tabs before unescaping is sound, because tabs inside fields were written as
    // \t.
    for (QStringView f : value.split(u'\t'))
        fields << unescapeField(f);
    return fields;
}

SavedView readView(const QStringList& lines)
{
    SavedView view;
    bool versioned = false;
    for (const QString& line : lines) {
        // Blank lines are skipped anywhere, even before the version line.
        if (line.trimmed().isEmpty())
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // A line with no '=' or an empty key is rejected; only the first '=' splits, so a value
        // may contain '='.
        if (eq <= 0)
            throw UnreadableView{};
        const QStringView key = QStringView(line).left(eq);
        const QStringView value = QStringView(line).mid(eq + 1);
        // The first non-blank line must be exactly "CubeView=1".
        if (!versioned) {
            if (key != u"CubeView" || value != u"1")
                throw UnreadableView{};
            versioned = true;
        } else if (key == u"Cube") {
            view.cube = unescapeField(value);
        } else if (key == u"Rows") {
            view.layout.rows = splitFields(value, true);
        } else if (key == u"Columns") {
            view.layout.columns = splitFields(value, true);
        } else if (key == u"Measures") {
            view.layout.measures = splitFields(value, true);
        } else if (key == u"Hidden") {
            const QStringList f = splitFields(value, false);
            if (f.size() != 2)
                throw UnreadableView{};
            // Hidden lines add up, one member per line; a repeated Rows, Columns or Measures line
            // overwrites the earlier one.
            view.layout.hiddenMembers[f[0]].insert(f[1]);
        } else if (key == u"CollapsedRows") {
            view.layout.collapsedRows.insert(splitFields(value, false));
        } else if (key == u"CollapsedColumns") {
            view.layout.collapsedColumns.insert(splitFields(value, false));
        } else if (key == u"Totals" && (value == u"0" || value == u"1")) {
            view.layout.totals = value == u"1";
        } else {
            throw UnreadableView{};
        }
    }
    // Input with no non-blank line throws, since the version line is missing.
    if (!versioned)
        throw UnreadableView{};
    return view;
}

} // namespace

QStringList WriteViewLines(const SavedView& view)
{
    const PivotLayout& layout = view.layout;
    QStringList lines{QStringLiteral("CubeView=1"), QStringLiteral("Cube=") + escapeField(view.cube),
                      QStringLiteral("Rows=") + joinFields(layout.rows),
                      QStringLiteral("Columns=") + joinFields(layout.columns),
                      QStringLiteral("Measures=") + joinFields(layout.measures)};
    // Members are sorted before writing, so the same hidden members always give the same lines.
    for (auto it = layout.hiddenMembers.begin(); it != layout.hiddenMembers.end(); ++it) {
        QStringList members(it.value().begin(), it.value().end());
        members.sort();
        for (const QString& member : members)
            lines << QStringLiteral("Hidden=") + joinFields({it.key(), member});
    }
    for (const QStringList& path : layout.collapsedRows)
        lines << QStringLiteral("CollapsedRows=") + joinFields(path);
    for (const QStringList& path : layout.collapsedColumns)
        lines << QStringLiteral("CollapsedColumns=") + joinFields(path);
    // Totals is written on every save, as "1" or "0".
    lines << QStringLiteral("Totals=") + (layout.totals ? u'1' : u'0');
    return lines;
}

SavedView ReadViewLines(const QStringList& lines)
{
    try {
        return readView(lines);
    } catch (const UnreadableView&) {
        throw Exception(QStringLiteral("The saved view of the cube cannot be read."));
    }
}

} // namespace vornal::olap
