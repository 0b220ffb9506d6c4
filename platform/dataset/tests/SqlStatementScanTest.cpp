/*
 * Checks three SQL scanning helpers. HasStatementTail says whether a second statement follows,
 * ignoring trailing semicolons, blanks and comments, under lexical rules whose flags switch on
 * each dialect's quoting and comment forms; a default SqlLexicalRules reads backslashes as plain
 * characters. FirstStatementEnd gives the index of the first semicolon outside strings and
 * comments, or -1. FirstSqlWord gives the leading word after blanks, control characters and
 * comments.
 */
#include "SqlStatementScan.h"

#include <gtest/gtest.h>

using namespace vornal;

namespace {

SqlLexicalRules mysqlRules()
{
    SqlLexicalRules r;
    // With dashCommentNeedsSpace, "--" starts a comment only when a blank follows, so "1--1" stays
    // an expression.
    r.backslashEscapes = r.hashComments = r.dashCommentNeedsSpace = r.backtickNames = true;
    return r;
}

SqlLexicalRules postgresRules()
{
    SqlLexicalRules r;
    r.nestedComments = r.dollarQuotes = r.escapeStrings = true;
    return r;
}

SqlLexicalRules sqlServerRules()
{
    SqlLexicalRules r;
    r.bracketNames = true;
    return r;
}

SqlLexicalRules oracleRules()
{
    SqlLexicalRules r;
    r.alternativeQuotes = true;
    return r;
}

// tail is the expected HasStatementTail result, and name labels a failure.
struct TailCase {
    const char* name;
    SqlLexicalRules rules;
    const char* sql;
    bool tail;
};

} // namespace

TEST(SqlStatementScan, DetectsASecondStatementPerDialect)
{
    const TailCase cases[] = {
        {"plain", {}, "SELECT * FROM t", false},
        {"trailing semicolons and comments", {}, "SELECT 1;  ; -- done\n/* end */ ;", false},
        {"second statement", {}, "SELECT 1; DELETE FROM t", true},
        {"second after newline", {}, "SELECT 1;\r\nDROP TABLE t", true},
        {"semicolon in string", {}, "SELECT ';DELETE FROM t' FROM t", false},
        {"doubled quote in string", {}, "SELECT 'it''s;' FROM t", false},
        {"semicolon in quoted name", {}, "SELECT \"a;b\" FROM t", false},
        {"semicolon in line comment", {}, "SELECT 1 -- x; DELETE FROM t\nFROM t", false},
        {"semicolon in block comment", {}, "SELECT /* ; DELETE FROM t */ 1", false},
        {"statement after block comment", {}, "SELECT 1; /* c */ DELETE FROM t", true},
        {"unterminated string", {}, "SELECT 'abc; DELETE FROM t", false},
        // MySQL: a backslash escapes the quote, so the text goes on.
        {"mysql backslash quote", mysqlRules(), "SELECT 'a\\'; DELETE FROM t'", false},
        {"mysql escaped quote then tail", mysqlRules(), "SELECT 'a\\'' ; DELETE FROM t", true},
        {"mysql hash comment", mysqlRules(), "SELECT 1 # ; DELETE\n", false},
        {"mysql --1 is minus minus one", mysqlRules(), "SELECT 1--1; DELETE FROM t", true},
        {"mysql backtick name", mysqlRules(), "SELECT `a;b` FROM t", false},
        // Without backslash escapes the same text holds a tail.
        {"standard reads backslash plainly", {}, "SELECT 'a\\'; DELETE FROM t'", true},
        {"postgres dollar quote", postgresRules(), "SELECT $$'$$; DELETE FROM t", true},
        {"postgres semicolon in dollar quote", postgresRules(), "SELECT $x$ ; DELETE $x$", false},
        {"postgres parameter is no dollar quote", postgresRules(), "SELECT $1; DELETE FROM t", true},
        {"postgres E string", postgresRules(), "SELECT E'a\\'' ; DELETE FROM t", true},
        {"postgres nested comment", postgresRules(), "SELECT /* /* */ 'x */ ; DELETE FROM t; --'", true},
        {"postgres bracket is no quote", postgresRules(), "SELECT x['a]'];DELETE FROM t", true},
        {"sql server brackets", sqlServerRules(), "SELECT [a;]]b] FROM t", false},
        {"sql server bracket then tail", sqlServerRules(), "SELECT [a]; DELETE FROM t", true},
        {"oracle q quote", oracleRules(), "SELECT q'[it's;]' FROM dual", false},
        {"oracle q quote then tail", oracleRules(), "SELECT q'[it's]' FROM dual; DELETE FROM t", true},
    };
    // Each failure is labelled with the case's name.
    for (const TailCase& c : cases)
        EXPECT_EQ(HasStatementTail(QString::fromUtf8(c.sql), c.rules), c.tail) << c.name;
}

TEST(SqlStatementScan, FirstStatementEndsAtItsSemicolon)
{
    // "SELECT ';' ; x": the semicolon inside the quotes is skipped, and the one after them is at
    // index 11.
    EXPECT_EQ(FirstStatementEnd(QStringLiteral("SELECT ';' ; x")), 11);
    EXPECT_EQ(FirstStatementEnd(QStringLiteral("SELECT 1 -- x;")), -1);
    EXPECT_EQ(FirstStatementEnd(QStringLiteral("SELECT 1")), -1);
}

TEST(SqlStatementScan, FirstWordSkipsBlanksControlsAndComments)
{
    const std::pair<const char*, const char*> cases[] = {
        {"select * from t", "select"},
        {"  \r\n\tUPDATE t SET a = 1", "UPDATE"},
        {"/* note */ -- line\n delete from t", "delete"},
        {"\x01\x02INSERT INTO t VALUES (1)", "INSERT"},
        {"DELETE/**/FROM t", "DELETE"},
        {"UPDATES_VIEW", "UPDATES_VIEW"},
        {"(SELECT 1)", ""},
        {"", ""},
    };
    for (const auto& [sql, word] : cases)
        EXPECT_EQ(FirstSqlWord(QString::fromUtf8(sql)), QString::fromUtf8(word)) << sql;
}
