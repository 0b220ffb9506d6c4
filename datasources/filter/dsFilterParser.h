#pragma once
// Tokenizer of the record filter language: field names, quoted strings and
// dates, numbers, comparison operators, AND/OR/NOT, TRUE/FALSE/NULL and
// parentheses.
#include <QChar>
#include <QString>
#include <QtGlobal>

namespace vornal {

enum TTokenKind : quint8 {
    tkOther,      // a character that starts no token
    tkEnd,        // end of the text
    tkKeyword,    // AND, OR, NOT
    tkOperator,   // a run of & < = >
    tkOpenParen,
    tkCloseParen,
    tkIdentifier, // a field name
    tkString,     // 'text'
    tkNumber,
    tkDate,       // "text"
    tkBoolean,    // TRUE or FALSE
    tkNull
};

// Operator codes of compiled filter items.
enum TFilterOperator : quint8 {
    opEqual = 1,
    opGreater = 2,
    opLess = 3,
    opNotEqual = 4,
    opGreaterOrEqual = 5,
    opLessOrEqual = 6,
    opAnd = 7,
    opOr = 8,
    opNot = 9,
    opBitsSet = 10,
    opIsNull = 11
};

class TdsFilterParser {
public:
    // decimalSeparator: the one numbers are written with.
    TdsFilterParser(const QString& text, QChar decimalSeparator);

    // Reads the next token. At the end of the text the token text stays that of
    // the token before. Raises "String not terminated." / "Date not terminated.".
    void NextToken();

    TTokenKind Kind() const { return kind_; }
    // As written, except TRUE, FALSE and NULL in upper case and strings and
    // dates without their quotes.
    const QString& Text() const { return text_; }
    // For tkOperator: opEqual ... opLessOrEqual or opBitsSet, else the code of
    // the run's first character (an operator no field type accepts).
    quint8 OperatorCode() const { return operatorCode_; }
    // Line of the current token, from 1.
    int Line() const;
    // The current token for a message: its text in quotes (after added
    // inside them), or "end of filter".
    QString Token(const char* after = "") const;
    // "Unexpected token '...'" or "Unexpected end of filter".
    QString Unexpected() const;

private:
    void SkipBlanks();
    void ReadWord();
    void ReadQuoted(QChar quote, TTokenKind kind, const char* what);
    void ReadOperator();
    void ReadNumber();

    QString source_;
    qsizetype pos_ = 0;
    qsizetype tokenStart_ = 0;
    QChar decimalSeparator_;
    TTokenKind kind_ = tkOther;
    QString text_;
    quint8 operatorCode_ = 0;
};

} // namespace vornal
