/*
 * Parses ADO connection strings into named entries, rebuilds text from those entries, masks
 * passwords in place, and maps a parsed string onto a SQL Server, ODBC, Excel or Access target.
 * Each entry remembers where its value sat in the original text. The constructor is the only
 * parser. Set rebuilds the text and parses it again, so the entries and their value spans always
 * describe text_. TranslateAdoString and the Ado* helpers read entries only through Value, Has and
 * Entries, so each of them sees the first entry of a given name.
 */
#include "AdoConnectionString.h"

#include "Exception.h"
#include "OdbcConnect.h"

#include <algorithm>

namespace vornal {

namespace {

const QString kAdoMask = QStringLiteral("********");

bool AdoNameIs(const QString& name, QLatin1StringView expected)
{
    return name.compare(expected, Qt::CaseInsensitive) == 0;
}

bool IsAdoPasswordName(const QString& name)
{
    return AdoNameIs(name, QLatin1StringView("Password")) || AdoNameIs(name, QLatin1StringView("PWD"));
}

// Accepts "true", "yes" or "sspi", ignoring case and surrounding spaces; any other value, empty
// included, counts as false.
bool IsAdoTrue(const QString& value)
{
    const QString v = value.trimmed();
    return v.compare(QLatin1StringView("true"), Qt::CaseInsensitive) == 0
        || v.compare(QLatin1StringView("yes"), Qt::CaseInsensitive) == 0
        || v.compare(QLatin1StringView("sspi"), Qt::CaseInsensitive) == 0;
}

// Quotes a value that contains ";" or a quote, or has outer spaces, since the parser would
// otherwise cut, unquote or trim it. Inner double quotes are doubled, so a;"b becomes "a;""b". An
// empty value stays empty.
QString QuotedAdoValue(const QString& value)
{
    if (!value.contains(u';') && !value.contains(u'"') && !value.contains(u'\'') && value.trimmed() == value)
        return value;
    QString quoted = value;
    return u'"' + quoted.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

} // namespace

// Works in one pass. A name runs to the next "=" or ";", and its value runs to the next ";" unless
// the value opens with a quote. An entry without "=" keeps an empty value and a zero span, and an
// empty name drops the entry, so ";;" or "=x" add nothing.
TAdoConnectionString::TAdoConnectionString(const QString& text) : text_(text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype start = i;
        while (i < n && text[i] != u'=' && text[i] != u';')
            ++i;
        TAdoStringEntry entry;
        entry.name = text.mid(start, i - start).trimmed();
        if (i < n && text[i] == u'=') {
            ++i;
            while (i < n && text[i] == u' ')
                ++i;
            entry.valueStart = i;
            // In a quoted value a doubled quote stands for one quote character, so 'it''s' yields
            // it's; an unclosed quote takes the rest of the text.
            if (i < n && (text[i] == u'"' || text[i] == u'\'')) {
                const QChar quote = text[i++];
                for (; i < n; ++i) {
                    if (text[i] == quote) {
                        if (i + 1 < n && text[i + 1] == quote) {
                            entry.value += quote;
                            ++i;
                        } else {
                            ++i;
                            break;
                        }
                    } else {
                        entry.value += text[i];
                    }
                }
                // The span covers both quotes: for Password="a;b" it is 5 characters starting at
                // the opening quote. Anything between the closing quote and the next ";" is
                // skipped.
                entry.valueLength = i - entry.valueStart;
                while (i < n && text[i] != u';')
                    ++i;
            } else {
                while (i < n && text[i] != u';')
                    ++i;
                // Unquoted values are trimmed, but the span still includes the spaces up to the
                // ";".
                entry.value = text.mid(entry.valueStart, i - entry.valueStart).trimmed();
                entry.valueLength = i - entry.valueStart;
            }
        }
        if (!entry.name.isEmpty())
            entries_.append(entry);
        ++i; // the ";"
    }
}

// Scans in order, so a later entry with the same name is never returned.
QString TAdoConnectionString::Value(const QString& name) const
{
    for (const TAdoStringEntry& e : entries_)
        if (e.name.compare(name, Qt::CaseInsensitive) == 0)
            return e.value;
    return {};
}

bool TAdoConnectionString::Has(const QString& name) const
{
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const TAdoStringEntry& e) { return e.name.compare(name, Qt::CaseInsensitive) == 0; });
}

