/*
 * Finds where SQL comments, quoted texts and quoted names end, and builds the first-word,
 * first-statement-end and statement-tail scans on that. Each skip helper takes a start index and
 * returns the index just past what it recognises there, or the same index when nothing starts
 * there; callers test `next == i` to tell the two apart. skipComment and skipQuoted choose a form
 * from the character at i and the SqlLexicalRules flags, and skipQuoted hands the body to
 * skipQuotedBody, skipDollarQuote or skipAlternativeQuote. A comment or quote left open runs to
 * the end of the text.
 */
#include "SqlStatementScan.h"

namespace vornal {

namespace {

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Every code point up to 32 counts as a blank, so control characters are skipped along with spaces
// and Unicode whitespace.
bool isBlank(QChar c) { return c.unicode() <= 32 || c.isSpace(); }

// Reading past the end gives a null QChar, so lookahead at i + 1 or i + 2 needs no bounds check.
QChar at(const QString& s, qsizetype i) { return i < s.size() ? s[i] : QChar(); }

// Index past the end of a text quoted by `close`, where a doubled `close`
// stands for itself; `open` is the index just past the opening quote.
qsizetype skipQuotedBody(const QString& s, qsizetype open, QChar close, bool backslash)
{
    qsizetype i = open;
    while (i < s.size()) {
        const QChar c = s[i];
        // A backslash consumes the character after it, so an escaped quote does not close the
        // text; i may then pass size(), which still ends the loop.
        if (backslash && c == u'\\') {
            i += 2;
        } else if (c == close) {
            // Example: in 'it''s' the doubled quote at indexes 3 and 4 is stepped over, and the
            // quote at 6 returns 7.
            if (at(s, i + 1) != close)
                return i + 1;
            i += 2;
        } else {
            ++i;
        }
    }
    return s.size();
}

// Index past a PostgreSQL dollar quote starting at i, or i when none starts there.
qsizetype skipDollarQuote(const QString& s, qsizetype i)
{
    // A $ that continues a word or follows another $ belongs to a name and does not start a quote.
    if (i > 0 && (isWordChar(s[i - 1]) || s[i - 1] == u'$'))
        return i;
    qsizetype j = i + 1;
    if (j < s.size() && s[j].isDigit())
        return i; // $1 is a parameter
    // The tag is the run of word characters between the two dollar signs, and "$$" gives an empty
    // one.
    while (j < s.size() && isWordChar(s[j]))
        ++j;
    if (at(s, j) != u'$')
        return i;
    // The tag keeps both dollar signs, and the body ends at the next exact occurrence of the whole
    // tag.
    const QString tag = s.mid(i, j - i + 1);
    const qsizetype end = s.indexOf(tag, j + 1);
    return end < 0 ? s.size() : end + tag.size();
}

// Index past an Oracle/Firebird q'<d>...<d>' literal starting at i, or i.
qsizetype skipAlternativeQuote(const QString& s, qsizetype i)
{
    // The q must not end a longer word, a quote must follow it, and a delimiter character must
    // come after that quote.
    if ((i > 0 && isWordChar(s[i - 1])) || at(s, i + 1) != u'\'' || i + 2 >= s.size())
        return i;
    QChar close = s[i + 2];
    // An opening bracket closes with its partner, and any other delimiter, such as "!", closes
    // with itself.
    switch (close.unicode()) {
    case '[': close = u']'; break;
    case '{': close = u'}'; break;
    case '(': close = u')'; break;
    case '<': close = u'>'; break;
    default: break;
    }
    const qsizetype end = s.indexOf(QString(close) + u'\'', i + 3);
    // For q'[a]' at index 0 the "]'" is found at 4, so 6 is returned, just past the closing quote.
    return end < 0 ? s.size() : end + 2;
}

// Index past a comment starting at i, or i when none starts there.
qsizetype skipComment(const QString& s, qsizetype i, const SqlLexicalRules& rules)
{
    const QChar c = s[i];
    const QChar next = at(s, i + 1);
    // Under dashCommentNeedsSpace, a "--" at the very end of the text still counts as a comment.
    const bool dashComment = c == u'-' && next == u'-'
        && (!rules.dashCommentNeedsSpace || i + 2 >= s.size() || isBlank(s[i + 2]));
    if (dashComment || (rules.hashComments && c == u'#')) {
        const qsizetype end = s.indexOf(u'\n', i);
        return end < 0 ? s.size() : end + 1;
    }
    if (c != u'/' || next != u'*')
        return i;
    int depth = 1;
    qsizetype j = i + 2;
    while (j < s.size()) {
        if (s[j] == u'*' && at(s, j + 1) == u'/') {
            j += 2;
            if (--depth == 0)
                return j;
        } else if (rules.nestedComments && s[j] == u'/' && at(s, j + 1) == u'*') {
            j += 2;
            ++depth;
        } else {
            ++j;
        }
    }
    return s.size();
}

// Index past a quoted text, quoted name or special literal starting at i, or i.
qsizetype skipQuoted(const QString& s, qsizetype i, const SqlLexicalRules& rules)
{
    const QChar c = s[i];
    switch (c.unicode()) {
    case '\'': {
        // The E prefix turns on backslash escapes only when it stands alone and is not the last
        // letter of a longer word.
        const bool escapeString = rules.escapeStrings && i > 0 && (s[i - 1] == u'E' || s[i - 1] == u'e')
            && (i < 2 || !isWordChar(s[i - 2]));
        return skipQuotedBody(s, i + 1, c, rules.backslashEscapes || escapeString);
    }
    case '"':
        return skipQuotedBody(s, i + 1, c, rules.backslashEscapes);
    case '`':
        // Without the matching rule, a backtick or bracket returns i and is scanned as ordinary
        // text.
        return rules.backtickNames ? skipQuotedBody(s, i + 1, c, false) : i;
    case '[':
        return rules.bracketNames ? skipQuotedBody(s, i + 1, u']', false) : i;
    case '$':
        return rules.dollarQuotes ? skipDollarQuote(s, i) : i;
    case 'q':
    case 'Q':
        return rules.alternativeQuotes ? skipAlternativeQuote(s, i) : i;
    default:
        return i;
    }
}

// Index past blanks and comments from i.
qsizetype skipBlanksAndComments(const QString& s, qsizetype i, const SqlLexicalRules& rules)
{
    while (i < s.size()) {
        if (isBlank(s[i])) {
            ++i;
            continue;
        }
        const qsizetype next = skipComment(s, i, rules);
        if (next == i)
            break;
        i = next;
    }
    return i;
}

} // namespace

qsizetype SkipSqlCommentOrQuoted(const QString& sql, qsizetype i, const SqlLexicalRules& rules)
{
    const qsizetype next = skipComment(sql, i, rules);
    return next != i ? next : skipQuoted(sql, i, rules);
}

QString FirstSqlWord(const QString& sql, const SqlLexicalRules& rules)
{
    // When the first non-blank character is not a word character, start equals end and the result
    // is empty, as for "(SELECT 1)".
    const qsizetype start = skipBlanksAndComments(sql, 0, rules);
    qsizetype end = start;
    while (end < sql.size() && isWordChar(sql[end]))
        ++end;
    return sql.mid(start, end - start);
}

qsizetype FirstStatementEnd(const QString& sql, const SqlLexicalRules& rules)
{
    qsizetype i = 0;
    while (i < sql.size()) {
        if (sql[i] == u';')
            return i;
        // A ";" inside a quote or comment is jumped over with the rest of it; any other character
        // advances by one.
        const qsizetype next = SkipSqlCommentOrQuoted(sql, i, rules);
        i = next == i ? i + 1 : next;
    }
    // The scan also ends here when an unclosed quote or comment swallows the rest of the text.
    return -1;
}

bool HasStatementTail(const QString& sql, const SqlLexicalRules& rules)
{
    const qsizetype end = FirstStatementEnd(sql, rules);
    if (end < 0)
        return false;
    qsizetype i = end + 1;
    // Further ";" are stepped over one at a time, so "SELECT 1;; -- done" has no tail and "SELECT
    // 1; SELECT 2" has one.
    for (;;) {
        i = skipBlanksAndComments(sql, i, rules);
        if (i >= sql.size())
            return false;
        if (sql[i] != u';')
            return true;
        ++i;
    }
}

} // namespace vornal
