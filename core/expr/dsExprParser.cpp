/*
 * Compiles an expression text, by recursive descent, into a postfix list of RPN items in which
 * each operand comes before its operator. NextToken always reads one token ahead into kind_,
 * token_ and tokenEnd_. ParseComparison, ParseSum, ParseTerm and ParsePrimary descend in order of
 * binding strength, and each calls Append once its operands have been emitted. Append keeps
 * nodes_, a stack of subtree depth and aggregate flags that parallels items_, and uses it to
 * refuse trees that are too deep and aggregates nested inside aggregates. Parse moves items_ out,
 * so each parser is used once; every error is raised as an EExprException.
 */
#include "dsExprParser.h"

#include "Format.h"

namespace vornal {

namespace {

// Parentheses, calls, signs and NOT nested deeper than this are refused, and so
// is a compiled list whose evaluation would recurse deeper than kMaxTreeDepth.
constexpr int kMaxNesting = 256;
// Needed apart from kMaxNesting because a flat chain still builds a deep tree: 1+1+...+1 with 1024
// pluses has no nesting at all but a depth of 1025, so it is refused.
constexpr int kMaxTreeDepth = 1024;

// ASCII letters only; any other letter falls through to Unrecognised.
bool isLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Relies on the comparison token kinds being contiguous in TokenKind. The parser also casts token
// kinds straight to RPNOp, so operator kinds must share their numbers with RPNOp.
bool isComparison(TokenKind kind)
{
    return kind >= TokenKind::Less && kind <= TokenKind::Equal;
}

} // namespace

TdsRPNParser::TdsRPNParser(TdsRPNExpr& expr) : expr_(expr), text_(expr.Expression()) {}

std::vector<std::unique_ptr<TRPNObject>> TdsRPNParser::Parse()
{
    // Text that is empty or holds only whitespace gives an empty list.
    NextToken();
    if (kind_ != TokenKind::End) {
        ParseComparison();
        // ParseComparison stops at ")" or ";" without complaint, so a stray one at the top level
        // is caught here.
        if (kind_ != TokenKind::End)
            Unexpected();
    }
    return std::move(items_);
}

// ---------------------------------------------------------------- tokenizer

void TdsRPNParser::NextToken()
{
    // Spaces and all control characters (codes below 33) separate tokens.
    while (pos_ < text_.size() && text_.at(pos_).unicode() < 33)
        ++pos_;
    if (pos_ >= text_.size()) {
        kind_ = TokenKind::End;
        // "EOF" stands in for the end of text in error messages, such as ">EOF< found".
        token_ = QStringLiteral("EOF");
        tokenEnd_ = pos_;
        return;
    }
    const QChar c = text_.at(pos_);
    // An identifier may start with "." or "_", so ".5" is read as an identifier, not as a number.
    if (isLetter(c) || c == u'_' || c == u'.')
        ReadIdentifier();
    else if (isDigit(c))
        ReadNumber();
    else {
        switch (c.unicode()) {
        case '(': kind_ = TokenKind::LeftParen; break;
        case ')': kind_ = TokenKind::RightParen; break;
        case ';': kind_ = TokenKind::Semicolon; break;
        case '\'': ReadQuoted(u'\'', QStringLiteral("String")); return;
        case '"': ReadQuoted(u'"', QStringLiteral("Date")); return;
        case '[': ReadQuoted(u']', QStringLiteral("Square Bracket")); return;
        case '%':
        case '*':
        case '+':
        case '-':
        case '/':
        case '<':
        case '=':
        case '>': ReadOperator(); return;
        default: kind_ = TokenKind::Unrecognised; break;
        }
        // An unrecognised character takes the rest of the text as its token for the error message:
        // in "a # b" the token is "# b".
        token_ = kind_ == TokenKind::Unrecognised ? text_.mid(pos_) : QString(c);
        ++pos_;
    }
    tokenEnd_ = pos_;
}

void TdsRPNParser::ReadIdentifier()
{
    const qsizetype start = pos_;
    while (pos_ < text_.size()) {
        const QChar c = text_.at(pos_);
        if (!isLetter(c) && !isDigit(c) && c != u'_' && c != u'.')
            break;
        ++pos_;
    }
    token_ = text_.mid(start, pos_ - start);
    const QString upper = token_.toUpper();
    kind_ = TokenKind::Identifier;
    // TRUE and FALSE are matched in any case, and the token is upper-cased so that ParsePrimary
    // only has to compare it with "TRUE".
    if (upper == u"TRUE" || upper == u"FALSE") {
        kind_ = TokenKind::Boolean;
        token_ = upper;
    } else if (upper == u"OR")
        kind_ = TokenKind::Or;
    else if (upper == u"AND")
        kind_ = TokenKind::And;
    else if (upper == u"NOT")
        kind_ = TokenKind::Not;
    tokenEnd_ = pos_;
}

// Arguments are separated by ";", so "." and "," both mark the decimals,
// whatever the settings say: an expression reads alike on every machine.
void TdsRPNParser::ReadNumber()
{
    const qsizetype start = pos_;
    // Any run of digits, dots and commas is taken as one number, so "1,5" reaches StrToFloat as
    // "1.5".
    while (pos_ < text_.size() && (isDigit(text_.at(pos_)) || text_.at(pos_) == u'.' || text_.at(pos_) == u','))
        ++pos_;
    kind_ = TokenKind::Number;
    token_ = text_.mid(start, pos_ - start).replace(u',', u'.');
    tokenEnd_ = pos_;
}

// A string ('' inside stands for one quote), a date or a data field.
void TdsRPNParser::ReadQuoted(QChar close, const QString& what)
{
    const bool isString = close == u'\'';
    kind_ = isString ? TokenKind::String : close == u'"' ? TokenKind::Date : TokenKind::DataField;
    token_.clear();
    qsizetype i = pos_ + 1;
    for (;;) {
        const qsizetype end = text_.indexOf(close, i);
        if (end < 0)
            throw EExprException(QStringLiteral("%1 not terminated in expression >%2<.").arg(what, text_));
        token_ += QStringView(text_).mid(i, end - i);
        i = end + 1;
        // Only a string treats a doubled closing quote as one quote ('it''s' gives it's); a date
        // or a data field ends at the first closing character.
        if (isString && i < text_.size() && text_.at(i) == close) {
            token_ += close;
            ++i;
            continue;
        }
        break;
    }
    pos_ = i;
    tokenEnd_ = pos_;
}

void TdsRPNParser::ReadOperator()
{
    static const struct {
        const char16_t* text;
        TokenKind kind;
    } pairs[] = {{u"/=", TokenKind::DivideAssign},
                 {u"%=", TokenKind::ModuloAssign},
                 {u"<=", TokenKind::LessEqual},
                 {u"<>", TokenKind::NotEqual},
                 {u">=", TokenKind::GreaterEqual}};
    // At the last character the view holds only one character and matches none of the pairs.
    const QStringView two = QStringView(text_).mid(pos_, 2);
    for (const auto& pair : pairs) {
        if (two == QStringView(pair.text)) {
            kind_ = pair.kind;
            token_ = two.toString();
            pos_ += 2;
            tokenEnd_ = pos_;
            return;
        }
    }
    switch (text_.at(pos_).unicode()) {
    case '*': kind_ = TokenKind::Multiply; break;
    case '+': kind_ = TokenKind::Plus; break;
    case '-': kind_ = TokenKind::Minus; break;
    case '/': kind_ = TokenKind::Divide; break;
    case '<': kind_ = TokenKind::Less; break;
    case '=': kind_ = TokenKind::Equal; break;
    case '>': kind_ = TokenKind::Greater; break;
    default: // a lone "%"
        kind_ = TokenKind::Unrecognised;
        token_ = text_.mid(pos_);
        ++pos_;
        tokenEnd_ = pos_;
        return;
    }
    token_ = text_.at(pos_);
    ++pos_;
    tokenEnd_ = pos_;
}

// ---------------------------------------------------------------- compiler

void TdsRPNParser::ParseComparison()
{
    ParseSum();
    // Comparisons chain from the left, so a < b < c compiles as (a < b) < c.
    while (isComparison(kind_)) {
        auto op = MakeOperator(RPNOp(kind_));
        NextToken();
        ParseSum();
        Append(std::move(op));
    }
    // After a full comparison only the end, ")" or ";" may follow, so "1 2" is refused here.
    if (kind_ != TokenKind::End && kind_ != TokenKind::RightParen && kind_ != TokenKind::Semicolon)
        Unexpected();
}

// A sign at the start of a sum applies to the whole first term: -2 * 3 is -(2 * 3).
void TdsRPNParser::ParseSum()
{
    if (kind_ == TokenKind::Plus || kind_ == TokenKind::Minus) {
        auto sign = MakeOperator(kind_ == TokenKind::Plus ? RPNOp::UnaryPlus : RPNOp::UnaryMinus);
        NextToken();
        ParseTerm();
        Append(std::move(sign));
    } else
        ParseTerm();
    // OR binds like + and -, and AND like * and /, both more tightly than comparisons: A = 1 OR B
    // = 2 compiles as A = (1 OR B) = 2, so comparisons joined by OR need parentheses.
    while (kind_ == TokenKind::Plus || kind_ == TokenKind::Minus || kind_ == TokenKind::Or) {
        auto op = MakeOperator(RPNOp(kind_));
        NextToken();
        ParseTerm();
        Append(std::move(op));
    }
}

void TdsRPNParser::ParseTerm()
{
    ParsePrimary();
    while (kind_ == TokenKind::Multiply || kind_ == TokenKind::Divide || kind_ == TokenKind::And) {
        auto op = MakeOperator(RPNOp(kind_));
        NextToken();
        ParsePrimary();
        Append(std::move(op));
    }
}

void TdsRPNParser::ParsePrimary()
{
    const FormatSettings& fs = expr_.Settings();
    switch (kind_) {
    case TokenKind::LeftParen:
        // Parentheses emit no item; they only count toward kMaxNesting.
        Enter();
        NextToken();
        ParseComparison();
        Expect(TokenKind::RightParen, QStringLiteral(")"));
        NextToken();
        --nesting_;
        break;
    case TokenKind::Identifier: ParseIdentifier(); break;
    case TokenKind::String:
        Append(std::make_unique<TRPNOperand>(&expr_, Variant(token_)));
        NextToken();
        break;
    case TokenKind::Number:
        // Number tokens always use "." by now, so they are read with the invariant settings, while
        // a date literal is read with the expression's settings.
        Append(std::make_unique<TRPNOperand>(&expr_, Variant(StrToFloat(token_, FormatSettings::invariant()))));
        NextToken();
        break;
    case TokenKind::Date:
        Append(std::make_unique<TRPNOperand>(&expr_, Variant::fromDateTime(StrToDateTime(token_, fs))));
        NextToken();
        break;
    case TokenKind::Boolean:
        Append(std::make_unique<TRPNOperand>(&expr_, Variant(token_ == u"TRUE")));
        NextToken();
        break;
    case TokenKind::DataField:
        Append(std::make_unique<TRPNDataField>(&expr_, token_));
        NextToken();
        break;
    case TokenKind::Not:
    case TokenKind::Plus:
    // After an operator, a sign covers only the next primary: 2 * -3 negates only the 3. Repeated
    // signs such as --1 recurse here, and each one counts toward the nesting limit.
    case TokenKind::Minus: { // NOT and a sign after an operator apply to one primary
        Enter();
        auto op = MakeOperator(kind_ == TokenKind::Not    ? RPNOp::Not
                               : kind_ == TokenKind::Plus ? RPNOp::UnaryPlus
                                                          : RPNOp::UnaryMinus);
        NextToken();
        ParsePrimary();
        Append(std::move(op));
        --nesting_;
        break;
    }
    default: Unexpected();
    }
}

// A function call, a variable, or a name supplied by OnUnknownIdent.
void TdsRPNParser::ParseIdentifier()
{
    const QString name = token_;
    const QString upper = name.toUpper();
    if (TdsExprEnvironment* environment = expr_.Environment()) {
        // Functions are looked up first with the upper-cased name, so a function name hides a
        // variable of the same name.
        if (auto function = environment->CreateFunction(&expr_, upper)) {
            Enter();
            NextToken();
            const int params = function->OperandCount();
            Expect(TokenKind::LeftParen, QStringLiteral("("));
            // The first argument's NextToken steps over "(" and each later one steps over ";".
            // With too few arguments the ";" check fails at ")", and with too many the ")" check
            // fails at ";".
            for (int i = 0; i < params; ++i) {
                if (i > 0)
                    Expect(TokenKind::Semicolon, QStringLiteral(";"));
                NextToken();
                ParseComparison();
            }
            // A function without parameters still needs its parentheses: NextToken steps over "("
            // and ")" must follow.
            if (params == 0)
                NextToken();
            Expect(TokenKind::RightParen, QStringLiteral(")"));
            // The function is appended after its arguments, which keeps the list postfix.
            Append(std::move(function));
            NextToken();
            --nesting_;
            return;
        }
    }
    auto variable = expr_.FindVariable(upper);
    if (!variable && expr_.OnUnknownIdent) {
        Variant value = Variant::null();
        // A handler that leaves the value null makes the name unknown. Otherwise the variable is
        // added under the name as written and then found again by its upper-cased name.
        expr_.OnUnknownIdent(expr_, name, value);
        if (!value.isNull()) {
            TRPNVariableItem& item = expr_.Variables().Add();
            item.Name = name;
            item.Value = value;
            variable = expr_.FindVariable(upper);
        }
    }
    if (!variable)
        throw EExprException(
            QStringLiteral("Unknown ident >%1< in expression >%2<.").arg(name, expr_.Expression()));
    Append(std::move(variable));
    NextToken();
}

void TdsRPNParser::Append(std::unique_ptr<TRPNObject> item)
{
    const auto operands = std::size_t(item->OperandCount());
    Q_ASSERT(nodes_.size() >= operands);
    Node node{1, false};
    // The item's operands are the top OperandCount entries of nodes_; a leaf has depth 1, and each
    // operator or function is one deeper than its deepest operand.
    for (auto it = nodes_.end() - qptrdiff(operands); it != nodes_.end(); ++it) {
        node.depth = std::max(node.depth, it->depth + 1);
        node.aggregate = node.aggregate || it->aggregate;
    }
    nodes_.resize(nodes_.size() - operands);
    if (node.depth > kMaxTreeDepth)
        TooDeep();
    const auto* function = dynamic_cast<const TRPNFunction*>(item.get());
    // The aggregate flag is inherited from the operands, so SUM(MAX(x)) is refused while SUM(a) +
    // SUM(b) is allowed.
    if (function && function->IsAggregate()) {
        if (node.aggregate)
            throw EExprException(QStringLiteral("Aggregate function %1 cannot take another aggregate function in "
                                                "expression >%2<.")
                                     .arg(function->GetText(), text_));
        node.aggregate = true;
    }
    nodes_.push_back(node);
    items_.push_back(std::move(item));
}

std::unique_ptr<TRPNOperator> TdsRPNParser::MakeOperator(RPNOp code) const
{
    // Each caller makes the operator before NextToken, while token_ still holds the operator text
    // that TRPNOperator puts into its error messages.
    return std::make_unique<TRPNOperator>(&expr_, code, token_);
}

void TdsRPNParser::Expect(TokenKind kind, const QString& text) const
{
    // The reported position is tokenEnd_, the place just after the token that was found.
    if (kind_ != kind)
        throw EExprException(QStringLiteral("Token >%1< expected but >%2< found in expression >%3< at position %4.")
                                 .arg(text, token_, text_, QString::number(tokenEnd_)));
}

void TdsRPNParser::Unexpected() const
{
    throw EExprException(QStringLiteral("Unexpected token >%1< in expression >%2< at position %3.")
                             .arg(token_, text_, QString::number(tokenEnd_)));
}

void TdsRPNParser::Enter()
{
    // The count is raised before the test, so 256 levels pass and the 257th is refused; each
    // caller lowers nesting_ again once its construct is complete.
    if (++nesting_ > kMaxNesting)
        TooDeep();
}

void TdsRPNParser::TooDeep() const
{
    throw EExprException(QStringLiteral("Expression too deeply nested"));
}

} // namespace vornal