// Changes every entry of that name, duplicates included. Reparsing the rebuilt text recomputes
// valueStart and valueLength, which Masked needs because it edits text_ by those spans. The
// original spacing and quoting are not kept, since Text() quotes only where QuotedAdoValue
// requires it.
void TAdoConnectionString::Set(const QString& name, const QString& value)
{
    bool found = false;
    for (TAdoStringEntry& e : entries_)
        if (e.name.compare(name, Qt::CaseInsensitive) == 0) {
            e.value = value;
            found = true;
        }
    if (!found)
        entries_.append({name, value});
    text_ = Text();
    *this = TAdoConnectionString(text_);
}

QString TAdoConnectionString::Text() const
{
    QStringList parts;
    for (const TAdoStringEntry& e : entries_)
        parts << e.name + u'=' + QuotedAdoValue(e.value);
    return parts.join(u';');
}

// Edits text_ rather than Text(), so everything except the password values stays as given. An
// empty password, or one written without "=", is left as it is.
QString TAdoConnectionString::Masked() const
{
    QString masked = text_;
    // From the end, so that the earlier spans stay where they are.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        if (IsAdoPasswordName(it->name) && !it->value.isEmpty())
            masked.replace(it->valueStart, it->valueLength, kAdoMask);
    return masked;
}

// Only "true" counts here; "yes" and "sspi", which IsAdoTrue accepts, do not.
bool TAdoConnectionString::PersistsSecurityInfo() const
{
    return Value(QStringLiteral("Persist Security Info")).trimmed().compare(QLatin1StringView("true"), Qt::CaseInsensitive)
        == 0;
}

// Presence decides, not emptiness: "User ID=;UID=bob" gives an empty user.
QString AdoUserName(const TAdoConnectionString& text)
{
    return text.Has(QStringLiteral("User ID")) ? text.Value(QStringLiteral("User ID")) : text.Value(QStringLiteral("UID"));
}

QString AdoPassword(const TAdoConnectionString& text)
{
    return text.Has(QStringLiteral("Password")) ? text.Value(QStringLiteral("Password"))
                                                : text.Value(QStringLiteral("PWD"));
}

QString AdoDatabaseName(const TAdoConnectionString& text)
{
    // Returns the first listed name whose trimmed value is non-empty, so an empty Initial Catalog
    // falls through to Database and so on.
    const auto first = [](const TAdoConnectionString& entries, std::initializer_list<const char*> names) {
        for (const char* name : names)
            if (QString value = entries.Value(QString::fromLatin1(name)).trimmed(); !value.isEmpty())
                return value;
        return QString();
    };
    QString name = first(text, {"Initial Catalog", "Database", "Data Source", "Server", "DSN", "Driver"});
    // Only when all six names are empty is Extended Properties parsed as a string of its own and
    // searched.
    if (name.isEmpty())
        name = first(TAdoConnectionString(text.Value(QStringLiteral("Extended Properties"))),
                     {"Database", "DSN", "Server", "Driver"});
    return name;
}

