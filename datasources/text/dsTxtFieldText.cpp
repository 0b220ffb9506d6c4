// Cell texts of the text data set: reading a cell as a typed value, writing a
// value as a cell, and building a row from the values of a record.
#include "dsTxtDataset.h"

#include "CodePage.h"
#include "Field.h"
#include "Format.h"
#include "dsDateUtils.h"
#include "dsTxtRows.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace vornal {

namespace {

// A whole number of plain decimal digits with an optional sign that fits 64
// bits; false for any other text.
bool ReadPlainInteger(QStringView text, qint64& value)
{
    // A leading '-' or '+' is skipped; only '-' changes the result.
    const bool negative = text.startsWith(u'-');
    qsizetype i = negative || text.startsWith(u'+') ? 1 : 0;
    // Empty text or a sign alone is refused.
    if (i == text.size())
        return false;
    // Summed as a negative number, whose range reaches the lowest value.
    qint64 sum = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        // The check comes before each step so that sum * 10 - digit never goes below the lowest
        // value. With sum = -922337203685477580 the digit 8 still fits, giving the lowest value,
        // since (min + 8) / 10 is that same sum. The digit 9 is refused, since (min + 9) / 10
        // truncates to -922337203685477579.
        if (sum < (std::numeric_limits<qint64>::min() + (c - u'0')) / 10)
            return false;
        sum = sum * 10 - (c - u'0');
    }
    // The lowest value has no positive counterpart: "9223372036854775808" is refused, while
    // "-9223372036854775808" is read.
    if (!negative && sum == std::numeric_limits<qint64>::min())
        return false;
    value = negative ? sum : -sum;
    return true;
}

// Numbers of the file: its thousands separators dropped, its decimal separator
// made a point, then read in the invariant form. Digits with an optional sign
// and decimal separator are read without building a text.
bool ReadNumber(QStringView text, QChar thousands, QChar decimal, double& value)
{
    char plain[64];
    qsizetype length = 0;
    // The fast path needs the text to fit the local buffer; longer text goes to the slow path.
    bool simple = text.size() < qsizetype(sizeof plain);
    bool point = false;
    int digits = 0;
    for (qsizetype i = 0; simple && i < text.size(); ++i) {
        const QChar c = text[i];
        // Any thousands separator sends the text to the slow path; when both separators are the
        // same character, it counts as the decimal one.
        if (c == thousands && thousands != decimal) {
            simple = false;
        } else if (c.unicode() >= u'0' && c.unicode() <= u'9') {
            plain[length++] = char(c.unicode());
            ++digits;
        } else if (c == decimal && !point) {
            plain[length++] = '.';
            point = true;
        } else if (c == u'-' && i == 0) {
            plain[length++] = '-';
        } else if (c != u'+' || i != 0) {
            simple = false;
        }
    }
    if (simple) {
        // digits > 0 refuses "-" and "." alone, and end must reach length so that all copied text
        // is the number.
        const auto [end, error] = std::from_chars(plain, plain + length, value);
        return digits > 0 && error == std::errc() && end == plain + length;
    }
    // Slow path. With thousands '.' and decimal ',', "1.234,5" becomes "1234,5", then "1234.5".
    QString copy = text.toString();
    if (thousands != decimal)
        copy.remove(thousands);
    copy.replace(decimal, u'.');
    return TryStrToFloat(copy, value, FormatSettings::invariant());
}

bool RightAligned(TTxtDataType type)
{
    // These types are padded on the left in fixed-width rows, both in WriteFieldText and in
    // BuildRow.
    return type == tdtInteger || type == tdtFloat || type == tdtCurrency;
}

} // namespace

Variant TdsTxtDataset::ReadFieldText(int column, QStringView cell) const
{
    const TTxtField& txtField = *txtFields_.Items(column);
    const TTxtDataType type = txtField.DataType();
    // The text after OnGetFieldDataCorrect; copied only for it.
    QString corrected;
    // The handler sees a copy of the text. The view returned points into corrected, which lives
    // until this method returns.
    auto correct = [&](QStringView text) -> QStringView {
        if (!OnGetFieldDataCorrect)
            return text;
        corrected = text.toString();
        OnGetFieldDataCorrect(FieldOfColumn(column), txtField, corrected);
        return corrected;
    };
    // A negative Size counts as 0, so such a string column always reads as null.
    const qsizetype size = std::max(txtField.Size(), 0);
    if (type == tdtString) {
        // tfoTrimStrFields trims both ends, a fixed-width cell loses only its right-hand padding,
        // and a delimited cell is kept as it is.
        QStringView text = options_.Contains(tfoTrimStrFields) ? TrimTxt(cell)
                           : fileType_ == tftFixed              ? TrimTxtRight(cell)
                                                                : cell;
        // The text is cut to Size both before and after correction, because the handler may
        // lengthen it; an empty result is null.
        text = correct(text.first(std::min(text.size(), size)));
        text = text.first(std::min(text.size(), size));
        return text.isEmpty() ? Variant::null() : Variant(text.toString());
    }
    QStringView text = TrimTxt(cell);
    // Booleans are not offered for correction; any non-empty text other than BoolTrue reads as
    // false.
    if (type == tdtBool)
        return text.isEmpty() ? Variant::null() : Variant(text == boolTrue_);
    // Every other cell is offered for correction, except empty dates and times.
    if (text.isEmpty() && (type == tdtDate || type == tdtTime))
        return Variant::null();
    text = correct(text);
    if (text.isEmpty())
        return Variant::null();
    switch (type) {
    case tdtInteger: {
        qint64 value = 0;
        // The corrected text is trimmed again. Text that is not a whole number, or that overflows,
        // gives null rather than an error; CheckNullCell then counts such a cell as a read error.
        if (!ReadPlainInteger(TrimTxt(text), value))
            return Variant::null();
        return Variant(value);
    }
    case tdtFloat:
    case tdtCurrency: {
        double value = 0;
        if (!ReadNumber(text, thousandSeparator_, decimalSeparator_, value))
            return Variant::null();
        // Currency is rounded to four places, half to even.
        return Variant(type == tdtCurrency ? RoundHalfEven(value, 4) : value);
    }
    case tdtDate:
    case tdtTime:
        // A text the mask refuses gives null instead of raising.
        try {
            return Variant::fromDateTime(type == tdtDate ? StrToDateByMask(text, dateFormat_)
                                                         : StrToTimeByMask(text, timeFormat_));
        } catch (const Exception&) {
            return Variant::null();
        }
    default: return Variant::null();
    }
}

