/*
 * Converts single field values between record-image bytes and Variants for each Btrieve data type,
 * and holds the packed-decimal and timestamp codecs those conversions use. ReadBtrvField and
 * WriteBtrvField switch on the field's data type and work from its Offset, Size, Decimals,
 * OffsetBit and flags. A TrueNull field keeps its null state in the byte just before Offset.
 * Several other types mark null with a reserved value instead, and writing a non-null value that
 * encodes to that reserved value raises. Little-endian helpers load and store integers of one to
 * eight bytes, and range failures raise EBTRVException naming the field.
 */
#include "BTRVFieldData.h"

#include "BTRVStatusCheck.h"
#include "DateTime.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace vornal {

namespace {

using Int128 = __int128;

// Reserved contents that mean null for a field without an indicator byte; each is compared bit for
// bit against the stored bytes when reading, and written when the value is null.
constexpr std::uint32_t kNullInt32 = 0x80000001u;
constexpr std::uint16_t kNullWord = 0xFFFF;
constexpr std::uint32_t kNullSingleBits = 0x80800001u;
constexpr std::uint8_t kNullReal48[6] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x80};
constexpr double kNullDouble = -1.0e308;
constexpr std::int64_t kNullCurrency = 9999999999990000LL;
constexpr std::uint8_t kNullTime[4] = {0x63, 0x3B, 0x3B, 0x17};
constexpr std::int64_t kMSecsPerDay = 86400000;
constexpr std::int64_t kDateDelta = 693594; // days from 0001-01-01 (day 1) to 1899-12-30

// Assembles n bytes, lowest address least significant, by shifting in from the last byte down; n
// may be 1 to 8.
std::uint64_t LoadLittle(const std::uint8_t* p, int n)
{
    std::uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

// Writes the low n bytes of v in little-endian order; higher bits of v are dropped, so a negative
// int64 stored in 2 bytes keeps its two's-complement low bytes.
void StoreLittle(std::uint8_t* p, std::uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

// True for n == 0 as well, since the loop then checks nothing.
bool AllZero(const std::uint8_t* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i])
            return false;
    return true;
}

// An integer value the field's type holds, its null value excluded unless the
// field keeps nulls in an indicator byte.
std::uint64_t CheckedInteger(const TBTRVField& field, const Variant& value, qint64 low, qint64 high,
                             std::optional<qint64> nullValue)
{
    // A TrueNull field has no reserved value, so the whole type range is allowed.
    const qint64 v = value.toInt64();
    if (field.TrueNull())
        nullValue.reset();
    // When the null value is the top of the range, the range shrinks by one instead: for btWord,
    // 65535 is null, so high becomes 65534 and the message reads "0 to 65534".
    if (nullValue == high) {
        --high;
        nullValue.reset();
    }
    // For btInteger the null is the int32 form of kNullInt32, which lies inside the range and is
    // rejected by the equality test, and the message then adds ", except" and that value.
    if (v < low || v > high || v == nullValue) {
        QString range = QStringLiteral("%1 to %2").arg(low).arg(high);
        if (nullValue)
            range += QStringLiteral(", except %1").arg(*nullValue);
        throw EBTRVException(QStringLiteral("Value %1 is out of range for field '%2' (%3).")
                                 .arg(v)
                                 .arg(field.DisplayName(), range));
    }
    return std::uint64_t(v);
}

[[noreturn]] void IsTheNullValue(const TBTRVField& field, const QString& shown)
{
    throw EBTRVException(QStringLiteral("Value %1 is out of range for field '%2' (it is the null value).")
                             .arg(shown, field.DisplayName()));
}

[[noreturn]] void DoesNotFit(double value, const char* kind, int size)
{
    throw EBTRVException(QStringLiteral("Value ") + QString::number(value, 'g', 17) + QStringLiteral(" does not fit ") +
                         QString::number(size) + QStringLiteral(" bytes of ") + QLatin1String(kind));
}

// Layout read here: byte 0 is the exponent biased by 129 (0 means zero), bytes 1–5 hold a 39-bit
// fraction with an implied leading 1, and the top bit of byte 5 is the sign. Example: bytes 81 00
// 00 00 00 00 give (1 + 0) · 2^(129 − 129) = 1.0.
double DecodeReal48(const std::uint8_t* p)
{
    if (p[0] == 0)
        return 0.0;
    // The mask keeps 39 bits, leaving the sign bit of byte 5 out of the fraction.
    std::uint64_t fraction = LoadLittle(p + 1, 5) & ((std::uint64_t(1) << 39) - 1);
    const double magnitude = std::ldexp(1.0 + std::ldexp(double(fraction), -39), int(p[0]) - 129);
    return (p[5] & 0x80) ? -magnitude : magnitude;
}

