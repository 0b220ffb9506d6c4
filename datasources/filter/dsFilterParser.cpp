/*
 * Splits filter text into tokens on demand. NextToken skips blanks, records where the token starts
 * and picks a reader by its first character. The Read methods leave the kind, the text and, for
 * operators, a code in the parser's fields for the compiler to query. Each call replaces the
 * previous token, so callers must read Kind, Text and OperatorCode before advancing.
 */
#include "dsFilterParser.h"

#include "DataSetError.h"

namespace vornal {

namespace {

bool IsLetter(QChar c)
{
    // Only ASCII letters count; other letters start no token.
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool StartsWord(QChar c)
{
    // A '.' starts a word, so ".5" is read as a field name, not a number.
    return c == u'$' || c == u'.' || c == u'_' || IsLetter(c);
}

bool InWord(QChar c)
{
    // Words may contain + and -, so "$f.1-2" is one identifier.
    return StartsWord(c) || c == u'+' || c == u'-' || IsDigit(c);
}

bool IsOperatorChar(QChar c)
{
    return c == u'&' || c == u'<' || c == u'=' || c == u'>';
}

quint8 CodeOfOperator(const QString& run)
{
    if (run == u"=")
        return opEqual;
    if (run == u"<>")
        return opNotEqual;
    if (run == u">")
        return opGreater;
    if (run == u"<")
        return opLess;
    if (run == u">=")
        return opGreaterOrEqual;
    if (run == u"<=")
        return opLessOrEqual;
    if (run == u"&&")
        return opBitsSet;
    // Any other run gets its first character's code, such as '=' for "=>". The run is never empty,
    // because ReadOperator starts on an operator character.
    return quint8(run.at(0).unicode());
}

} // namespace

TdsFilterParser::TdsFilterParser(const QString& text, QChar decimalSeparator)
    : source_(text), decimalSeparator_(decimalSeparator)
{
}

void TdsFilterParser::SkipBlanks()
{
    // Codes 1 to 32 count as blanks, covering space, tab, newline and other control characters;
    // code 0 is not skipped.
    while (pos_ < source_.size() && source_.at(pos_).unicode() >= 1 && source_.at(pos_).unicode() <= 32)
        ++pos_;
}

int TdsFilterParser::Line() const
{
    return 1 + int(QStringView(source_).left(tokenStart_).count(u'\n'));
}

void TdsFilterParser::NextToken()
{
    SkipBlanks();
    // Set after the blanks are skipped, so Line points at the token itself.
    tokenStart_ = pos_;
    if (pos_ >= source_.size()) {
        kind_ = tkEnd;
        return;
    }
    const QChar c = source_.at(pos_);
    // Words are tried before numbers, so a leading '.' never begins a number.
    if (StartsWord(c))
        ReadWord();
    else if (c == u'\'')
        ReadQuoted(c, tkString, "String");
    else if (c == u'"')
        ReadQuoted(c, tkDate, "Date");
    else if (IsOperatorChar(c))
        ReadOperator();
    else if (c == u'+' || c == u'-' || IsDigit(c))
        ReadNumber();
    else {
        kind_ = c == u'(' ? tkOpenParen : c == u')' ? tkCloseParen : tkOther;
        text_ = c;
        ++pos_;
    }
}

void TdsFilterParser::ReadWord()
{
    const qsizetype start = pos_;
    while (pos_ < source_.size() && InWord(source_.at(pos_)))
        ++pos_;
    text_ = source_.mid(start, pos_ - start);
    const QString upper = text_.toUpper();
    if (upper == u"AND" || upper == u"OR" || upper == u"NOT") {
        kind_ = tkKeyword;
    } else if (upper == u"TRUE" || upper == u"FALSE") {
        kind_ = tkBoolean;
        text_ = upper;
    } else if (upper == u"NULL") {
        kind_ = tkNull;
        text_ = upper;
    } else {
        kind_ = tkIdentifier;
    }
}

void TdsFilterParser::ReadQuoted(QChar quote, TTokenKind kind, const char* what)
{
    // The quote has no escape: "'O''x'" reads as two strings, "O" and "x".
    const qsizetype close = source_.indexOf(quote, pos_ + 1);
    // Raised directly, so the message lacks the data set name that Fail would add.
    if (close < 0)
        throw EDatabaseError(QLatin1String(what) + QStringLiteral(" not terminated."));
    text_ = source_.mid(pos_ + 1, close - pos_ - 1);
    kind_ = kind;
    pos_ = close + 1;
}

void TdsFilterParser::ReadOperator()
{
    const qsizetype start = pos_;
    while (pos_ < source_.size() && IsOperatorChar(source_.at(pos_)))
        ++pos_;
    text_ = source_.mid(start, pos_ - start);
    operatorCode_ = CodeOfOperator(text_);
    kind_ = tkOperator;
}

void TdsFilterParser::ReadNumber()
{
    const qsizetype start = pos_;
    while (pos_ < source_.size()) {
        const QChar c = source_.at(pos_);
        // Only the data set's separator continues a number: with ',' as the separator, "2.5"
        // splits into 2 and the identifier ".5".
        if (c != u'+' && c != u'-' && c != decimalSeparator_ && !IsDigit(c))
            break;
        ++pos_;
    }
    text_ = source_.mid(start, pos_ - start);
    kind_ = tkNumber;
}

QString TdsFilterParser::Token(const char* after) const
{
    return kind_ == tkEnd ? QStringLiteral("end of filter") : u'\'' + text_ + QLatin1String(after) + u'\'';
}

QString TdsFilterParser::Unexpected() const
{
    return kind_ == tkEnd ? QStringLiteral("Unexpected end of filter") : QStringLiteral("Unexpected token ") + Token();
}

} // namespace vornal
