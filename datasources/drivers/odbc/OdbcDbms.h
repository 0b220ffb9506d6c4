#pragma once
// The database behind an ODBC connection, told from the driver's DBMS name
// (SQL_DBMS_NAME), and how its string literals are written. MariaDB and MySQL
// read backslash escapes unless the session runs with NO_BACKSLASH_ESCAPES,
// PostgreSQL while standard_conforming_strings is off; the session's setting
// is read again for every value that holds a backslash. SQL Server, Oracle,
// Firebird, InterBase, Pervasive (Actian) and SQLite only double quotes. For
// any other product a value holding a quote or a backslash is refused, never
// guessed. A value beyond ASCII is written into a statement only while the
// connection carries Unicode.
#include "Params.h"

#include <functional>
#include <memory>

namespace vornal {

struct TOdbcSession;

enum class TOdbcDbmsKind { Unknown, Standard, SQLite, MySQL, PostgreSQL };

struct TOdbcDbms {
    TOdbcDbmsKind kind = TOdbcDbmsKind::Unknown;
    QString name;
    // As last read from the session (MySQL and PostgreSQL).
    bool backslashEscapes = false;
};

// The kind of a DBMS name.
TOdbcDbmsKind OdbcDbmsKind(const QString& dbmsName);
// Reads the name and the session's setting from the connected session into session.dbms.
void ReadOdbcDbms(const std::shared_ptr<TOdbcSession>& session);
// How the database reads an SQL text (the standard rules where it is unknown).
SqlLexicalRules OdbcDbmsLexicalRules(const TOdbcDbms& dbms);
// Names between backticks for MySQL, between double quotes otherwise.
std::function<QString(const QString&)> OdbcDbmsNameQuote(const TOdbcDbms& dbms);
// The body of a string literal holding exactly text by the rules of the
// database behind the session; raises where they are unknown and the text
// holds a quote or a backslash.
QString OdbcLiteralText(const std::shared_ptr<TOdbcSession>& session, const QString& text);
// Whether the statement text reaches the database behind the session in a
// Unicode character set, so that no character of it is replaced on the way
// (an ODBC driver converting the text into a narrower character set may turn
// a look-alike of a quote into the quote). Asked of the session every time:
// for MySQL and PostgreSQL the session's own character set must be UTF-8 too.
bool OdbcCarriesText(const std::shared_ptr<TOdbcSession>& session);

} // namespace vornal