// Inverse of DecodeReal48. Example: 1.0 gives frexp mantissa 0.5 and exponent 1, fraction
// round((0.5·2 − 1)·2^39) = 0, biased 1 − 1 + 129 = 129, so the bytes are 81 00 00 00 00 00.
void EncodeReal48(double value, std::uint8_t* p)
{
    std::memset(p, 0, 6);
    if (value == 0.0)
        return;
    if (!std::isfinite(value))
        DoesNotFit(value, "6-byte real", 6);
    int exponent = 0;
    const double mantissa = std::frexp(std::fabs(value), &exponent); // [0.5, 1)
    // value = (1 + f) * 2^(exponent - 1)
    std::uint64_t fraction = std::uint64_t(std::llround(std::ldexp(mantissa * 2.0 - 1.0, 39)));
    if (fraction >> 39) { // rounded up to the next power of two
        fraction = 0;
        ++exponent;
    }
    // frexp's exponent is one higher than the exponent of the 1.f form, hence the −1 before adding
    // the bias.
    const int biased = exponent - 1 + 129;
    if (biased <= 0)
        return; // below the smallest 6-byte real: zero
    if (biased > 255)
        DoesNotFit(value, "6-byte real", 6);
    p[0] = std::uint8_t(biased);
    StoreLittle(p + 1, fraction, 5);
    if (value < 0)
        p[5] |= 0x80;
}

// Largest digit count the 128-bit arithmetic holds without doubt.
constexpr int kMaxBcdDigits = 38;

// Btrieve times count hundredths, and TryEncodeTime takes milliseconds, hence the ×10; valid
// reports whether the parts form a time of day.
TDateTime TimeOfParts(int hours, int minutes, int seconds, int hundredths, bool& valid)
{
    TDateTime t = 0;
    valid = TryEncodeTime(hours, minutes, seconds, hundredths * 10, t);
    return t;
}

} // namespace

// --- packed decimal ---

void EncodeBtrvBCD(double value, int size, int decimals, std::uint8_t* bytes)
{
    // A non-positive size writes nothing and raises nothing.
    if (size <= 0)
        return;
    // One nibble of the last byte holds the sign, so size bytes carry 2·size − 1 digits.
    const int digits = 2 * size - 1;
    if (!std::isfinite(value))
        DoesNotFit(value, "packed decimal", size);
    // The number scaled to its decimals: through ×10000 and integer division
    // below four decimals, directly above.
    long double scaled;
    // With fewer than four decimals the value is first rounded to four decimals, then cut toward
    // zero. Example: 1.239 with 2 decimals gives round(12390)/100 = 123.9, cut to 123, which is
    // stored as 1.23.
    if (decimals < 4)
        scaled = std::truncl(std::roundl(static_cast<long double>(value) * 10000.0L) / std::pow(10.0L, 4 - decimals));
    else
        scaled = std::roundl(static_cast<long double>(value) * std::pow(10.0L, decimals));
    const bool negative = scaled < 0;
    const long double magnitude = std::fabs(scaled);
    // The limit is the smaller of the digit capacity and 10^38. For a 3-byte field, magnitudes of
    // 100000 or more raise.
    if (magnitude >= std::pow(10.0L, std::min(digits, kMaxBcdDigits)))
        DoesNotFit(value, "packed decimal", size);
    Int128 rest = static_cast<Int128>(magnitude);
    std::memset(bytes, 0, std::size_t(size));
    // Lowest digit in the high nibble of the last byte, sign in its low nibble (0xD negative, 0xF
    // otherwise). Example: 1234 in 3 bytes gives 4F here, then 23 and 01 below, so the bytes are
    // 01 23 4F.
    bytes[size - 1] = std::uint8_t((rest % 10) << 4 | (negative ? 0xD : 0xF));
    rest /= 10;
    // Fills from the second-to-last byte toward byte 0, two digits per byte, high nibble first;
    // exhausted digits leave leading zeros.
    for (int i = size - 2; i >= 0; --i) {
        const int low = int(rest % 10);
        rest /= 10;
        const int high = int(rest % 10);
        rest /= 10;
        bytes[i] = std::uint8_t(high << 4 | low);
    }
}

