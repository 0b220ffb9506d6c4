#pragma once
// Lexical scan of SQL texts: the first word of a statement and the detection of
// a second statement after the first one. Quotes and comments are skipped as the
// engine's dialect reads them, so a ";" or a keyword inside a string, a quoted
// name or a comment counts for nothing.
//
// For drivers: a query hands the engine exactly one statement.
// TConnection::OpenQuery and ReopenQuery (through CheckSelectOnly) refuse a
// text with a tail after its first statement, scanned with the rules the
// driver returns from GetSQLLexicalRules; a driver only has to describe its
// dialect there, and can call HasStatementTail itself wherever else it runs a
// query text. Where the engine can itself prepare just one statement
// (sqlite3_prepare's tail, libpq's extended protocol, a MySQL client without
// multi-statement support) the driver should use that as well. The rules must
// claim no quoting the engine lacks, nor miss one it has: either could hide a
// real second statement.
#include <QString>

namespace vornal {

struct SqlLexicalRules {
    bool backslashEscapes = false;    // MySQL: "\" escapes the next character inside quotes
    bool hashComments = false;        // MySQL: "#" starts a line comment
    bool dashCommentNeedsSpace = false; // MySQL: "--" starts a comment only before a blank or line end
    bool nestedComments = false;      // PostgreSQL: "/* /* */ */" is one comment
    bool dollarQuotes = false;        // PostgreSQL: $tag$ ... $tag$
    bool escapeStrings = false;       // PostgreSQL: E'...' with backslash escapes
    bool alternativeQuotes = false;   // Oracle, Firebird: q'[...]', q'{...}', q'!...!'
    bool bracketNames = false;        // SQL Server, Access, SQLite: [name]
    bool backtickNames = false;       // MySQL, SQLite: `name`
};

// The first word of the text (letters, digits and "_"), after blanks, control
// characters and comments; empty when the text starts with anything else.
QString FirstSqlWord(const QString& sql, const SqlLexicalRules& rules = {});

// Index past a comment, quoted text or quoted name that starts at i; i when
// none starts there.
qsizetype SkipSqlCommentOrQuoted(const QString& sql, qsizetype i, const SqlLexicalRules& rules = {});

// Index of the ";" that ends the first statement; -1 when none does.
qsizetype FirstStatementEnd(const QString& sql, const SqlLexicalRules& rules = {});

// True when anything but blanks, comments and further ";" follows the first
// statement.
bool HasStatementTail(const QString& sql, const SqlLexicalRules& rules = {});

} // namespace vornal
