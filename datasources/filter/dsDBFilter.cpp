/*
 * Compiles a data set's filter text by recursive descent into a postfix list of comparison and
 * logical items, then evaluates that list for the current record on a Boolean stack. Compile
 * drives the parse through ParseOr, ParseAnd, ParseFactor and ParseComparison. These share the
 * tokenizer through parser_, which is set only while Compile runs, and they append to items_ in
 * postfix order. Evaluate compiles lazily when no items exist and hands each comparison to
 * EvaluateComparison. Any exception during Compile leaves items_ empty, so the next evaluation
 * compiles again and raises the same error.
 */
#include "dsDBFilter.h"

#include "DataSet.h"
#include "dsFilterParser.h"

#include "Format.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vornal {

namespace {

// NOT and "(" open inside each other at most this deep.
constexpr int kMaxNesting = 256;

// Picks the comparison kind by field type. Any type not listed, such as ftMemo, yields nullopt,
// which FindFilterField turns into a compile error.
std::optional<TFilterCompare> CompareOf(TFieldType type)
{
    switch (type) {
    case ftString:
    case ftWideString:
    case ftFixedChar:
    case ftFixedWideChar:
    case ftGuid: return TFilterCompare::String;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftLongWord:
    case ftShortint:
    case ftByte: return TFilterCompare::Integer;
    case ftBoolean: return TFilterCompare::Boolean;
    case ftFloat:
    case ftBCD:
    case ftFMTBcd:
    case ftExtended:
    case ftSingle: return TFilterCompare::Float;
    case ftCurrency: return TFilterCompare::Currency;
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp: return TFilterCompare::DateTime;
    default: return std::nullopt;
    }
}

} // namespace

// --- stack ---

void TdsBooleanStack::SetCapacity(int capacity)
{
    // A negative capacity becomes zero, so every later Push raises overflow.
    values_.assign(size_t(std::max(capacity, 0)), 0);
    count_ = 0;
}

void TdsBooleanStack::Push(bool value)
{
    // The stack is full when count_ reaches the vector's size. The vector is never grown here, so
    // SetCapacity must be called first.
    if (count_ >= int(values_.size()))
        throw Exception(QStringLiteral("Filter stack overflow"));
    values_[size_t(count_++)] = value;
}

bool TdsBooleanStack::Pop()
{
    if (count_ <= 0)
        throw Exception(QStringLiteral("Filter stack underflow"));
    return values_[size_t(--count_)] != 0;
}

// --- filter ---

TdsDBFilter::TdsDBFilter(TDataSet& dataSet) : dataSet_(dataSet) {}

TdsDBFilter::~TdsDBFilter() = default;

void TdsDBFilter::SetFilterText(const QString& text)
{
    filterText_ = text;
    ClearItems();
}

void TdsDBFilter::Reset(const QString& text, TFilterOptions options)
{
    SetOptions(options);
    SetFilterText(text);
}

void TdsDBFilter::Fail(const QString& message) const
{
    const QString name = dataSet_.Name();
    // With the name "Tbl", a message becomes "Tbl: Field 'Nope' not found."; a data set with no
    // name gets the bare message.
    throw EDatabaseError(name.isEmpty() ? message : name + QStringLiteral(": ") + message);
}

void TdsDBFilter::Compile()
{
    // The previous compile's items are dropped first. Empty text leaves no items, and Evaluate
    // then passes every record without calling Compile.
    ClearItems();
    if (filterText_.isEmpty())
        return;
    TdsFilterParser parser(filterText_, dataSet_.formatSettings().decimalSeparator);
    // parser_ points at this local, so it must be cleared on every way out, as both the catch and
    // the last line do.
    parser_ = &parser;
    nesting_ = 0;
    try {
        // ParseOr reads the first token itself. Whatever is left must be the end, so "Qty = 1 )"
        // fails as Unexpected token ')'.
        ParseOr();
        if (parser.Kind() != tkEnd)
            Fail(parser.Unexpected());
    } catch (...) {
        parser_ = nullptr;
        // Items compiled before the error are dropped, so a half-built list is never evaluated.
        ClearItems();
        throw;
    }
    parser_ = nullptr;
}

void TdsDBFilter::AddLogical(quint8 op)
{
    TCustomExpr item;
    item.Kind = TCustomExpr::ekLogical;
    item.Operator = op;
    items_.push_back(std::move(item));
}

void TdsDBFilter::ParseOr()
{
    // Advances past the token that opened this level: nothing at the top, or NOT or "(" when
    // reached through ParseNested. That is why NOT takes a whole OR expression as its operand.
    parser_->NextToken();
    ParseAnd();
    // ParseAnd has already consumed every AND, so a keyword here is OR or a misplaced NOT.
    while (parser_->Kind() == tkKeyword) {
        if (parser_->Text().compare(u"OR", Qt::CaseInsensitive) != 0)
            Fail(parser_->Unexpected());
        parser_->NextToken();
        ParseAnd();
        // The operator is emitted after both operands, so "A = 1 OR B = 2 AND C = 3" yields A B C
        // AND OR.
        AddLogical(opOr);
    }
}

void TdsDBFilter::ParseAnd()
{
    ParseFactor();
    while (parser_->Kind() == tkKeyword && parser_->Text().compare(u"AND", Qt::CaseInsensitive) == 0) {
        parser_->NextToken();
        ParseFactor();
        AddLogical(opAnd);
    }
}