// Reads every nibble but the sign nibble as a digit. Example: 01 23 4F with 2 decimals collects
// 1234 and divides by 10^2 to give 12.34; a low nibble of 0xD on the last byte negates the result.
double DecodeBtrvBCD(const std::uint8_t* bytes, int size, int decimals)
{
    if (size <= 0)
        return 0.0;
    Int128 number = 0;
    int significant = 0;
    // Leading zeros are skipped so they do not count toward the 38-digit limit; a nibble above 9
    // adds its value modulo 10.
    auto take = [&](int digit) {
        if (number == 0 && digit == 0)
            return;
        if (++significant > kMaxBcdDigits)
            throw EBTRVException(QStringLiteral("Packed decimal of ") + QString::number(size) +
                                 QStringLiteral(" bytes holds more digits than a number can take"));
        number = number * 10 + digit % 10;
    };
    for (int i = 0; i < size - 1; ++i) {
        take(bytes[i] >> 4);
        take(bytes[i] & 0x0F);
    }
    // The last byte contributes only its high nibble; the low nibble is the sign.
    take(bytes[size - 1] >> 4);
    double value = double(number) / std::pow(10.0, decimals);
    if ((bytes[size - 1] & 0x0F) == 0xD)
        value = -value;
    return value;
}

// --- timestamps ---

std::int64_t BtrvTimeStampCount(TDateTime value)
{
    // Splits the day number from the time part, taking the time's magnitude, so −1.25 gives days
    // −1 and 6 hours of milliseconds.
    const double days = std::trunc(value);
    std::int64_t ms = std::llround(std::fabs(value - days) * double(kMSecsPerDay));
    const std::int64_t msecs = (std::int64_t(days) + kDateDelta) * kMSecsPerDay + ms;
    // Shifts the origin back one day so day 1 of the count starts at zero, then turns milliseconds
    // into 100-nanosecond units. Example: TDateTime 0 gives (693594 − 1) · 86400000 · 10000.
    return (msecs - kMSecsPerDay) * 10000;
}

TDateTime BtrvTimeStampValue(std::int64_t count)
{
    // Undoes the ×10000 and the one-day shift; sub-millisecond units are lost in the integer
    // division.
    const std::int64_t msecs = count / 10000 + kMSecsPerDay;
    const double date = double(msecs / kMSecsPerDay - kDateDelta);
    const double time = double(msecs % kMSecsPerDay) / double(kMSecsPerDay);
    // A negative date carries its time as a further negative fraction, the form BtrvTimeStampCount
    // read with fabs. Example: days −1 and 0.25 of a day give −1.25.
    return date < 0 ? date - time : date + time;
}

// --- reading ---

