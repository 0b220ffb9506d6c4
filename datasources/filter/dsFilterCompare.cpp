// Comparisons of the record filter: by the field's type, and the string rules
// with wildcards.
#include "dsDBFilter.h"

#include "DataSet.h"
#include "dsFilterParser.h"

#include <cmath>

namespace vornal {

namespace {

// Maps the six ordering operators onto the type's own operators. opBitsSet, opIsNull and the
// character codes of unknown runs all raise "Undefined operator.", which is how "Name && 6" and
// "Qty => 1" fail at evaluation.
template <class T>
bool Ordered(const T& a, const T& b, quint8 op)
{
    switch (op) {
    case opEqual: return a == b;
    case opGreater: return a > b;
    case opLess: return a < b;
    case opNotEqual: return a != b;
    case opGreaterOrEqual: return a >= b;
    case opLessOrEqual: return a <= b;
    default: throw EDatabaseError(QStringLiteral("Undefined operator."));
    }
}

qint64 CurrencyUnits(double value)
{
    // Scales to ten-thousandths and rounds to the nearest unit. So 0.1 + 0.2 (3000.0000000000005
    // units) and 0.3 both become 3000 and compare equal.
    return std::llround(value * 10000.0);
}

} // namespace

bool TdsDBFilter::EvaluateComparison(const TCustomExpr& item) const
{
    const Variant value = item.Field->Value();
    // A null field passes only a null test, whatever the operator, so "Code = NULL" keeps the rows
    // whose Code is null.
    if (value.isNullOrEmpty())
        return item.Operator == opIsNull;
    if (item.Operator == opIsNull)
        return false;
    // The right side is a field read from the current record, or the compiled constant. Only a
    // right-hand field is checked for null, and a null there fails every operator.
    const Variant constant = item.Field2 ? item.Field2->Value() : item.Value;
    if (item.Field2 && constant.isNullOrEmpty())
        return false;
    const FormatSettings& fs = dataSet_.formatSettings();
    switch (item.Compare) {
    case TFilterCompare::String: return CompareStrings(value.toString(fs), constant.toString(fs), item.Operator);
    case TFilterCompare::Integer: {
        const qint64 a = value.toInt64();
        const qint64 b = constant.toInt64();
        // Bits set means every bit of the constant is on in the field: Flags 14 (1110) passes && 6
        // (0110), Flags 2 does not.
        if (item.Operator == opBitsSet)
            return (a & b) == b;
        return Ordered(a, b, item.Operator);
    }
    // Booleans compare as 0 and 1, so TRUE > FALSE holds.
    case TFilterCompare::Boolean: return Ordered(int(value.toBool()), int(constant.toBool()), item.Operator);
    case TFilterCompare::Float: return Ordered(value.toDouble(fs), constant.toDouble(fs), item.Operator);
    case TFilterCompare::Currency:
        return Ordered(CurrencyUnits(value.toDouble(fs)), CurrencyUnits(constant.toDouble(fs)), item.Operator);
    case TFilterCompare::DateTime: return Ordered(value.toDateTime(fs), constant.toDateTime(fs), item.Operator);
    }
    // Reached only if Compare holds a value outside the enum.
    return false;
}

bool TdsDBFilter::CompareStrings(QString value, QString constant, quint8 op) const
{
    // Both sides are upper-cased, so the pattern's letters lose their case too: 'sm*' then matches
    // "Smith".
    if (options_.testFlag(foCaseInsensitive)) {
        value = value.toUpper();
        constant = constant.toUpper();
    }
    if (options_.testFlag(foNoPartialCompare))
        return Ordered(value.compare(constant, Qt::CaseSensitive), 0, op);
    switch (op) {
    case opEqual: return MatchWildcard(value, constant);
    case opNotEqual: return !MatchWildcard(value, constant);
    case opGreater:
    case opLess:
    case opGreaterOrEqual:
    case opLessOrEqual: return CompareWildcardOrdered(value, constant, op);
    default: throw EDatabaseError(QStringLiteral("Undefined operator."));
    }
}

// match(i, j) of value[i..] against pattern[j..]:
//   the rest of the pattern is exactly "*"   -> true
//   the value is exhausted                   -> the pattern is exhausted too
//   '*' -> match(i, j + 1) or match(i + 1, j); '?' -> match(i + 1, j + 1);
//   any other character (or the pattern's end) must equal value[i].
// Worked from the ends backwards, one row of results per value position.
bool TdsDBFilter::MatchWildcard(QStringView value, QStringView pattern)
{
    const qsizetype n = value.size();
    const qsizetype m = pattern.size();
    // A final * matches any rest, including nothing. A * earlier in the pattern cannot match at
    // the value's end, so "" against "**" fails.
    const bool endsWithStar = m > 0 && pattern.at(m - 1) == u'*';
    // next holds the results for value position i + 1, and row those for i. Two rows of m + 1
    // flags keep memory linear in the pattern length and time at n × m.
    std::vector<char> next(size_t(m + 1)), row(size_t(m + 1));
    for (qsizetype j = 0; j <= m; ++j) // value exhausted
        next[size_t(j)] = j == m || (endsWithStar && j == m - 1);
    for (qsizetype i = n - 1; i >= 0; --i) {
        // If the pattern is exhausted while characters remain in the value, there is no match.
        row[size_t(m)] = false;
        for (qsizetype j = m - 1; j >= 0; --j) {
            const QChar p = pattern.at(j);
            if (endsWithStar && j == m - 1)
                row[size_t(j)] = true;
            else if (p == u'*')
                row[size_t(j)] = row[size_t(j + 1)] || next[size_t(j)];
            else if (p == u'?')
                row[size_t(j)] = next[size_t(j + 1)];
            else
                row[size_t(j)] = p == value.at(i) && next[size_t(j + 1)];
        }
        // The row just built becomes next for the position before it.
        std::swap(row, next);
    }
    return next[0];
}

bool TdsDBFilter::CompareWildcardOrdered(QStringView value, QStringView constant, quint8 op)
{
    // Only the part before the first * takes part, so 'Br*' orders as 'Br'.
    const qsizetype star = constant.indexOf(u'*');
    if (star >= 0)
        constant = constant.left(star);
    qsizetype i = 0;
    bool someEqual = false;
    const bool greater = op == opGreater || op == opGreaterOrEqual;
    for (; i < value.size() && i < constant.size(); ++i) {
        // A ? accepts any character but does not count as a character compared equal.
        if (constant.at(i) == u'?')
            continue;
        // Compares one character at a time by the locale's rules; the first difference decides all
        // four operators.
        const int order = QString::localeAwareCompare(value.mid(i, 1), constant.mid(i, 1));
        if (order > 0)
            return greater;
        if (order < 0)
            return !greater;
        someEqual = true;
    }
    const bool valueDone = i >= value.size();
    const bool constantDone = i >= constant.size();
    // Equal length with no difference: only >= and <= hold, as for "abc" against "abc".
    if (valueDone && constantDone)
        return op == opGreaterOrEqual || op == opLessOrEqual;
    switch (op) {
    case opGreater:
    // A value longer than the constant orders after it: "Brown" >= 'Br*' holds, "Brown" <= 'Br*'
    // does not.
    case opGreaterOrEqual: return constantDone;
    case opLess: return valueDone;
    // For opLessOrEqual, a shorter value passes only if some real character compared equal. So ""
    // <= 'a' fails, while "ab" <= 'abc' holds.
    default: return valueDone && someEqual;
    }
}

} // namespace vornal
