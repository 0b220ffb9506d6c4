/*
 * Compiles a filter text of field-operator-value conditions joined by AND or OR into the
 * descriptor the engine's extended get operations read. The same conditions give the key an
 * indexed scan may start from and tell when the scan has passed its last match. Compile builds
 * conditions and descriptor on first use, and changing the text or the options drops both.
 * DeriveFromRecordFilter turns a record filter's postfix expression items into such a text through
 * FilterAnalyzer, keeping comparisons the engine can test and clearing the text when nothing
 * usable remains.
 */
#include "BTRVFilter.h"

#include "BTRVFieldData.h"
#include "BTRVIndex.h"
#include "BTRVKeyBuffer.h"
#include "BTRVTable.h"
#include "BtrvKeys.h"
#include "Format.h"
#include "dsDBFilter.h"
#include "dsFilterParser.h"

#include <cmath>
#include <cstring>

namespace vornal {

namespace {

// Sizes in bytes: descriptor header, trailing extractor block, and the head before each
// condition's value bytes.
constexpr int kFilterHeader = 8;
constexpr int kFilterExtractor = 8;
constexpr int kConditionHead = 7;
// Added to a text condition's comparison code; the alternate code takes precedence when a segment
// of the field uses an alternate collating sequence.
constexpr std::uint8_t kCaseInsensitiveCode = 128;
constexpr std::uint8_t kAlternateCode = 32;

// Little-endian 16-bit store into a descriptor at a byte position; b must already be long enough.
void FilterStore16(QByteArray& b, int at, int v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}

bool IsTextType(TBTRVDataType type)
{
    return type == btString || type == btLString || type == btZString || type == btVarChar;
}

// Types the descriptor cannot compare; BuildDescriptor raises on them and FilterAnalyzer leaves
// them out.
bool Unfilterable(TBTRVDataType type)
{
    switch (type) {
    case btReal48:
    case btBit:
    case btBLOB:
    case btMemo:
    case btLVAR:
    case btNOTE: return true;
    default: return false;
    }
}

// Whether the field is a segment of an index that compares through an
// alternate collating sequence.
bool AlternateSegment(const TBTRVTable& table, const QString& field)
{
    // Any index segment on the field counts, matched by field name with letter case ignored.
    for (const auto& index : table.IndexDefs())
        for (int i = 0; i < index->SegmentCount(); ++i)
            if (index->Segment(i).Field().compare(field, Qt::CaseInsensitive) == 0 &&
                (index->Segment(i).Flags() & BAlternate))
                return true;
    return false;
}

// The text of a value with wildcards: cut before the first "?" or "*".
QString FilterPrefix(const QString& text)
{
    // Example: "ab?c*d" gives "ab"; text without wildcards is returned whole.
    qsizetype cut = text.size();
    for (QChar c : {QChar(u'?'), QChar(u'*')}) {
        const qsizetype at = text.indexOf(c);
        if (at >= 0)
            cut = std::min(cut, at);
    }
    return text.left(cut);
}

// Result of analysing a subtree: cannot means it has no engine form; count is its number of
// comparisons; emitted says tokens were written; isOr marks an OR result; andInOr marks an AND
// lying under an OR.
struct Analysis {
    bool cannot = false;
    int count = 0;
    bool emitted = false;
    bool isOr = false;
    bool andInOr = false;
};

// The record filter's postfix items as a tree walked from the root.
class FilterAnalyzer {
public:
    FilterAnalyzer(const TBTRVTable& table, const std::vector<TCustomExpr>& items, TFilterOptions options)
        : table_(table), items_(items), options_(options)
    {
    }

