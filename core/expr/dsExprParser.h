#pragma once
// Tokenizer and recursive-descent compiler of the expression language; lives
// for one TdsRPNExpr::Compile.
#include "dsExpr.h"

namespace vornal {

// Token kinds; the operator kinds are also the codes of TRPNOperator.
enum class TokenKind {
    Unrecognised = 0,
    End = 1,
    LeftParen = 4,
    RightParen = 5,
    Identifier = 6,
    String = 7,
    Number = 8,
    Date = 9,
    Boolean = 10,
    Semicolon = 11,
    Multiply = 12,
    Divide = 13,
    DivideAssign = 14,
    ModuloAssign = 15,
    Plus = 16,
    Minus = 17,
    Less = 18,
    Greater = 19,
    LessEqual = 20,
    GreaterEqual = 21,
    NotEqual = 22,
    Equal = 23,
    Or = 24,
    And = 25,
    Not = 26,
    DataField = 29,
};

class TdsRPNParser {
public:
    explicit TdsRPNParser(TdsRPNExpr& expr);
    // The whole text in reverse Polish order; empty for a blank text.
    std::vector<std::unique_ptr<TRPNObject>> Parse();

private:
    // One entry per sub-expression compiled so far.
    struct Node {
        int depth;
        bool aggregate;
    };

    void NextToken();
    void ReadIdentifier();
    void ReadNumber();
    void ReadQuoted(QChar close, const QString& what);
    void ReadOperator();

    void ParseComparison();
    void ParseSum();
    void ParseTerm();
    void ParsePrimary();
    void ParseIdentifier();
    void Append(std::unique_ptr<TRPNObject> item);

    std::unique_ptr<TRPNOperator> MakeOperator(RPNOp code) const;
    void Expect(TokenKind kind, const QString& text) const;
    [[noreturn]] void Unexpected() const;
    // One level deeper into parentheses, a call, a sign or NOT.
    void Enter();
    [[noreturn]] void TooDeep() const;

    TdsRPNExpr& expr_;
    const QString text_;
    qsizetype pos_ = 0;      // next character to read
    qsizetype tokenEnd_ = 0; // characters from the start to the end of the current token
    TokenKind kind_ = TokenKind::End;
    QString token_;
    int nesting_ = 0;
    std::vector<std::unique_ptr<TRPNObject>> items_;
    std::vector<Node> nodes_;
};

} // namespace vornal