QString TdsTxtDataset::FormatValue(const TTxtField& txtField, const Variant& value) const
{
    const FormatSettings& fs = formatSettings();
    // Floats and currency use the file's separators; strings and dates use the data set's own
    // settings, and integers have no separators at all.
    FormatSettings fileNumbers = fs;
    fileNumbers.thousandSeparator = thousandSeparator_;
    fileNumbers.decimalSeparator = decimalSeparator_;
    switch (txtField.DataType()) {
    case tdtString: return value.toString(fs);
    case tdtInteger: return IntToStr(value.toInt64());
    case tdtFloat: return FormatFloat(floatFormat_, value.toDouble(fs), fileNumbers);
    case tdtCurrency: return FormatFloat(currencyFormat_, value.toDouble(fs), fileNumbers);
    // DateOf and TimeOf drop the part of the value that the column does not hold.
    case tdtDate: return FormatDateTime(dateFormat_, DateOf(value.toDateTime(fs)), fs);
    case tdtTime: return FormatDateTime(timeFormat_, TimeOf(value.toDateTime(fs)), fs);
    case tdtBool: return value.toBool() ? boolTrue_ : boolFalse_;
    }
    // Reached only for a type outside the enumeration.
    return QString();
}

// The cell text of a value, at most Size characters: strings are cut, any
// other value that does not fit is refused.
QString TdsTxtDataset::WriteFieldText(int column, const Variant& value) const
{
    const TTxtField& txtField = *txtFields_.Items(column);
    const bool fixed = fileType_ == tftFixed;
    QString text;
    // Null and empty values become empty text, which is still offered to OnSetFieldDataCorrect.
    if (!value.isNullOrEmpty()) {
        text = FormatValue(txtField, value);
        if (txtField.DataType() == tdtString)
            text.truncate(txtField.Size());
        else if (fixed && RightAligned(txtField.DataType()))
            text = text.rightJustified(txtField.Size());
    }
    // The handler sees the cell already cut or padded for the file.
    if (OnSetFieldDataCorrect)
        OnSetFieldDataCorrect(FieldOfColumn(column), txtField, text);
    if (!fixed)
        text = TrimTxt(text);
    // The size check comes after correction. For example, 12345 in an integer column of Size 4
    // raises, while a string is cut and trimmed again.
    if (text.size() > txtField.Size()) {
        if (txtField.DataType() != tdtString)
            throw ETxtException(QStringLiteral("Value '%1' does not fit into field '%2' of size %3.")
                                    .arg(TrimTxt(text), txtField.DisplayName())
                                    .arg(txtField.Size()));
        text.truncate(txtField.Size());
        if (!fixed)
            text = TrimTxt(text);
    }
    if (const QString missing = UnencodableDataCharacters(text, fileEncoding_.Encoding); !missing.isEmpty())
        throw ETxtException(QStringLiteral("Value of field '%1' holds characters that code page %2 cannot hold: %3")
                                .arg(txtField.DisplayName(), fileEncoding_.Encoding, missing));
    // A fixed-width row cannot hold a line break. A delimited row without CSV quoting can hold
    // neither a line break nor the delimiter; with quoting, BuildRow encloses such values.
    if (fixed ? HasLineBreak(text) : !csvFormat_ && (HasLineBreak(text) || text.contains(delimiter_)))
        throw ETxtException(QStringLiteral("Value of field '%1' holds a line break or the delimiter, "
                                           "which this file format cannot hold.")
                                .arg(txtField.DisplayName()));
    return text;
}

QString TdsTxtDataset::BuildRow(const std::vector<Variant>& columns) const
{
    QString row;
    for (int i = 0; i < txtFields_.Count(); ++i) {
        // Columns past the end of the given values are written as null, so every row has a cell
        // for each field.
        const Variant& value = size_t(i) < columns.size() ? columns[size_t(i)] : Variant::null();
        const QString text = WriteFieldText(i, value);
        // Fixed-width cells are padded to Size with no delimiter. WriteFieldText keeps text within
        // Size, so each column keeps its width and the Offsets still match.
        if (fileType_ == tftFixed) {
            const int size = txtFields_.Items(i)->Size();
            row += RightAligned(txtFields_.Items(i)->DataType()) ? text.rightJustified(size) : text.leftJustified(size);
            continue;
        }
        // The delimiter goes only between cells, never at the end.
        if (i > 0)
            row += delimiter_;
        row += csvFormat_ ? QuoteCsvValue(text, delimiter_) : text;
    }
    return row;
}

} // namespace vornal