    // i is the subtree's root in the postfix list. write false only analyses, and tokens go to out
    // only when write is true. reduce lets an AND keep just one side. A NOT is never expressed;
    // its operand is still analysed so unknown operators raise.
    Analysis Analyze(int i, bool insideOr, bool reduce, bool write, QStringList& out) const
    {
        const TCustomExpr& item = items_.at(std::size_t(i));
        if (item.Kind == TCustomExpr::ekCompare)
            return Comparison(item, write, out);
        if (item.Operator == opNot) {
            QStringList none;
            Analyze(i - 1, insideOr, reduce, false, none);
            return Analysis{true};
        }
        const int right = i - 1;
        // In postfix order the right operand ends just before its parent, and the left operand
        // ends just before the right operand starts.
        const int left = Start(right) - 1;
        if (item.Operator == opOr)
            return Or(left, right, reduce, write, out);
        if (item.Operator == opAnd)
            return And(left, right, insideOr, reduce, write, out);
        throw Exception(QStringLiteral("TExtendedFilter.AnalyzeFilter Unknown operator in AnalyzeFilter."));
    }

    // The whole expression's root is the last postfix item.
    int Root() const { return int(items_.size()) - 1; }

private:
    // Index of the first item of the subtree whose root is i.
    int Start(int i) const
    {
        // Example: items [A, B, AND] give Start(2) = Start(Start(1) − 1) = Start(0) = 0.
        const TCustomExpr& item = items_.at(std::size_t(i));
        if (item.Kind == TCustomExpr::ekCompare)
            return i;
        if (item.Operator == opNot)
            return Start(i - 1);
        return Start(Start(i - 1) - 1);
    }

    // Whether one comparison can go into the engine filter: a single stored field against a
    // non-empty value, no bit test, no calculated field and no second field.
    bool Expressible(const TCustomExpr& item) const
    {
        if (item.Operator == opBitsSet || item.Field2 || !item.Field || item.Field->Calculated())
            return false;
        const TBTRVField* field = table_.BTRVFields().FindField(item.Field->FieldName());
        if (!field || Unfilterable(field->DataType()) || item.Value.isNullOrEmpty())
            return false;
        const TBTRVDataType type = field->DataType();
        if (IsTextType(type)) {
            // The engine compares bytes; the record filter orders texts its own way.
            if (item.Operator != opEqual && item.Operator != opNotEqual)
                return false;
            // A quote in the text would end the quoted literal ValueText writes.
            const QString text = item.Value.toString(table_.formatSettings());
            if (text.contains(u'\''))
                return false;
            if (options_.testFlag(foNoPartialCompare))
                return true;
            // With partial compare, a leading '*' leaves no fixed prefix to compare, a leading '?'
            // is allowed only for equality, and '<>' must be free of wildcards.
            if (text.isEmpty() || text.startsWith(u'*'))
                return false;
            if (text.startsWith(u'?') && item.Operator != opEqual)
                return false;
            return !(item.Operator == opNotEqual && (text.contains(u'?') || text.contains(u'*')));
        }
        try {
            if (type == btDate || type == btTime || type == btTimeStamp) {
                const QString text = DateTimeToStr(item.Value.toDateTime(table_.formatSettings()), table_.formatSettings());
                // ValueText wraps dates in double quotes, so a double quote in the formatted text
                // is refused.
                return !text.contains(u'"');
            }
            const double number = item.Value.toDouble(table_.formatSettings());
            // The stored form must hold the value exactly, or the engine compares another one.
            if (IsBtrvIntegerType(type) && number != std::trunc(number))
                return false;
            if (type == btSingle && double(float(number)) != number)
                return false;
            if (type == btBCD) {
                // Packs and unpacks the value; a rounding or truncating change means the engine
                // would compare a different number.
                std::vector<std::uint8_t> bytes(std::size_t(field->Size()));
                EncodeBtrvBCD(number, field->Size(), field->Decimals(), bytes.data());
                if (DecodeBtrvBCD(bytes.data(), field->Size(), field->Decimals()) != number)
                    return false;
            }
        } catch (const Exception&) {
            // Any conversion failure makes the comparison inexpressible instead of failing the
            // derivation.
            return false;
        }
        return true;
    }