Variant ReadBtrvField(const TBTRVField& field, const std::uint8_t* record, const TBTRVTextConversion& text)
{
    // For a TrueNull field the indicator byte at Offset − 1 holding 1 means null; any other value
    // falls through to the data bytes.
    const int offset = field.Offset();
    if (field.TrueNull() && record[offset - 1] == 1)
        return Variant::null();
    // A field without a null indicator keeps null as its type's null value.
    const bool sentinels = !field.TrueNull();
    const std::uint8_t* p = record + offset;
    const int size = field.Size();
    switch (field.DataType()) {
    // These small integer types have no reserved null; they are sign- or zero-extended from their
    // width.
    case btTinyInt: return Variant(qint64(std::int8_t(p[0])));
    case btSmallInt: return Variant(qint64(std::int16_t(LoadLittle(p, 2))));
    case btAutoIncSmall: return Variant(qint64(std::int16_t(LoadLittle(p, 2))));
    case btByte: return Variant(qint64(p[0]));
    case btInteger:
    case btAutoInc: {
        const std::uint32_t v = std::uint32_t(LoadLittle(p, 4));
        return sentinels && v == kNullInt32 ? Variant::null() : Variant(qint64(std::int32_t(v)));
    }
    case btCardinal: {
        const std::uint32_t v = std::uint32_t(LoadLittle(p, 4));
        return sentinels && v == kNullInt32 ? Variant::null() : Variant(qint64(v));
    }
    case btWord: {
        const std::uint16_t v = std::uint16_t(LoadLittle(p, 2));
        return sentinels && v == kNullWord ? Variant::null() : Variant(qint64(v));
    }
    case btInt64: return Variant(qint64(LoadLittle(p, 8)));
    case btSingle: {
        const std::uint32_t bits = std::uint32_t(LoadLittle(p, 4));
        if (sentinels && bits == kNullSingleBits)
            return Variant::null();
        float f;
        std::memcpy(&f, &bits, 4);
        return Variant(double(f));
    }
    case btReal48:
        // A value that is not the null pattern is decoded even when its exponent byte is zero,
        // which reads as 0.0.
        return sentinels && std::memcmp(p, kNullReal48, 6) == 0 ? Variant::null() : Variant(DecodeReal48(p));
    case btDouble: {
        double d;
        std::memcpy(&d, p, 8);
        return sentinels && d == kNullDouble ? Variant::null() : Variant(d);
    }
    case btCurrency: {
        const std::int64_t v = std::int64_t(LoadLittle(p, 8));
        // Currency is stored as a whole count of ten-thousandths. Example: 123450 reads as 12.345.
        return sentinels && v == kNullCurrency ? Variant::null() : Variant(double(v) / 10000.0);
    }
    case btString: {
        // A string of all zero bytes is null, whatever the indicator; otherwise trailing spaces
        // are trimmed before text conversion.
        if (AllZero(p, size))
            return Variant::null();
        int n = size;
        while (n > 0 && p[n - 1] == ' ')
            --n;
        return Variant(text.FromRecord(QByteArrayView(p, n)));
    }
    case btLString: {
        if (AllZero(p, size))
            return Variant::null();
        // Byte 0 is the length; it is capped at size − 1 so a damaged length cannot read past the
        // field.
        const int n = std::min<int>(p[0], size - 1);
        return Variant(text.FromRecord(QByteArrayView(p + 1, n)));
    }
    case btZString:
    case btVarChar: {
        // The null test covers the stored length, which for btVarChar is one byte longer than
        // Size. The text ends at the first zero byte or at Size bytes.
        if (AllZero(p, field.StoredLength()))
            return Variant::null();
        const int limit = size;
        int n = 0;
        while (n < limit && p[n] != 0)
            ++n;
        return Variant(text.FromRecord(QByteArrayView(p, n)));
    }
    case btDate: {
        if (AllZero(p, 4))
            return Variant::null();
        TDateTime d = 0;
        // Bytes are day, month and a 2-byte year; a date that does not encode reads as null, not
        // as an error.
        if (!TryEncodeDate(int(LoadLittle(p + 2, 2)), p[1], p[0], d))
            return Variant::null();
        return Variant::fromDateTime(d);
    }
    case btTime: {
        if (AllZero(p, 4) || (sentinels && std::memcmp(p, kNullTime, 4) == 0))
            return Variant::null();
        // The pattern 01 00 00 00 is how midnight is stored, since all-zero bytes mean null; the
        // writer below produces it for any time under one hundredth past midnight.
        if (p[0] == 1 && p[1] == 0 && p[2] == 0 && p[3] == 0)
            return Variant::fromDateTime(0.0);
        bool valid = false;
        // Byte order is hundredths, seconds, minutes, hours; parts outside a valid time read as
        // null.
        const TDateTime t = TimeOfParts(p[3], p[2], p[1], p[0], valid);
        return valid ? Variant::fromDateTime(t) : Variant::null();
    }
    case btTimeStamp: {
        const std::int64_t count = std::int64_t(LoadLittle(p, 8));
        // A zero count means null.
        return count == 0 ? Variant::null() : Variant::fromDateTime(BtrvTimeStampValue(count));
    }
    // OffsetBit is a mask inside the byte, so several bit fields can share one byte.
    case btBit: return Variant((p[0] & field.OffsetBit()) != 0);
    case btBCD: return Variant(DecodeBtrvBCD(p, size, field.Decimals()));
    case btSmallBool:
    case btLongBool: return Variant(p[0] != 0);
    case btBLOB:
    case btMemo:
        // Stream fields report only whether they are null: an empty string when the indicator says
        // not null, or when the first 4 (blob, memo) or 2 (lvar, note) bytes are not all zero.
        return field.TrueNull() || !AllZero(p, 4) ? Variant(QString()) : Variant::null();
    case btLVAR:
    case btNOTE:
        return field.TrueNull() || !AllZero(p, 2) ? Variant(QString()) : Variant::null();
    }
    return Variant::null();
}