TAdoTarget TranslateAdoString(const TAdoConnectionString& text)
{
    const QString provider = text.Value(QStringLiteral("Provider")).trimmed();
    const auto is = [&](QLatin1StringView prefix) { return provider.startsWith(prefix, Qt::CaseInsensitive); };
    TAdoTarget target;
    // SQLOLEDB must match exactly or be followed by a dot and a version, so "SQLOLEDBX" is not SQL
    // Server. SQLNCLI and MSOLEDBSQL match as plain prefixes, so SQLNCLI11 counts.
    if (provider.compare(QLatin1StringView("SQLOLEDB"), Qt::CaseInsensitive) == 0
        || provider.startsWith(QLatin1StringView("SQLOLEDB."), Qt::CaseInsensitive) || is(QLatin1StringView("SQLNCLI"))
        || is(QLatin1StringView("MSOLEDBSQL"))) {
        target.kind = TAdoTarget::SqlServer;
        target.server = text.Has(QStringLiteral("Data Source")) ? text.Value(QStringLiteral("Data Source"))
                                                                : text.Value(QStringLiteral("Server"));
        target.database = text.Has(QStringLiteral("Initial Catalog")) ? text.Value(QStringLiteral("Initial Catalog"))
                                                                      : text.Value(QStringLiteral("Database"));
        target.user = AdoUserName(text);
        target.password = AdoPassword(text);
        // Either entry switches to Windows login; user and password are still filled in.
        target.windowsLogin = IsAdoTrue(text.Value(QStringLiteral("Integrated Security")))
            || IsAdoTrue(text.Value(QStringLiteral("Trusted_Connection")));
        return target;
    }
    if (is(QLatin1StringView("Microsoft.Jet.OLEDB")) || is(QLatin1StringView("Microsoft.ACE.OLEDB"))) {
        target.fileName = text.Value(QStringLiteral("Data Source"));
        const TAdoConnectionString properties(text.Value(QStringLiteral("Extended Properties")));
        // Excel is chosen when any Extended Properties entry name starts with "Excel", such as
        // "Excel 8.0" in Extended Properties="Excel 8.0;HDR=Yes".
        const bool excel = std::any_of(properties.Entries().begin(), properties.Entries().end(),
                                       [](const TAdoStringEntry& e) { return e.name.startsWith(u"Excel", Qt::CaseInsensitive); });
        if (excel) {
            target.kind = TAdoTarget::Excel;
            // The header row stays on when HDR is absent or has any value other than "No".
            target.header = !properties.Has(QStringLiteral("HDR"))
                || properties.Value(QStringLiteral("HDR")).trimmed().compare(u"No", Qt::CaseInsensitive) != 0;
            return target;
        }
        // Without an Excel property the extension alone decides, so a .xls file with no Extended
        // Properties throws.
        const QString lower = target.fileName.toLower();
        if (lower.endsWith(u".mdb") || lower.endsWith(u".accdb")) {
            target.kind = TAdoTarget::Access;
            return target;
        }
        throw Exception(QStringLiteral("The provider %1 reads only Excel and Access files here, not %2.")
                            .arg(provider, target.fileName));
    }
    // With a provider, only MSDASQL or MSDASQL.<version> means ODBC; without one, any of DSN,
    // Driver or FILEDSN does.
    const bool odbc = provider.isEmpty()
        ? text.Has(QStringLiteral("DSN")) || text.Has(QStringLiteral("Driver")) || text.Has(QStringLiteral("FILEDSN"))
        : provider.compare(QLatin1StringView("MSDASQL"), Qt::CaseInsensitive) == 0
            || provider.startsWith(QLatin1StringView("MSDASQL."), Qt::CaseInsensitive);
    if (!odbc && provider.isEmpty())
        throw Exception(QStringLiteral("The connection string names no provider."));
    if (!odbc)
        throw Exception(QStringLiteral("Provider %1 is not supported on this platform.").arg(provider));
    target.kind = TAdoTarget::Odbc;
    // The ODBC part: every entry but the provider's own, values in ODBC's braces.
    QStringList parts;
    for (const TAdoStringEntry& e : text.Entries()) {
        if (AdoNameIs(e.name, QLatin1StringView("Provider")) || AdoNameIs(e.name, QLatin1StringView("Persist Security Info")))
            continue;
        if (AdoNameIs(e.name, QLatin1StringView("Extended Properties"))) {
            // The value is appended unchanged as further entries, so Extended
            // Properties="DSN=a;UID=b" contributes DSN=a;UID=b.
            parts << e.value; // MSDASQL's way of carrying an ODBC string
            continue;
        }
        // ADO names become their ODBC names: Provider=MSDASQL;Data Source=Sales;User ID=bob yields
        // DSN and UID entries. Other names pass through unchanged.
        const QString name = AdoNameIs(e.name, QLatin1StringView("User ID")) ? QStringLiteral("UID")
            : AdoNameIs(e.name, QLatin1StringView("Password"))              ? QStringLiteral("PWD")
            : AdoNameIs(e.name, QLatin1StringView("Data Source"))           ? QStringLiteral("DSN")
            : AdoNameIs(e.name, QLatin1StringView("Initial Catalog"))       ? QStringLiteral("DATABASE")
                                                                           : e.name;
        // Driver names keep their braces: {SQLite3}.
        parts << (AdoNameIs(name, QLatin1StringView("Driver")) && e.value.startsWith(u'{') ? name + u'=' + e.value
                                                                                          : OdbcAttribute(name, e.value));
    }
    target.odbcString = parts.join(u';');
    return target;
}

} // namespace vornal