    // Formats the value the way Parse reads it back: dates in double quotes, booleans as TRUE or
    // FALSE, string and memo values in single quotes, others as plain text.
    QString ValueText(const TCustomExpr& item) const
    {
        const FormatSettings& fs = table_.formatSettings();
        const TFieldType type = item.Field->DataType();
        if (type == ftDate || type == ftTime || type == ftDateTime)
            return u'"' + DateTimeToStr(item.Value.toDateTime(fs), fs) + u'"';
        if (item.Value.type() == VarType::Boolean)
            return item.Value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        QString text = item.Value.type() == VarType::Date ? DateTimeToStr(item.Value.toDateTime(fs), fs)
                                                          : item.Value.toString(fs);
        if (IsStringFieldType(type) || type == ftMemo)
            return u'\'' + text + u'\'';
        return text;
    }

    Analysis Comparison(const TCustomExpr& item, bool write, QStringList& out) const
    {
        static const char* const kOperators[] = {"", "=", ">", "<", "<>", ">=", "<="};
        // kOperators is indexed by the operator value, so only operators in its range are looked
        // up; a bit test passes this check and is refused by Expressible.
        if (item.Operator != opBitsSet && (item.Operator < opEqual || item.Operator > opLessOrEqual))
            throw Exception(QStringLiteral("TExtendedFilter.AnalyzeFilter Unknown operator in AnalyzeFilter."));
        Analysis a;
        a.count = 1;
        a.cannot = !Expressible(item);
        if (write && !a.cannot) {
            out << item.Field->FieldName() << QLatin1String(kOperators[item.Operator]) << ValueText(item);
            a.emitted = true;
        }
        return a;
    }

    // An OR has an engine form only when both sides do, since leaving out either would drop
    // records the OR matches.
    Analysis Or(int left, int right, bool reduce, bool write, QStringList& out) const
    {
        QStringList none;
        const Analysis l = Analyze(left, true, reduce, false, none);
        const Analysis r = Analyze(right, true, reduce, false, none);
        Analysis a;
        a.isOr = true;
        if (l.cannot || r.cannot)
            return Analysis{true};
        a.count = l.count + r.count;
        if (!write)
            return a;
        // When the left operand is itself an OR it is written first, otherwise the right one is.
        const bool leftIsOr = items_.at(std::size_t(left)).Kind == TCustomExpr::ekLogical &&
                              items_.at(std::size_t(left)).Operator == opOr;
        const int first = leftIsOr ? left : right;
        const int second = leftIsOr ? right : left;
        const Analysis& firstAnalysis = leftIsOr ? l : r;
        const Analysis e1 = Analyze(first, true, reduce || firstAnalysis.andInOr, true, out);
        if (e1.emitted)
            out << QStringLiteral("OR");
        const Analysis e2 = Analyze(second, true, reduce, true, out);
        a.emitted = e1.emitted || e2.emitted;
        return a;
    }

    // An AND whose two sides both lack an engine form has none itself; one side without a form can
    // be left out and the other written alone.
    Analysis And(int left, int right, bool insideOr, bool reduce, bool write, QStringList& out) const
    {
        QStringList none;
        const Analysis l = Analyze(left, insideOr, reduce, false, none);
        const Analysis r = Analyze(right, insideOr, reduce, false, none);
        if (l.cannot && r.cannot)
            return Analysis{true};
        // Without reduce a side is kept alone only when the other has no engine form. With reduce
        // one side is always kept: the one not marked andInOr, and when both marks match, the left
        // when the right has at least as many comparisons, else the right.
        bool leftOnly, rightOnly = false;
        if (!reduce)
            leftOnly = r.cannot;
        else
            leftOnly = !l.cannot && (r.cannot || (r.andInOr && !l.andInOr) ||
                                     (r.andInOr == l.andInOr && r.count >= l.count));
        if (!leftOnly) {
            if (!reduce)
                rightOnly = l.cannot;
            else
                rightOnly = !r.cannot && (l.cannot || (l.andInOr && !r.andInOr) ||
                                          (l.andInOr == r.andInOr && r.count < l.count));
        }
        Analysis a;
        if (leftOnly || rightOnly) {
            // The kept side's result stands for the whole AND, except that it no longer counts as
            // an OR.
            const int side = leftOnly ? left : right;
            a = Analyze(side, insideOr, reduce, write, out);
            a.isOr = false;
            return a;
        }
        a.count = l.count + r.count;
        a.andInOr = insideOr;
        if (!write)
            return a;
        Analysis e1, e2;
        // Order of writing: the right side first, unless only the right side is an AND inside an
        // OR. A side marked andInOr is written with reduce on.
        if (!r.andInOr || l.andInOr) {
            e1 = Analyze(right, insideOr, reduce || r.andInOr, true, out);
            out << QStringLiteral("AND");
            e2 = Analyze(left, insideOr, reduce || l.andInOr, true, out);
        } else {
            e1 = Analyze(left, insideOr, reduce, true, out);
            out << QStringLiteral("AND");
            e2 = Analyze(right, insideOr, reduce, true, out);
        }
        a.emitted = e1.emitted || e2.emitted;
        return a;
    }

