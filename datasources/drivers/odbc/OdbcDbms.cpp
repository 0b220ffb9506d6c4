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

// Whether the session reads backslashes in strings as escapes, asked of the server.
bool ReadBackslashEscapes(const std::shared_ptr<TOdbcSession>& session, TOdbcDbmsKind kind)
{
    TOdbcDialect dialect;
    dialect.quoteName = QuoteSQLiteName;
    TOdbcRowSource reader(session, dialect);
    if (kind == TOdbcDbmsKind::MySQL)
        return !reader.FirstColumn(QStringLiteral("SELECT @@SESSION.sql_mode"))
                    .value(0)
                    .contains(QLatin1StringView("NO_BACKSLASH_ESCAPES"), Qt::CaseInsensitive);
    return reader.FirstColumn(QStringLiteral("SELECT current_setting('standard_conforming_strings')"))
               .value(0)
               .compare(QLatin1StringView("on"), Qt::CaseInsensitive)
        != 0;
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

} // namespace vornal
