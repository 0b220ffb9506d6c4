#include "OdbcDbms.h"

#include "MySQLDialect.h"
#include "MySQLRowSource.h"
#include "OdbcRowSource.h"
#include "PostgreDialect.h"
#include "SQLiteStatement.h"
#include "VornalDatabaseConnection.h"

namespace vornal {

namespace {

bool StartsWith(const QString& name, const char* prefix)
{
    return name.startsWith(QLatin1StringView(prefix), Qt::CaseInsensitive);
}

// The first column of the first row the session gives for sql; empty without a row.
QString FirstText(const std::shared_ptr<TOdbcSession>& session, const QString& sql)
{
    TOdbcDialect dialect;
    dialect.quoteName = QuoteSQLiteName;
    return TOdbcRowSource(session, dialect).FirstColumn(sql).value(0);
}

// Whether the session reads backslashes in strings as escapes, asked of the server.
bool ReadBackslashEscapes(const std::shared_ptr<TOdbcSession>& session, TOdbcDbmsKind kind)
{
    if (kind == TOdbcDbmsKind::MySQL)
        return !FirstText(session, QStringLiteral("SELECT @@SESSION.sql_mode"))
                    .contains(QLatin1StringView("NO_BACKSLASH_ESCAPES"), Qt::CaseInsensitive);
    return FirstText(session, QStringLiteral("SELECT current_setting('standard_conforming_strings')"))
               .compare(QLatin1StringView("on"), Qt::CaseInsensitive)
        != 0;
}

// Characters that only a Unicode character set holds all of, look-alikes of
// quotes, backslashes and comment marks among them, and none of ASCII.
const char16_t kUnicodeProbe[] = u"\u00E9\u20AC\u0416\u02BC\u2019\uFF07\uFF3C\uFF02\u201D\u02CB\u2217\u2215"
                                 u"\u00A5\u7E17\u4E2D";

// A statement that gives the probe back as a text, and no row where the
// session reads statements in another character set.
QString UnicodeProbeSQL(const QString& dbmsName)
{
    const QString literal = u'\'' + QString::fromUtf16(kUnicodeProbe) + u'\'';
    switch (OdbcDbmsKind(dbmsName)) {
    case TOdbcDbmsKind::MySQL:
        return QStringLiteral("SELECT %1 FROM DUAL WHERE @@character_set_client LIKE 'utf8%'").arg(literal);
    case TOdbcDbmsKind::PostgreSQL:
        return QStringLiteral("SELECT %1 WHERE current_setting('client_encoding') = 'UTF8'").arg(literal);
    case TOdbcDbmsKind::SQLite:
    case TOdbcDbmsKind::Unknown: break;
    case TOdbcDbmsKind::Standard:
        if (StartsWith(dbmsName.trimmed(), "Microsoft SQL Server"))
            return QStringLiteral("SELECT N") + literal;
        if (StartsWith(dbmsName.trimmed(), "Oracle"))
            return QStringLiteral("SELECT N%1 FROM DUAL").arg(literal);
        if (StartsWith(dbmsName.trimmed(), "Firebird") || StartsWith(dbmsName.trimmed(), "InterBase"))
            return QStringLiteral("SELECT %1 FROM RDB$DATABASE").arg(literal);
        break;
    }
    return QStringLiteral("SELECT ") + literal;
}

} // namespace

TOdbcDbmsKind OdbcDbmsKind(const QString& dbmsName)
{
    const QString name = dbmsName.trimmed();
    if (StartsWith(name, "MySQL") || StartsWith(name, "MariaDB"))
        return TOdbcDbmsKind::MySQL;
    if (StartsWith(name, "PostgreSQL"))
        return TOdbcDbmsKind::PostgreSQL;
    if (StartsWith(name, "SQLite"))
        return TOdbcDbmsKind::SQLite;
    for (const char* standard : {"Microsoft SQL Server", "Oracle", "Firebird", "InterBase", "Pervasive", "Actian"})
        if (StartsWith(name, standard))
            return TOdbcDbmsKind::Standard;
    return TOdbcDbmsKind::Unknown;
}

void ReadOdbcDbms(const std::shared_ptr<TOdbcSession>& session)
{
    TOdbcDbms dbms;
    dbms.name = session->Require().DbmsName();
    dbms.kind = OdbcDbmsKind(dbms.name);
    if (dbms.kind == TOdbcDbmsKind::MySQL || dbms.kind == TOdbcDbmsKind::PostgreSQL)
        dbms.backslashEscapes = ReadBackslashEscapes(session, dbms.kind);
    session->dbms = dbms;
}

SqlLexicalRules OdbcDbmsLexicalRules(const TOdbcDbms& dbms)
{
    switch (dbms.kind) {
    case TOdbcDbmsKind::MySQL: return MySQLLexicalRules(dbms.backslashEscapes);
    case TOdbcDbmsKind::PostgreSQL: return PostgreLexicalRules(!dbms.backslashEscapes);
    case TOdbcDbmsKind::SQLite: return SQLiteLexicalRules();
    case TOdbcDbmsKind::Standard:
    case TOdbcDbmsKind::Unknown: break;
    }
    return {};
}

std::function<QString(const QString&)> OdbcDbmsNameQuote(const TOdbcDbms& dbms)
{
    if (dbms.kind == TOdbcDbmsKind::MySQL)
        return QuoteMySQLName;
    return QuoteSQLiteName;
}

QString OdbcLiteralText(const std::shared_ptr<TOdbcSession>& session, const QString& text)
{
    TOdbcDbms& dbms = session->dbms;
    switch (dbms.kind) {
    case TOdbcDbmsKind::MySQL:
    case TOdbcDbmsKind::PostgreSQL:
        // The session may have changed its mode since it connected.
        if (text.contains(u'\\') || text.contains(QChar(0)))
            dbms.backslashEscapes = ReadBackslashEscapes(session, dbms.kind);
        return dbms.kind == TOdbcDbmsKind::MySQL ? MySQLLiteralText(text, dbms.backslashEscapes)
                                                 : PostgreLiteralText(text, !dbms.backslashEscapes);
    case TOdbcDbmsKind::Unknown:
        if (text.contains(u'\'') || text.contains(u'\\'))
            throw Exception(QStringLiteral("The string rules of the database \"%1\" behind the ODBC connection are not "
                                           "known, so a value holding a quote or a backslash cannot be put into the "
                                           "SQL text. Use a parameter (:name) instead.")
                                .arg(dbms.name));
        return text;
    case TOdbcDbmsKind::Standard:
    case TOdbcDbmsKind::SQLite: break;
    }
    return TConnection::StandardSQLLiteralText(text);
}

bool OdbcCarriesText(const std::shared_ptr<TOdbcSession>& session)
{
    // Nothing goes to a session that is not open; the text is written again once it is.
    if (!session->connection)
        return true;
    try {
        return FirstText(session, UnicodeProbeSQL(session->Require().DbmsName())) == QString::fromUtf16(kUnicodeProbe);
    } catch (const Exception&) {
        // A statement the driver spoilt on the way.
        return false;
    }
}

} // namespace vornal