    const TBTRVTable& table_;
    const std::vector<TCustomExpr>& items_;
    TFilterOptions options_;
};

} // namespace

// --- text and options ---

void TExtendedFilter::SetText(const QString& text)
{
    // Any text change drops the compiled state, even when the text is the same.
    text_ = text;
    Drop();
}

void TExtendedFilter::SetOptions(TFilterOptions options)
{
    if (options != options_) {
        options_ = options;
        Drop();
    }
}

// Clears both compiled outputs; the next Conditions or Descriptor call compiles again.
void TExtendedFilter::Drop()
{
    conditions_.clear();
    descriptor_.clear();
    compiled_ = false;
}

void TExtendedFilter::Fail(const QString& message) const
{
    throw Exception(table_.Name() + QStringLiteral(": ") + message);
}

// --- compiling ---

const std::vector<TBTRVExpression>& TExtendedFilter::Conditions()
{
    Compile();
    return conditions_;
}

const QByteArray& TExtendedFilter::Descriptor()
{
    Compile();
    return descriptor_;
}

// Empty text compiles to no conditions and an empty descriptor.
void TExtendedFilter::Compile()
{
    if (compiled_)
        return;
    conditions_.clear();
    descriptor_.clear();
    if (!text_.isEmpty()) {
        try {
            Parse();
            descriptor_ = BuildDescriptor();
        } catch (...) {
            // A failed compile leaves no partial conditions and compiled_ false, so the next call
            // tries again.
            conditions_.clear();
            descriptor_.clear();
            throw;
        }
    }
    compiled_ = true;
    // The new descriptor gets the stored record count in its extractor block.
    SetRecordCount(recordCount_);
}

// Reads "field operator value" triples joined by keywords; the field must exist in the table, and
// any other token order raises through Fail with the table's name.
void TExtendedFilter::Parse()
{
    const FormatSettings& fs = table_.formatSettings();
    TdsFilterParser parser(text_, fs.decimalSeparator);
    parser.NextToken();
    for (;;) {
        TBTRVExpression condition;
        if (parser.Kind() != tkIdentifier)
            Fail(parser.Unexpected());
        if (!table_.BTRVFields().FindField(parser.Text()))
            Fail(QStringLiteral("Field '") + parser.Text() + QStringLiteral("' not found."));
        condition.FieldName = parser.Text();
        parser.NextToken();
        if (parser.Kind() != tkOperator)
            Fail(QStringLiteral("Compare operator expected but ") + parser.Token() + QStringLiteral(" found."));
        condition.Code = parser.OperatorCode();
        parser.NextToken();
        switch (parser.Kind()) {
        case tkString: condition.Value = Variant(parser.Text()); break;
        case tkNumber: condition.Value = Variant(StrToFloat(parser.Text(), fs)); break;
        case tkDate: condition.Value = Variant::fromDateTime(StrToDateTime(parser.Text(), fs)); break;
        case tkBoolean: condition.Value = Variant(parser.Text() == u"TRUE"); break;
        default:
            Fail(QStringLiteral("String, number, date, time or bool expected but ") + parser.Token() +
                 QStringLiteral(" found."));
        }
        conditions_.push_back(condition);
        parser.NextToken();
        if (parser.Kind() == tkEnd)
            break;
        if (parser.Kind() != tkKeyword)
            Fail(parser.Unexpected());
        // The connector belongs to the condition before the keyword: 2 for OR, 1 for any other
        // keyword; the last condition keeps its default.
        conditions_.back().Connector = parser.Text().compare(u"OR", Qt::CaseInsensitive) == 0 ? 2 : 1;
        parser.NextToken();
    }
}

// Layout: 8-byte header with the total length at 0, 'E' and 'G' at 2 and 3, the condition count at
// 6; then per condition a 7-byte head (type, length, offset, code, connector) and its value bytes;
// then an 8-byte extractor with the record count at 0, 1 at 2 and the record length at 4.
QByteArray TExtendedFilter::BuildDescriptor()
{
    QByteArray d(kFilterHeader, '\0');
    d[2] = 'E';
    d[3] = 'G';
    FilterStore16(d, 6, int(conditions_.size()));
    const bool caseInsensitive = options_.testFlag(foCaseInsensitive);
    const bool noPartial = options_.testFlag(foNoPartialCompare);
    const TBTRVTextConversion& conversion = table_.TextConversion();
    for (const TBTRVExpression& c : conditions_) {
        const TBTRVField& field = table_.BTRVFields().FieldByName(c.FieldName);
        const TBTRVDataType type = field.DataType();
        if (Unfilterable(type))
            throw Exception(QStringLiteral("Cannot filter by Real48, Bit, BLOB or Memo"));
        int length = field.Size();
        int offset = field.Offset();
        std::uint8_t extendedType = BtrvFilterType(type);
        std::uint8_t code = c.Code;
        const bool alternate = AlternateSegment(table_, field.FieldName());
        // Text comparisons get the alternate or case-insensitive modifier added to the parser's
        // code.
        if (IsTextType(type))
            code = std::uint8_t(code + (alternate ? kAlternateCode : caseInsensitive ? kCaseInsensitiveCode : 0));
        QByteArray value(length, '\0');
        if (!IsTextType(type)) {
            // The value in the form the record stores it.
            TBTRVField local;
            local.Assign(field);
            // A scratch copy of the field at offset 0, or 1 for TrueNull, so WriteBtrvField's
            // indicator byte lands in the scratch buffer and the stored bytes can be copied out
            // from Offset.
            local.SetOffset(field.TrueNull() ? 1 : 0);
            std::vector<std::uint8_t> scratch(std::size_t(length + 1 + (type == btVarChar)));
            WriteBtrvField(local, scratch.data(), c.Value, conversion);
            std::memcpy(value.data(), scratch.data() + local.Offset(), std::size_t(length));
        } else {
            QByteArray text = conversion.ToRecord(c.Value.toString(table_.formatSettings()));
            // Wildcards count only when partial compare is on; with foNoPartialCompare they are
            // compared literally.
            const bool wildcards = text.contains('?') || text.contains('*');
            // A btLString without wildcards is compared whole, length byte included.
            if (type == btLString && (noPartial || !wildcards)) {
                text = text.left(length - 1);
                value[0] = char(text.size());
                std::memcpy(value.data() + 1, text.constData(), std::size_t(text.size()));
            } else {
                // With wildcards the btLString's length byte is skipped and its text compared as a
                // plain string one byte further on.
                if (type == btLString) {
                    length -= 1;
                    offset += 1;
                    extendedType = btrv::kString;
                }
                int l = length;
                bool shortened = text.size() > l;
                text.truncate(l);
                if (!noPartial) {
                    // Each leading '?' moves the compared window one byte right. Example: "?ab*"
                    // on a 10-byte btString gives "ab" at Offset + 1, length 2, as a plain string.
                    while (text.startsWith('?')) {
                        text.remove(0, 1);
                        ++offset;
                        --l;
                        shortened = true;
                    }
                    qsizetype cut = -1;
                    for (char wildcard : {'*', '?'}) {
                        const qsizetype at = text.indexOf(wildcard);
                        if (at >= 0 && (cut < 0 || at < cut))
                            cut = at;
                    }
                    if (cut >= 0) {
                        text.truncate(cut);
                        l = int(cut);
                        shortened = true;
                    }
                }
                // No text left to compare: a 1-byte zero value with code 5, keeping the modifier
                // bits.
                const bool usable = l > 0 && !text.isEmpty();
                if (!usable)
                    l = 1;
                // A shortened window no longer covers the whole field, so it is compared as a
                // plain string.
                if (l != length)
                    extendedType = btrv::kString;
                // A shortened value: the ordered comparisons take its equal too.
                const std::uint8_t base = code & 0x1F;
                // Base code 2 becomes 5 and 3 becomes 6.
                if (shortened && (base == 2 || base == 3))
                    code = std::uint8_t(code - base + (base == 2 ? 5 : 6));
                // Padding: spaces for btString, zero bytes for other text types.
                value = QByteArray(l, type == btString ? ' ' : '\0');
                if (usable)
                    std::memcpy(value.data(), text.constData(), std::size_t(std::min<qsizetype>(l, text.size())));
                else {
                    value[0] = '\0';
                    code = std::uint8_t((code & 0xE0) | 5);
                }
                length = l;
            }
        }
        QByteArray head(kConditionHead, '\0');
        head[0] = char(extendedType);
        FilterStore16(head, 1, length);
        FilterStore16(head, 3, offset);
        head[5] = char(code);
        head[6] = char(c.Connector);
        d += head;
        d += value;
    }
    // The extractor's first two bytes are left for the record count, which SetRecordCount writes.
    QByteArray extractor(kFilterExtractor, '\0');
    FilterStore16(extractor, 2, 1);
    FilterStore16(extractor, 4, table_.RecordLength());
    d += extractor;
    // The total length goes into the header's first two bytes once everything has been appended.
    FilterStore16(d, 0, int(d.size()));
    return d;
}

void TExtendedFilter::SetRecordCount(int count)
{
    // At least 1; rewrites the count in the extractor only when a descriptor exists, so an empty
    // descriptor keeps the value for later compiles.
    recordCount_ = std::max(count, 1);
    if (descriptor_.size() >= kFilterHeader + kFilterExtractor)
        FilterStore16(descriptor_, int(descriptor_.size()) - kFilterExtractor, recordCount_);
}

bool TExtendedFilter::HasOr()
{
    // Compiles first, so a bad text raises here.
    for (const TBTRVExpression& c : Conditions())
        if (c.Connector == 2)
            return true;
    return false;
}

// --- deriving ---

QString TExtendedFilter::DerivedText(const std::vector<TCustomExpr>& items) const
{
    // No items give no text.
    if (items.empty())
        return QString();
    const FilterAnalyzer analyzer(table_, items, options_);
    QStringList tokens;
    // The root is analysed without reduce; an inexpressible root gives no text.
    const Analysis root = analyzer.Analyze(analyzer.Root(), false, false, true, tokens);
    return root.cannot ? QString() : tokens.join(u' ');
}

void TExtendedFilter::DeriveFromRecordFilter(const std::vector<TCustomExpr>& items)
{
    QString text;
    try {
        text = DerivedText(items);
    } catch (...) {
        text.clear(); // no engine-side filter then
    }
    // Assigning the same text would still drop the compiled state, hence the comparison.
    if (text != text_)
        SetText(text);
    try {
        // A derived text the parser rejects is cleared, leaving no engine-side filter instead of
        // an error.
        Compile();
    } catch (...) {
        SetText(QString());
    }
}

// --- start and end of a filtered scan ---

std::vector<Variant> TExtendedFilter::StartKeyValues(const TBTRVIndex& index, std::vector<bool>* prefixes)
{
    // One start value per leading index segment, stopping at the first segment without a usable
    // lower bound; prefixes, when given, tells for each whether the value was cut at a wildcard.
    std::vector<Variant> values;
    if (prefixes)
        prefixes->clear();
    // With an OR any single condition may fail for a matching record, so no start can be taken
    // from it.
    if (Conditions().empty() || HasOr())
        return values;
    const bool filterFolds = options_.testFlag(foCaseInsensitive);
    // Segments are taken in index order, because a key start is only meaningful for a leading run
    // of segments.
    for (int s = 0; s < index.SegmentCount(); ++s) {
        const TBTRVSegment& segment = index.Segment(s);
        const TBTRVField* field = table_.BTRVFields().FindField(segment.Field());
        if (!field)
            break;
        const bool descending = segment.Flags() & Descending;
        const bool text = IsTextType(field->DataType());
        // A case-insensitive filter on a case-sensitive index has matches before any start.
        if (text && filterFolds && !(segment.Flags() & CaseInsensitive))
            break;
        std::optional<Variant> taken;
        bool takenPrefix = false;
        // KeyPartLength sizes the key part for the field; takenPart holds the encoded form of the
        // best value so far.
        std::vector<std::uint8_t> takenPart, offeredPart(std::size_t(KeyPartLength(*field)));
        for (const TBTRVExpression& c : conditions_) {
            if (c.FieldName.compare(field->FieldName(), Qt::CaseInsensitive) != 0)
                continue;
            // Code 1 always bounds from below; otherwise codes 2 and 5 do on an ascending segment
            // and 3 and 6 on a descending one. Text fields use equality only.
            const bool lower = c.Code == 1 || (descending ? (c.Code == 3 || c.Code == 6) : (c.Code == 2 || c.Code == 5));
            if (!lower || (text && c.Code != 1))
                continue;
            Variant offered = c.Value;
            bool prefixed = false;
            if (text) {
                const QString whole = c.Value.toString();
                const QString prefix = options_.testFlag(foNoPartialCompare) ? whole : FilterPrefix(whole);
                if (prefix.isEmpty())
                    continue;
                offered = Variant(prefix);
                // A cut prefix is reported so the caller knows matches can extend past it.
                prefixed = prefix.size() < whole.size();
            }
            try {
                // The part is refilled before each encoding, so bytes of an earlier offer do not
                // carry over.
                std::fill(offeredPart.begin(), offeredPart.end(), std::uint8_t(descending ? 0xFF : 0x00));
                WriteKeyValue(*field, B_GET_GE, descending, offered, table_.TextConversion(), offeredPart.data());
            } catch (const Exception&) {
                continue;
            }
            // Keeps the value whose encoded key part orders first under the segment's rules; a
            // value WriteKeyValue cannot encode was skipped above.
            if (!taken || CompareKeyParts(*field, segment, offeredPart.data(), takenPart.data()) < 0) {
                taken = offered;
                takenPart = offeredPart;
                takenPrefix = prefixed;
            }
        }
        // A segment with no bound ends the run; later segments are not looked at.
        if (!taken)
            break;
        values.push_back(*taken);
        if (prefixes)
            prefixes->push_back(takenPrefix);
    }
    return values;
}

QString TExtendedFilter::StartValues(const TBTRVIndex& index)
{
    const std::vector<Variant> values = StartKeyValues(index);
    if (values.empty())
        return QString();
    QString text;
    // One entry per segment, each followed by ';'; segments past the found values contribute just
    // the separator.
    for (int s = 0; s < index.SegmentCount(); ++s) {
        if (std::size_t(s) < values.size())
            text += values[std::size_t(s)].toString(table_.formatSettings());
        text += u';';
    }
    return text;
}

bool TExtendedFilter::PassedEndForward(const TBTRVIndex& index)
{
    return PassedEnd(index, true);
}

bool TExtendedFilter::PassedEndBackward(const TBTRVIndex& index)
{
    return PassedEnd(index, false);
}

bool TExtendedFilter::PassedEnd(const TBTRVIndex& index, bool forward)
{
    // Only the first index segment is checked; with an OR, or without conditions, the scan never
    // counts as passed.
    if (index.SegmentCount() == 0 || Conditions().empty() || HasOr())
        return false;
    const TBTRVSegment& segment = index.Segment(0);
    const TBTRVField* field = table_.BTRVFields().FindField(segment.Field());
    // TrueNull fields are not checked; neither is anything when there is no current record.
    if (!field || field->TrueNull() || !table_.CurrentRecord())
        return false;
    const bool descending = segment.Flags() & Descending;
    const bool text = IsTextType(field->DataType());
    if (text && options_.testFlag(foCaseInsensitive) && !(segment.Flags() & CaseInsensitive))
        return false;
    // Moving up the index's order, conditions that bound from above end the
    // scan; moving down, those that bound from below.
    const bool upward = forward != descending;
    // The current record's bytes at the field's offset are compared in place.
    const std::uint8_t* record = table_.CurrentRecord() + field->Offset();
    for (const TBTRVExpression& c : conditions_) {
        if (c.FieldName.compare(field->FieldName(), Qt::CaseInsensitive) != 0)
            continue;
        // Upper bounds in the direction of travel: code 1 always; codes 3 and 6 moving up the
        // order, 2 and 5 moving down. Text fields use equality only.
        const bool bounds = c.Code == 1 || (upward ? (c.Code == 3 || c.Code == 6) : (c.Code == 2 || c.Code == 5));
        if (!bounds || (text && c.Code != 1))
            continue;
        int order = 0;
        try {
            if (text) {
                const QString pattern = options_.testFlag(foNoPartialCompare) ? c.Value.toString()
                                                                              : FilterPrefix(c.Value.toString());
                const QByteArray prefix = table_.TextConversion().ToRecord(pattern);
                if (prefix.isEmpty())
                    continue;
                const bool lstring = field->DataType() == btLString;
                // Only the prefix's length is compared. For a btLString the length byte is
                // skipped, and stored text beyond the stored length is cut and padded with zeros.
                const int n = std::min<int>(int(prefix.size()), field->Size() - (lstring ? 1 : 0));
                QByteArray mine(reinterpret_cast<const char*>(record + (lstring ? 1 : 0)), n);
                if (lstring)
                    mine.truncate(std::min<int>(n, record[0]));
                // Pads a short stored text the way that type is stored, spaces for btString and
                // zeros otherwise, so it compares like the stored bytes.
                mine = mine.leftJustified(n, field->DataType() == btString ? ' ' : '\0', true);
                order = btrv::CompareValues(btrv::kString, reinterpret_cast<const std::uint8_t*>(mine.constData()),
                                            reinterpret_cast<const std::uint8_t*>(prefix.constData()), std::size_t(n),
                                            (segment.Flags() & CaseInsensitive) ? &btrv::DefaultFoldTable() : nullptr);
            } else {
                // The bound is encoded as a key part and compared over Size bytes with the field's
                // ordering type.
                std::vector<std::uint8_t> part(std::size_t(KeyPartLength(*field)));
                WriteKeyValue(*field, B_GET_EQUAL, descending, c.Value, table_.TextConversion(), part.data());
                order = btrv::CompareValues(BtrvOrderType(field->DataType()), record, part.data(),
                                            std::size_t(field->Size()), nullptr);
            }
        } catch (const Exception&) {
            continue;
        }
        // Example: on an ascending segment moving forward with "A <= 10", a record with A = 12
        // compares greater than the bound, so the scan has passed every match.
        if (upward ? order > 0 : order < 0)
            return true;
    }
    return false;
}

} // namespace vornal
