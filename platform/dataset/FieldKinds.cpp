/*
 * Implements the text and conversion rules of each field class. GetText turns a stored value into
 * its edit or display text. ConvertValue turns a value given to SetValue into the form the class
 * stores, raising InvalidValue or an out-of-range error when it cannot. The string, integer,
 * float, exact decimal, Boolean, date-time and blob classes each override both, and TBCDField also
 * maps its stored decimal text to a double for Value. CreateField picks the class for a field
 * type.
 */
#include "FieldKinds.h"
#include "DecimalText.h"
#include "DataSetError.h"
#include "Format.h"
#include <cmath>
#include <limits>

namespace vornal {

namespace {

bool IsWideType(TFieldType type)
{
    return type == ftWideString || type == ftFixedWideChar || type == ftWideMemo;
}

// String and blob conversion use this, so a wide type always receives a text Variant marked wide.
Variant TextValue(TFieldType type, const QString& text)
{
    return IsWideType(type) ? Variant::wide(text) : Variant(text);
}

} // namespace

// --- strings ---

TStringField::TStringField(TFieldType type) : TField(type)
{
    // 38 characters fit a GUID in its braced text form; other strings start at 20 until SetSize or
    // a field def changes it.
    SetSize(type == ftGuid ? 38 : 20);
}

QString TStringField::GetText(const Variant& value, bool) const
{
    return value.toString(formatSettings());
}

Variant TStringField::ConvertValue(const Variant& value) const
{
    // A null or empty Variant stores null rather than an empty text.
    if (value.isNullOrEmpty())
        return Variant::null();
    QString text = value.toString(formatSettings());
    // A longer text is cut, not refused: with Size 5, "abcdefg" is stored as "abcde", and Size 0
    // keeps any length.
    if (Size() > 0 && text.size() > Size())
        text.truncate(Size());
    return TextValue(DataType(), text);
}

// --- numbers ---

TNumericField::TNumericField(TFieldType type) : TField(type)
{
    // Every number field starts right-justified; SetAlignment can still change it.
    SetAlignment(taRightJustify);
}

QString TNumericField::FormatFor(bool displayText) const
{
    return displayText ? displayFormat_ : editFormat_;
}

TIntegerField::TIntegerField(TFieldType type) : TNumericField(type)
{
    // These are the bounds ConvertValue checks. ftInteger, ftAutoInc and any other type fall to
    // the 32-bit default, and ftLongWord needs a 64-bit literal for its maximum.
    switch (type) {
    case ftSmallint: min_ = -32768, max_ = 32767; break;
    case ftWord: min_ = 0, max_ = 65535; break;
    case ftShortint: min_ = -128, max_ = 127; break;
    case ftByte: min_ = 0, max_ = 255; break;
    case ftLongWord: min_ = 0, max_ = 4294967295LL; break;
    case ftLargeint:
        min_ = std::numeric_limits<qint64>::min(), max_ = std::numeric_limits<qint64>::max();
        break;
    default: min_ = std::numeric_limits<qint32>::min(), max_ = std::numeric_limits<qint32>::max(); break;
    }
}

QString TIntegerField::GetText(const Variant& value, bool displayText) const
{
    if (value.isNullOrEmpty())
        return QString();
    // A non-number, such as a text the engine kept, is shown as it is, without the format.
    if (!value.isNumeric())
        return value.toString(formatSettings());
    const QString format = FormatFor(displayText);
    // Without a format the integer is written plainly. With one it goes through FormatFloat as a
    // double, so "#,##0" shows 1234567 as 1,234,567 when the settings group with commas.
    if (format.isEmpty())
        return IntToStr(value.toInt64());
    return FormatFloat(format, double(value.toInt64()), formatSettings());
}

Variant TIntegerField::ConvertValue(const Variant& value) const
{
    if (value.isNullOrEmpty())
        return Variant::null();
    qint64 result;
    // Texts are parsed strictly: one that is not an integer raises InvalidValue instead of reading
    // as 0.
    if (value.isString()) {
        const QString text = value.toString();
        if (text.isEmpty())
            return Variant::null();
        if (!TryStrToInt(text, result))
            InvalidValue(text, QStringLiteral("integer"));
    } else {
        // Values that are not texts are taken by Variant's own integer conversion.
        result = value.toInt64();
    }
    // For example, 40000 given to a smallint field exceeds 32767 and raises OutOfRange, naming the
    // value, the display name and both bounds.
    if (result < min_ || result > max_)
        throw EDatabaseError(dsmsg::OutOfRange.arg(result).arg(DisplayName()).arg(min_).arg(max_));
    return Variant(result);
}

int TIntegerField::DefaultDisplayWidth() const
{
    // Each width fits the widest value in characters: 6 for "-32768", 5 for "65535".
    switch (DataType()) {
    case ftSmallint: return 6;
    case ftWord: return 5;
    case ftLargeint: return 15;
    default: return 11;
    }
}

// Only ftCurrency starts as currency; SetCurrency can switch any float field.
TFloatField::TFloatField(TFieldType type) : TNumericField(type), currency_(type == ftCurrency) {}

QString TFloatField::GetText(const Variant& value, bool displayText) const
{
    if (value.isNullOrEmpty())
        return QString();
    // Texts and Booleans are shown through Variant's own text, not read as numbers.
    if (value.isString() || value.type() == VarType::Boolean)
        return value.toString(formatSettings());
    const FormatSettings& fs = formatSettings();
    const double number = value.toDouble(fs);
    const QString format = FormatFor(displayText);
    // An explicit format wins over the currency form.
    if (!format.isEmpty())
        return FormatFloat(format, number, fs);
    // With no format, currency display text is the settings' currency string followed by grouped
    // digits with currencyDecimals places, and the minus goes before the currency string: with "$"
    // and 2 decimals, -1234.5 gives "-$1,234.50".
    if (displayText && currency_) {
        const QString digits = QStringLiteral("#,##0") +
                               (fs.currencyDecimals > 0 ? QStringLiteral(".") + QString(fs.currencyDecimals, u'0') : QString());
        const QString text = fs.currencyString + FormatFloat(digits, number < 0 ? -number : number, fs);
        return number < 0 ? QStringLiteral("-") + text : text;
    }
    // Edit text, and display text of a non-currency field, is the plain float text.
    return FloatToStr(number, fs);
}

Variant TFloatField::ConvertValue(const Variant& value) const
{
    if (value.isNullOrEmpty())
        return Variant::null();
    if (value.isString()) {
        const QString text = value.toString();
        if (text.isEmpty())
            return Variant::null();
        double result;
        if (!TryStrToFloat(text, result, formatSettings()))
            InvalidValue(text, QStringLiteral("floating point"));
        return Variant(result);
    }
    return Variant(value.toDouble(formatSettings()));
}

// --- exact decimals ---

QString TBCDField::GetText(const Variant& value, bool displayText) const
{
    const QString format = FormatFor(displayText);
    // A double of an engine without exact decimals is formatted from the
    // fewest digits that read back as it, as an exact decimal from its own.
    if (value.type() == VarType::Double && !format.isEmpty() && !(displayText && Currency())
        && std::isfinite(value.toDouble()))
        return FormatDecimal(format, CanonicalDecimal(value.toDouble()), formatSettings());
    // Currency display text, and any value that is not a text, follow the float rules on the
    // double from ValueOfStored, so the currency form replaces the exact digits.
    if (!value.isString() || (displayText && Currency()))
        return TFloatField::GetText(ValueOfStored(value), displayText);
    QString text = value.toString();
    if (format.isEmpty())
        return text.replace(u'.', formatSettings().decimalSeparator);
    // Formatted from the digits themselves; a text that is no decimal (NaN) as it is.
    QString canonical;
    if (!TryCanonicalDecimal(text, u'.', canonical))
        return text;
    return FormatDecimal(format, canonical, formatSettings());
}

Variant TBCDField::ConvertValue(const Variant& value) const
{
    if (value.isNullOrEmpty())
        return Variant::null();
    // Integers become their decimal text directly, keeping digits beyond the 2^53 a double holds
    // exactly.
    if (value.type() == VarType::Integer)
        return Variant(QString::number(value.toInt64()));
    QString canonical;
    if (value.isString()) {
        const QString text = value.toString();
        // A text of only spaces clears the field.
        if (text.trimmed().isEmpty())
            return Variant::null();
        // Input is read with the settings' separator, while the stored canonical form uses '.',
        // the form GetText reads back.
        if (TryCanonicalDecimal(text, formatSettings().decimalSeparator, canonical))
            return Variant(canonical);
    }
    // Anything else, including a text that is no plain decimal, is parsed as a float, and a bad
    // text raises InvalidValue there. The result is then kept as the fewest digits that read back
    // as that double.
    const double number = TFloatField::ConvertValue(value).toDouble();
    // Infinity and NaN have no decimal form and are refused.
    if (!std::isfinite(number))
        InvalidValue(value.toString(formatSettings()), QStringLiteral("BCD"));
    return Variant(CanonicalDecimal(number));
}

Variant TBCDField::ValueOfStored(const Variant& stored) const
{
    double number;
    // A text that reads as no decimal, or a double already stored, passes through unchanged.
    if (stored.isString() && TryDecimalToDouble(stored.toString(), number))
        return Variant(number);
    return stored;
}

bool TBCDField::NumberOfStoredText(std::string_view text, double& value) const
{
    // The typed reads use this to turn a stored decimal text into a number in place, skipping
    // Value.
    return TryDecimalToDouble(text, value);
}

// --- Booleans ---

TBooleanField::TBooleanField() : TField(ftBoolean) {}

QString TBooleanField::TextValue(bool value) const
{
    // DisplayValues holds the true text, then ';', then the false text. Without a ';' the whole
    // text is the true text and false shows empty: "Yes" gives "Yes" and "".
    const qsizetype separator = displayValues_.indexOf(u';');
    if (separator < 0)
        return value ? displayValues_ : QString();
    return value ? displayValues_.left(separator) : displayValues_.mid(separator + 1);
}

QString TBooleanField::GetText(const Variant& value, bool) const
{
    if (value.isNullOrEmpty())
        return QString();
    // A text the engine kept is shown as it is.
    if (value.isString())
        return value.toString();
    // A number other than 0 and 1 (MariaDB's TINYINT(1) holds any) is no Boolean.
    if (value.type() == VarType::Integer && value.toInt64() != 0 && value.toInt64() != 1)
        return IntToStr(value.toInt64());
    return TextValue(value.toBool());
}

Variant TBooleanField::ConvertValue(const Variant& value) const
{
    if (value.isNullOrEmpty())
        return Variant::null();
    // Numbers and other non-texts use Variant's truth test.
    if (!value.isString())
        return Variant(value.toBool());
    const QString text = value.toString();
    if (text.isEmpty())
        return Variant::null();
    // A text matches a display value it begins (letter case ignored), False first.
    auto begins = [&](const QString& displayValue) {
        return text.size() <= displayValue.size() &&
               displayValue.left(text.size()).compare(text, Qt::CaseInsensitive) == 0;
    };
    // False is tried first, so with display values "On;Off" the text "O" reads as False. With no
    // false text, a non-empty text can only match the true text.
    if (begins(TextValue(false)))
        return Variant(false);
    if (begins(TextValue(true)))
        return Variant(true);
    // InvalidValue never returns, so no value follows.
    InvalidValue(text, QStringLiteral("boolean"));
}

// --- dates and times ---

namespace {

// A duration as database clients print it: "-01:30:00", "50:00:00".
QString DurationText(TDateTime value)
{
    // The value is rounded to whole milliseconds before it is cut to seconds, so a day fraction
    // just short of a second still counts it. For example, -1.0625 days is 91800 s, shown as
    // "-25:30:00"; the hours can run past two digits.
    qint64 seconds = std::llround(std::fabs(value) * 86400.0 * 1000) / 1000;
    const qint64 hours = seconds / 3600;
    seconds %= 3600;
    return QStringLiteral("%1%2:%3:%4")
        .arg(value < 0 ? QStringLiteral("-") : QString())
        .arg(hours, 2, 10, QChar(u'0'))
        .arg(seconds / 60, 2, 10, QChar(u'0'))
        .arg(seconds % 60, 2, 10, QChar(u'0'));
}

} // namespace

TDateTimeField::TDateTimeField(TFieldType type) : TField(type) {}

QString TDateTimeField::GetText(const Variant& value, bool displayText) const
{
    if (value.isNullOrEmpty())
        return QString();
    // Texts and Booleans are shown as Variant gives them.
    if (value.isString() || value.type() == VarType::Boolean)
        return value.toString(formatSettings());
    const FormatSettings& fs = formatSettings();
    const TDateTime dt = value.toDateTime(fs);
    // A time outside the day is a duration: its sign and hours are kept.
    if (DataType() == ftTime && (dt < 0 || dt >= 1))
        return DurationText(dt);
    // DisplayFormat applies only to display text; edit text always uses the settings' date, time
    // or date-time form.
    if (displayText && !displayFormat_.isEmpty())
        return FormatDateTime(displayFormat_, dt, fs);
    switch (DataType()) {
    case ftDate: return DateToStr(dt, fs);
    case ftTime: return TimeToStr(dt, fs);
    default: return DateTimeToStr(dt, fs);
    }
}

Variant TDateTimeField::ConvertValue(const Variant& value) const
{
    if (value.isNullOrEmpty())
        return Variant::null();
    const FormatSettings& fs = formatSettings();
    TDateTime dt;
    if (value.isString()) {
        const QString text = value.toString();
        if (text.isEmpty())
            return Variant::null();
        dt = DataType() == ftDate ? StrToDate(text, fs) : DataType() == ftTime ? StrToTime(text, fs) : StrToDateTime(text, fs);
    } else {
        dt = value.toDateTime(fs);
    }
    // The part the type does not hold is dropped: a date field keeps only the day, a time field
    // only the fraction of the day.
    if (DataType() == ftDate)
        dt = DateOf(dt);
    else if (DataType() == ftTime)
        dt = TimeOf(dt);
    return Variant::fromDateTime(dt);
}

// --- blobs ---

TBlobField::TBlobField(TFieldType type) : TField(type) {}

QString TBlobField::GetText(const Variant& value, bool displayText) const
{
    // Edit text gives the content; only display text names the type.
    if (!displayText)
        return value.isNullOrEmpty() ? QString() : value.toString(formatSettings());
    // The type name loses its first two letters, so ftMemo shows "(MEMO)" with content and
    // "(memo)" when null.
    const QString kind = FieldTypeName(DataType()).mid(2);
    return QStringLiteral("(%1)").arg(value.isNullOrEmpty() ? kind.toLower() : kind.toUpper());
}

Variant TBlobField::ConvertValue(const Variant& value) const
{
    if (value.isNullOrEmpty())
        return Variant::null();
    // Any value is kept as its text, marked wide for a wide type.
    return TextValue(DataType(), value.toString(formatSettings()));
}

std::unique_ptr<TField> CreateField(TFieldType type)
{
    // Shared classes keep the type they are given, while the named subclasses fix their own.
    switch (type) {
    case ftString:
    case ftFixedChar:
    case ftFixedWideChar: return std::make_unique<TStringField>(type);
    case ftWideString: return std::make_unique<TWideStringField>();
    case ftGuid: return std::make_unique<TGuidField>();
    case ftSmallint: return std::make_unique<TSmallintField>();
    case ftWord: return std::make_unique<TWordField>();
    case ftAutoInc: return std::make_unique<TAutoIncField>();
    case ftLargeint: return std::make_unique<TLargeintField>();
    case ftInteger:
    case ftShortint:
    case ftByte:
    case ftLongWord: return std::make_unique<TIntegerField>(type);
    case ftCurrency: return std::make_unique<TCurrencyField>();
    case ftBCD: return std::make_unique<TBCDField>();
    case ftFMTBcd: return std::make_unique<TFMTBCDField>();
    case ftFloat:
    case ftExtended:
    case ftSingle: return std::make_unique<TFloatField>(type);
    case ftBoolean: return std::make_unique<TBooleanField>();
    case ftDate: return std::make_unique<TDateField>();
    case ftTime: return std::make_unique<TTimeField>();
    case ftTimeStamp:
    case ftOraTimeStamp: return std::make_unique<TSQLTimeStampField>();
    case ftDateTime: return std::make_unique<TDateTimeField>();
    case ftMemo:
    case ftFmtMemo:
    case ftOraClob: return std::make_unique<TMemoField>(type);
    case ftWideMemo: return std::make_unique<TWideMemoField>();
    case ftGraphic: return std::make_unique<TGraphicField>();
    case ftBlob:
    case ftBytes:
    case ftVarBytes:
    case ftTypedBinary:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftOraBlob: return std::make_unique<TBlobField>(type);
    case ftVariant: return std::make_unique<TVariantField>();
    default: break;
    }
    // Any type without a case above is refused.
    throw EDatabaseError(dsmsg::FieldTypeUnsupported.arg(FieldTypeName(type)));
}

} // namespace vornal