// --- writing ---

void WriteBtrvField(const TBTRVField& field, std::uint8_t* record, const Variant& value,
                    const TBTRVTextConversion& text)
{
    // An empty value is treated as null too, for every type.
    const bool isNull = value.isNullOrEmpty();
    const bool sentinels = !field.TrueNull();
    const int offset = field.Offset();
    std::uint8_t* p = record + offset;
    const int size = field.Size();
    switch (field.DataType()) {
    case btTinyInt:
    case btSmallInt:
    case btAutoIncSmall: {
        // The range follows Size clamped to 1..8 bytes. Example: size 2 gives −32768..32767; a
        // null writes zeros, since these types have no reserved value.
        const int bytes = std::clamp(size, 1, 8);
        const qint64 high = bytes == 8 ? std::numeric_limits<qint64>::max() : (qint64(1) << (8 * bytes - 1)) - 1;
        StoreLittle(p, isNull ? 0 : CheckedInteger(field, value, -high - 1, high, {}), size);
        break;
    }
    case btByte: {
        // Unsigned range over Size clamped to 1..7 bytes; size 1 gives 0..255.
        const int bytes = std::clamp(size, 1, 7);
        const qint64 high = (qint64(1) << (8 * bytes)) - 1;
        StoreLittle(p, isNull ? 0 : CheckedInteger(field, value, 0, high, {}), size);
        break;
    }
    // No range check: the value's low Size bytes are stored.
    case btInt64: StoreLittle(p, isNull ? 0 : std::uint64_t(value.toInt64()), size); break;
    case btInteger:
    case btAutoInc:
        // Null writes the reserved pattern; CheckedInteger rejects a value equal to it unless the
        // field is TrueNull.
        StoreLittle(p,
                    isNull ? kNullInt32
                           : CheckedInteger(field, value, std::numeric_limits<std::int32_t>::min(),
                                            std::numeric_limits<std::int32_t>::max(), std::int32_t(kNullInt32)),
                    4);
        break;
    case btCardinal:
        StoreLittle(p,
                    isNull ? kNullInt32
                           : CheckedInteger(field, value, 0, std::numeric_limits<std::uint32_t>::max(), kNullInt32),
                    4);
        break;
    // CheckedInteger turns the reserved 65535 into a top limit of 65534 for fields without an
    // indicator.
    case btWord: StoreLittle(p, isNull ? kNullWord : CheckedInteger(field, value, 0, 65535, kNullWord), 2); break;
    case btSingle: {
        // The check is done on the float's bits after narrowing, since a double could narrow to
        // the reserved pattern.
        std::uint32_t bits = kNullSingleBits;
        if (!isNull) {
            const float f = float(value.toDouble());
            std::memcpy(&bits, &f, 4);
            if (sentinels && bits == kNullSingleBits)
                IsTheNullValue(field, QString::number(double(f), 'g', 9));
        }
        StoreLittle(p, bits, 4);
        break;
    }
    case btReal48: {
        std::uint8_t bytes[6];
        if (isNull) {
            std::memcpy(bytes, kNullReal48, 6);
        } else {
            EncodeReal48(value.toDouble(), bytes);
            if (sentinels && std::memcmp(bytes, kNullReal48, 6) == 0)
                IsTheNullValue(field, QString::number(value.toDouble(), 'g', 17));
        }
        std::memcpy(p, bytes, 6);
        break;
    }
    case btDouble: {
        const double d = isNull ? kNullDouble : value.toDouble();
        if (!isNull && sentinels && d == kNullDouble)
            IsTheNullValue(field, QString::number(d, 'g', 17));
        std::memcpy(p, &d, 8);
        break;
    }
    case btCurrency: {
        // Rounds to ten-thousandths before storing; the null check compares the rounded count.
        const std::int64_t v = isNull ? kNullCurrency : std::llround(value.toDouble() * 10000.0);
        if (!isNull && sentinels && v == kNullCurrency)
            IsTheNullValue(field, QString::number(value.toDouble(), 'g', 17));
        StoreLittle(p, std::uint64_t(v), 8);
        break;
    }
    case btString: {
        // Space-filled first, so shorter texts end in spaces, matching the trim on read; texts
        // longer than Size bytes after conversion are cut.
        std::memset(p, ' ', std::size_t(size));
        if (!isNull) {
            const QByteArray bytes = text.ToRecord(value.toString()).left(size);
            std::memcpy(p, bytes.constData(), std::size_t(bytes.size()));
        }
        break;
    }
    case btLString: {
        // Length byte plus at most Size − 1 text bytes; the rest stays zero.
        std::memset(p, 0, std::size_t(size));
        if (!isNull) {
            const QByteArray bytes = text.ToRecord(value.toString()).left(size - 1);
            p[0] = std::uint8_t(bytes.size());
            std::memcpy(p + 1, bytes.constData(), std::size_t(bytes.size()));
        }
        break;
    }
    case btZString:
    case btVarChar: {
        // Zeroes the stored length, so a btVarChar keeps a terminating zero after its Size text
        // bytes.
        std::memset(p, 0, std::size_t(field.StoredLength()));
        if (!isNull) {
            const QByteArray bytes = text.ToRecord(value.toString()).left(size);
            std::memcpy(p, bytes.constData(), std::size_t(bytes.size()));
        }
        break;
    }
    case btDate: {
        // Zeroed first, so a null, an undecodable date or a year outside 1..9999 leaves the
        // all-zero pattern that reads back as null.
        std::memset(p, 0, 4);
        if (isNull)
            break;
        int year = 0, month = 0, day = 0;
        try {
            DecodeDate(value.toDateTime(), year, month, day);
        } catch (const Exception&) {
            break;
        }
        if (year < 1 || year > 9999)
            break;
        p[0] = std::uint8_t(day);
        p[1] = std::uint8_t(month);
        StoreLittle(p + 2, std::uint64_t(year), 2);
        break;
    }
    case btTime: {
        if (isNull) {
            std::memset(p, 0, 4);
            break;
        }
        int hours = 0, minutes = 0, seconds = 0, ms = 0;
        DecodeTime(value.toDateTime(), hours, minutes, seconds, ms);
        // A time under one hundredth past midnight is stored as 01 00 00 00, because all zeros
        // would read as null.
        if (hours == 0 && minutes == 0 && seconds == 0 && ms / 10 == 0) {
            StoreLittle(p, 1, 4);
            break;
        }
        const std::uint8_t bytes[4] = {std::uint8_t(ms / 10), std::uint8_t(seconds), std::uint8_t(minutes),
                                       std::uint8_t(hours)};
        if (sentinels && std::memcmp(bytes, kNullTime, 4) == 0)
            IsTheNullValue(field, QString::asprintf("%02d:%02d:%02d.%02d", hours, minutes, seconds, ms / 10));
        std::memcpy(p, bytes, 4);
        break;
    }
    case btTimeStamp: StoreLittle(p, isNull ? 0 : std::uint64_t(BtrvTimeStampCount(value.toDateTime())), 8); break;
    case btBit:
        // Only the field's mask bit is changed; other bits in the shared byte are kept.
        if (!isNull && value.toBool())
            p[0] |= field.OffsetBit();
        else
            p[0] &= std::uint8_t(~field.OffsetBit());
        break;
    // A null packed decimal is written as zero; values that do not fit raise from EncodeBtrvBCD.
    case btBCD: EncodeBtrvBCD(isNull ? 0.0 : value.toDouble(), size, field.Decimals(), p); break;
    case btSmallBool:
    // True sets every byte of the field to 0xFF; false or null writes zeros.
    case btLongBool: StoreLittle(p, !isNull && value.toBool() ? ~std::uint64_t(0) : 0, size); break;
    case btBLOB:
    case btMemo:
    case btLVAR:
    case btNOTE: break;
    }
    // Written after the data bytes, and for every type, including stream fields whose data is not
    // touched.
    if (field.TrueNull())
        record[offset - 1] = isNull ? 1 : 0;
}

// The types whose stored values are whole numbers, which the filter code uses to reject fractional
// comparison values.
bool IsBtrvIntegerType(TBTRVDataType type)
{
    switch (type) {
    case btTinyInt:
    case btSmallInt:
    case btInteger:
    case btWord:
    case btCardinal:
    case btAutoInc:
    case btByte:
    case btInt64:
    case btAutoIncSmall: return true;
    default: return false;
    }
}

} // namespace vornal