void TdsDBFilter::ParseNested()
{
    // The counter bounds the recursion: the 257th NOT or "(" fails. Line reports that opener's
    // line, since it is still the current token.
    if (++nesting_ > kMaxNesting)
        Fail(QStringLiteral("Nesting too deep on line %1").arg(parser_->Line()));
    ParseOr();
    // Reached only on success; after an error, Compile resets nesting_ before the next parse.
    --nesting_;
}

void TdsDBFilter::ParseFactor()
{
    switch (parser_->Kind()) {
    case tkKeyword:
        if (parser_->Text().compare(u"NOT", Qt::CaseInsensitive) != 0)
            Fail(QStringLiteral("NOT operator expected but %1 found.").arg(parser_->Token(" ")));
        ParseNested();
        // NOT is emitted after its operand's items, so "NOT A = 1 AND B = 2" compiles to A B AND
        // NOT.
        AddLogical(opNot);
        break;
    case tkOpenParen:
        ParseNested();
        // ParseOr stopped at the first token it could not use; only ")" closes the group.
        if (parser_->Kind() != tkCloseParen)
            Fail(QStringLiteral(") expected but %1 found.").arg(parser_->Token(" ")));
        parser_->NextToken();
        break;
    case tkIdentifier: ParseComparison(); break;
    default: Fail(parser_->Unexpected());
    }
}

TField& TdsDBFilter::FindFilterField(const QString& name) const
{
    TField* field = dataSet_.FindField(name);
    if (!field)
        Fail(QStringLiteral("Field '%1' not found.").arg(name));
    if (!CompareOf(field->DataType()))
        Fail(QStringLiteral("Field '%1' of type %2 cannot be compared in a filter.")
                 .arg(field->FieldName(), FieldTypeName(field->DataType())));
    return *field;
}

void TdsDBFilter::ParseComparison()
{
    TCustomExpr item;
    item.Kind = TCustomExpr::ekCompare;
    // The current token is the identifier that ParseFactor dispatched on, taken as the field on
    // the left.
    item.Field = &FindFilterField(parser_->Text());
    item.Compare = *CompareOf(item.Field->DataType());
    parser_->NextToken();
    if (parser_->Kind() != tkOperator)
        Fail(QStringLiteral("Compare operator expected but %1 found.").arg(parser_->Token()));
    // Unknown runs such as "=>" carry a character code that no comparison accepts. They compile,
    // and raise "Undefined operator." only when a record is evaluated.
    item.Operator = parser_->OperatorCode();
    parser_->NextToken();
    const FormatSettings& fs = dataSet_.formatSettings();
    switch (parser_->Kind()) {
    // A field on the right leaves Value unassigned; EvaluateComparison reads Field2 for each
    // record.
    case tkIdentifier: item.Field2 = &FindFilterField(parser_->Text()); break;
    case tkString: item.Value = Variant(parser_->Text()); break;
    case tkNumber: {
        const double number = StrToFloat(parser_->Text(), fs);
        item.Value = Variant(number);
        // An integer field meets a fraction as a float, not rounded to a whole number.
        if (item.Compare == TFilterCompare::Integer && item.Operator != opBitsSet && number != std::trunc(number))
            item.Compare = TFilterCompare::Float;
        break;
    }
    case tkDate:
        // Empty quotes compile to Variant(0), which the tests match against a record born on day
        // 0.
        item.Value = parser_->Text().isEmpty() ? Variant(0) : Variant::fromDateTime(StrToDateTime(parser_->Text(), fs));
        break;
    // The tokenizer upper-cases TRUE and FALSE, so "false" and "False" both give false.
    case tkBoolean: item.Value = Variant(parser_->Text() == u"TRUE"); break;
    // Any operator written before NULL becomes a null test, so "Code <> NULL" selects the same
    // records as "Code = NULL".
    case tkNull: item.Operator = opIsNull; break;
    default:
        Fail(QStringLiteral("NULL, FieldName, string, number, date, time or bool expected but %1 found.")
                 .arg(parser_->Token()));
    }
    items_.push_back(std::move(item));
    // Leaves the token after the comparison current for ParseAnd and ParseOr to inspect.
    parser_->NextToken();
}

bool TdsDBFilter::Evaluate()
{
    if (filterText_.isEmpty())
        return true;
    if (items_.empty())
        Compile();
    // Each item pushes at most one value net, so the item count bounds the stack. Setting the
    // capacity also empties it.
    stack_.SetCapacity(int(items_.size()));
    for (const TCustomExpr& item : items_) {
        // Every comparison is evaluated for each record. AND and OR combine values that are
        // already computed rather than skipping their right side.
        if (item.Kind == TCustomExpr::ekCompare) {
            stack_.Push(EvaluateComparison(item));
            continue;
        }
        if (item.Operator == opNot) {
            stack_.Push(!stack_.Pop());
            continue;
        }
        // The right operand is popped first because it was pushed last.
        const bool right = stack_.Pop();
        const bool left = stack_.Pop();
        stack_.Push(item.Operator == opAnd ? left && right : left || right);
    }
    return stack_.Pop();
}

bool TdsDBFilter::Evaluate(TDataSet&)
{
    // The argument is not consulted; the data set given to the constructor is the one evaluated.
    return Evaluate();
}

void InstallDBFilter()
{
    // The factory builds a TdsDBFilter bound to the data set it receives.
    SetFilterEvaluatorFactory([](TDataSet& dataSet) { return std::make_unique<TdsDBFilter>(dataSet); });
}

} // namespace vornal
