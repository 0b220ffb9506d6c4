// Number text forms: FloatToStr, FormatFloat, StrToFloat, StrToInt.
#include "Format.h"

#include "Exception.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <optional>
#include <string>

namespace vornal {

namespace {

constexpr int MaxPrecision = 18; // digits the classic run-time keeps at most
constexpr int GeneralPrecision = 15;
// Passed as decimals or precision to mean no practical limit; roundDigits caps decimals at it.
constexpr int NoDecimalLimit = 9999;

// |value| as 0.d1d2d3... x 10^exponent; no digits means zero.
struct Decimal {
    bool negative = false;
    std::string digits;
    int exponent = 0;
    bool isZero() const { return digits.empty(); }
};

// |value| as its significant digits 0.d1d2d3... x 10^exponent, unrounded;
// negative for a value below zero. No digits means zero.
struct Digits {
    bool negative = false;
    std::string all;
    int exponent = 0;
};

// The digits of the exact binary value (1.005 is really 1.00499...).
Digits binaryDigits(double value)
{
    Digits x;
    // Only value < 0 sets negative, so -0.0 is not negative here; toDecimal takes the sign from
    // signbit instead.
    x.negative = value < 0;
    if (value == 0)
        return x;
    // "d.ddd...e+XX", whatever the process locale says.
    char buf[64];
    // Forty digits after the point, so all holds 41 digits, truncated rather than rounded: 1.005
    // gives "10049999..." with exponent 1. The longest text, about 47 characters, fits buf.
    const char* end = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 40).ptr;
    x.all.assign(1, buf[0]);
    const char* p = buf + 2;
    while (*p != 'e')
        x.all += *p++;
    // Skips 'e' and a '+', which from_chars would not take; the increment turns d.ddd x 10^e into
    // 0.dddd x 10^(e+1).
    std::from_chars(p + (p[1] == '+' ? 2 : 1), end, x.exponent);
    ++x.exponent;
    return x;
}

// The digits of a canonical decimal text ("-12.50", "0.005").
Digits decimalDigits(QStringView canonical)
{
    Digits x;
    // For "0.005": all is "0005" with the point at 1, so exponent 1; dropping three leading zeros
    // leaves "5" with exponent -2, i.e. 0.5 x 10^-2.
    x.negative = canonical.startsWith(u'-');
    int point = -1;
    for (const QChar c : canonical.mid(x.negative ? 1 : 0)) {
        if (c == u'.') {
            point = int(x.all.size());
            continue;
        }
        x.all += char(c.unicode());
    }
    // Without a point every digit is an integer digit.
    x.exponent = point < 0 ? int(x.all.size()) : point;
    const size_t leading = std::min(x.all.find_first_not_of('0'), x.all.size());
    x.all.erase(0, leading);
    x.exponent -= int(leading);
    while (!x.all.empty() && x.all.back() == '0')
        x.all.pop_back();
    // An all-zero text becomes plain zero, with no sign.
    if (x.all.empty())
        x = Digits{};
    return x;
}

// Rounds half away from zero to at most `precision` significant digits and at
// most `decimals` digits after the point.
Decimal roundDigits(const Digits& x, int precision, int decimals)
{
    Decimal d;
    d.negative = x.negative;
    if (x.all.empty())
        return d;
    // keep is the count of leading digits that survive: the precision, or the digits up to the
    // decimals-th place after the point, whichever is fewer.
    const int keep = std::min(precision, x.exponent + std::min(decimals, NoDecimalLimit));
    // keep < 0 puts the first digit at least two places past the last kept decimal, below half a
    // unit: 0.0004 with 2 decimals has exponent -3 and keep -1, giving zero.
    if (keep < 0)
        return d;
    std::string digits = x.all.substr(0, size_t(keep));
    d.exponent = x.exponent;
    // Only the first dropped digit decides, and since digits are of the magnitude, ties go away
    // from zero. 0.006 with 2 decimals has keep 0; its '6' rounds the empty prefix up to "1" at
    // exponent -1, i.e. 0.01.
    if (size_t(keep) < x.all.size() && x.all[size_t(keep)] >= '5') {
        int i = keep - 1;
        // A carry through nines may prepend '1': 9.96 to one decimal keeps "99", carries to "100"
        // at exponent 2, and after trailing zeros go, "1" x 10^2 is still 10.
        while (i >= 0 && digits[size_t(i)] == '9')
            digits[size_t(i--)] = '0';
        if (i < 0) {
            digits.insert(0, 1, '1');
            ++d.exponent;
        } else {
            ++digits[size_t(i)];
        }
    }
    // Trailing zeros go so that isZero and digit counts see only significant digits.
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    d.digits = digits;
    return d;
}

Decimal toDecimal(double value, int precision, int decimals)
{
    Decimal d = roundDigits(binaryDigits(value), precision, decimals);
    // signbit marks -0.0 as negative, which binaryDigits does not.
    d.negative = std::signbit(value);
    return d;
}

QString specialValue(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// Fixed notation for precision <= exponent >= -3, else "1.5E20" / "1E-5".
QString formatGeneral(double value, int precision, const FormatSettings& fs)
{
    if (!std::isfinite(value))
        return specialValue(value);
    const Decimal d = toDecimal(value, precision, NoDecimalLimit);
    if (d.isZero())
        return QStringLiteral("0");
    QString s = d.negative ? QStringLiteral("-") : QString();
    const QString digits = QString::fromLatin1(d.digits);
    // 1.5e20 has digits "15" and exponent 21, past 15, so it prints "1.5E20"; 0.00001 has exponent
    // -4 and prints "1E-5", while 0.0001 at -3 stays "0.0001". Rounding can raise the exponent:
    // 999999999999999.9 prints "1E15".
    if (d.exponent > precision || d.exponent < -3) {
        s += digits.at(0);
        if (digits.size() > 1)
            s += fs.decimalSeparator + digits.mid(1);
        s += u'E' + QString::number(d.exponent - 1);
    } else if (d.exponent <= 0) {
        s += u'0' + QString(fs.decimalSeparator) + QString(-d.exponent, u'0') + digits;
    } else {
        // Digits ending before the point are padded with zeros: "12" with exponent 4 gives "1200".
        s += digits.left(d.exponent).leftJustified(d.exponent, u'0');
        if (digits.size() > d.exponent)
            s += fs.decimalSeparator + digits.mid(d.exponent);
    }
    return s;
}

// Splits a number format at ';' outside quotes.
QStringList splitSections(const QString& format)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : format) {
        // Quote characters stay in the section, and an unclosed quote runs to the end, hiding any
        // later ';'.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

bool isExponentAt(const QString& s, qsizetype i)
{
    // A bare 'E' or 'e' without a sign after it is a literal, not an exponent.
    return (s.at(i) == u'E' || s.at(i) == u'e') && i + 1 < s.size() && (s.at(i + 1) == u'+' || s.at(i + 1) == u'-');
}

// Skips a quoted literal starting at i; returns the index after it.
qsizetype skipQuoted(const QString& s, qsizetype i)
{
    const QChar quote = s.at(i);
    const qsizetype end = s.indexOf(quote, i + 1);
    // An unclosed literal runs to the end of the section.
    return end < 0 ? s.size() : end + 1;
}

struct SectionLayout {
    int digitCount = 0;   // all '#' and '0' placeholders
    int decimalIndex = -1; // placeholders before the decimal point
    int requiredInt = 0;  // integer digits always shown ('0' placeholders)
    int requiredFrac = 0; // decimals always shown
    bool thousands = false;
    bool scientific = false;
};

SectionLayout scanSection(const QString& s)
{
    SectionLayout l;
    int firstZero = INT_MAX;
    int lastZero = 0;
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s.at(i);
        if (c == u'\'' || c == u'"') {
            i = skipQuoted(s, i);
            continue;
        }
        if (c == u'#') {
            ++l.digitCount;
        } else if (c == u'0') {
            // firstZero is the placeholder index of the first '0', and lastZero the count of
            // placeholders up to and including the last '0'.
            firstZero = std::min(firstZero, l.digitCount);
            lastZero = ++l.digitCount;
        } else if (c == u'.') {
            if (l.decimalIndex < 0)
                l.decimalIndex = l.digitCount;
        } else if (c == u',') {
            l.thousands = true;
        } else if (isExponentAt(s, i)) {
            // The exponent's sign and its '0's are stepped over so they do not count as
            // placeholders.
            l.scientific = true;
            i += 2;
            while (i < s.size() && s.at(i) == u'0')
                ++i;
            continue;
        }
        ++i;
    }
    // Without a '.', every placeholder is an integer one.
    if (l.decimalIndex < 0)
        l.decimalIndex = l.digitCount;
    // For "#,##0.00": four integer placeholders, firstZero 3 and lastZero 6, so requiredInt is 1
    // and requiredFrac is 2.
    if (firstZero != INT_MAX)
        l.requiredInt = std::max(0, l.decimalIndex - firstZero);
    l.requiredFrac = std::max(0, lastZero - l.decimalIndex);
    return l;
}

class SectionWriter {
public:
    SectionWriter(const QString& section, const SectionLayout& layout, const Decimal& d, const FormatSettings& fs)
        : s_(section), l_(layout), fs_(fs)
    {
        const int intPlaces = l_.decimalIndex;
        const std::string& digits = d.digits;
        if (l_.scientific) {
            if (!d.isZero()) {
                // The mantissa shows intPlaces integer digits, so the exponent drops by that many:
                // 12345, rounded to "123" with exponent 5 under "0.00E+00", gets intPlaces 1,
                // exponent 4, integer "1" and fraction "23", printing "1.23E+04".
                exponent_ = d.exponent - intPlaces;
                std::string intPart = digits.substr(0, std::min<size_t>(digits.size(), size_t(intPlaces)));
                intPart.resize(size_t(intPlaces), '0');
                intDigits_ = QString::fromLatin1(intPart);
                if (digits.size() > size_t(intPlaces))
                    fracDigits_ = QString::fromLatin1(digits.substr(size_t(intPlaces)));
            }
        } else if (!d.isZero()) {
            if (d.exponent > 0) {
                std::string intPart = digits.substr(0, std::min<size_t>(digits.size(), size_t(d.exponent)));
                intPart.resize(size_t(d.exponent), '0');
                intDigits_ = QString::fromLatin1(intPart);
                if (digits.size() > size_t(d.exponent))
                    fracDigits_ = QString::fromLatin1(digits.substr(size_t(d.exponent)));
            } else {
                // A value below 1 has only fraction digits, led by -exponent zeros: 0.05 gives
                // "05".
                fracDigits_ = QString(-d.exponent, u'0') + QString::fromLatin1(digits);
            }
        }
        // The '0' placeholders force digits: leading zeros pad the integer part and trailing zeros
        // pad the fraction.
        intDigits_ = intDigits_.rightJustified(l_.requiredInt, u'0');
        fracDigits_ = fracDigits_.leftJustified(l_.requiredFrac, u'0');
    }

    QString write(bool minus)
    {
        QString out = minus ? QStringLiteral("-") : QString();
        int intPlace = 0;
        int fracPlace = 0;
        bool afterPoint = false;
        for (qsizetype i = 0; i < s_.size();) {
            const QChar c = s_.at(i);
            if (c == u'\'' || c == u'"') {
                const qsizetype end = skipQuoted(s_, i);
                // The closing quote is left out only when one was found; for an unclosed literal
                // textEnd is end.
                const qsizetype textEnd = (end <= s_.size() && end > i + 1 && s_.at(end - 1) == c) ? end - 1 : end;
                out += s_.mid(i + 1, textEnd - i - 1);
                i = end;
                continue;
            }
            if (c == u'#' || c == u'0') {
                if (afterPoint) {
                    // '#' and '0' both take the next fraction digit; the required zeros were
                    // already padded into fracDigits_.
                    if (fracPlace < fracDigits_.size())
                        out += fracDigits_.at(fracPlace);
                    ++fracPlace;
                } else {
                    writeIntDigits(out, intPlace++);
                }
            } else if (c == u'.') {
                if (!afterPoint) {
                    flushIntDigits(out);
                    afterPoint = true;
                    // The separator appears only when some fraction digit follows, so "0.##"
                    // formats 5 as "5".
                    if (!fracDigits_.isEmpty())
                        out += fs_.decimalSeparator;
                }
            } else if (c == u',') {
                // only switches grouping on
            } else if (l_.scientific && isExponentAt(s_, i)) {
                flushIntDigits(out);
                out += c;
                // A '+' in the format gives non-negative exponents a sign too; with '-' only
                // negative ones get one.
                const bool alwaysSign = s_.at(i + 1) == u'+';
                i += 2;
                int minDigits = 0;
                while (i < s_.size() && s_.at(i) == u'0') {
                    ++minDigits;
                    ++i;
                }
                if (exponent_ < 0)
                    out += u'-';
                else if (alwaysSign)
                    out += u'+';
                // The count of '0's after the sign sets the smallest exponent width, capped at 4.
                out += QString::number(std::abs(exponent_)).rightJustified(std::min(minDigits, 4), u'0');
                continue;
            } else {
                out += c;
            }
            ++i;
        }
        flushIntDigits(out);
        return out;
    }

private:
    // Integer placeholder k of n takes the digit at its place from the right;
    // the first one also takes every digit beyond the placeholders.
    void writeIntDigits(QString& out, int placeholder)
    {
        const int places = l_.decimalIndex;
        const int n = int(intDigits_.size());
        // pos counts places from the right, 0 for units. For "#,##0" and 1234567 (n 7),
        // placeholder 0 has pos 3 and writes places 6 down to 3, "1,234,", and the other three
        // write "567".
        const int pos = places - 1 - placeholder;
        const int from = placeholder == 0 ? n - 1 : pos;
        for (int j = from; j >= pos; --j) {
            // Places beyond the digits are skipped, so a '#' with no digit prints nothing.
            if (j >= n)
                continue;
            out += intDigits_.at(n - 1 - j);
            // A separator follows each digit whose place is a positive multiple of three.
            if (l_.thousands && j > 0 && j % 3 == 0)
                out += fs_.thousandSeparator;
        }
        intWritten_ = true;
    }

    // A format without integer placeholders still shows the integer digits.
    void flushIntDigits(QString& out)
    {
        // Acts once: every call sets intWritten_, and a section with integer placeholders has
        // already written its digits through them.
        if (!intWritten_ && l_.decimalIndex == 0) {
            const int n = int(intDigits_.size());
            for (int j = n - 1; j >= 0; --j) {
                out += intDigits_.at(n - 1 - j);
                if (l_.thousands && j > 0 && j % 3 == 0)
                    out += fs_.thousandSeparator;
            }
        }
        intWritten_ = true;
    }

    const QString& s_;
    const SectionLayout& l_;
    const FormatSettings& fs_;
    QString intDigits_;
    QString fracDigits_;
    int exponent_ = 0;
    bool intWritten_ = false;
};

// Formats with one section, at most maxPrecision significant digits; empty
// with `roundedToZero` set when a non-zero value rounds to zero under this
// section, or with `tooLarge` when it has more integer digits than that.
QString formatSection(const QString& section, const Digits& x, int maxPrecision, bool minus, const FormatSettings& fs,
                      bool* roundedToZero, bool* tooLarge)
{
    const SectionLayout l = scanSection(section);
    // A scientific section keeps one significant digit per placeholder, between 1 and
    // maxPrecision; a fixed one rounds to its fraction placeholders within maxPrecision digits.
    const Decimal d = l.scientific ? roundDigits(x, std::clamp(l.digitCount, 1, maxPrecision), NoDecimalLimit)
                                   : roundDigits(x, maxPrecision, l.digitCount - l.decimalIndex);
    // 1e20 under "0" has exponent 21, past 18, so FormatFloat falls back to the general form.
    if (!l.scientific && d.exponent > maxPrecision) {
        *tooLarge = true;
        return {};
    }
    // 0.004 under "0.00" is a non-zero value that rounds to zero.
    if (d.isZero() && !x.all.empty()) {
        *roundedToZero = true;
        return {};
    }
    return SectionWriter(section, l, d, fs).write(minus);
}

// A format of up to three sections (positive;negative;zero); none when the
// value is too large for it.
std::optional<QString> formatDigits(const QString& format, const Digits& x, int maxPrecision, const FormatSettings& fs)
{
    // splitSections always returns at least one section, so section 0 exists.
    const QStringList sections = splitSections(format);
    auto hasSection = [&](int i) { return sections.size() > i && !sections.at(i).isEmpty(); };
    int chosen = 0;
    // The minus sign comes only with section 0, so under "0.00;(0.00)" -1.5 gives "(1.50)". The
    // zero section is chosen only for zero, which binaryDigits and decimalDigits never mark
    // negative.
    if (x.negative && hasSection(1))
        chosen = 1;
    else if (x.all.empty() && hasSection(2))
        chosen = 2;
    bool roundedToZero = false;
    bool tooLarge = false;
    QString result =
        formatSection(sections.at(chosen), x, maxPrecision, x.negative && chosen == 0, fs, &roundedToZero, &tooLarge);
    if (tooLarge)
        return std::nullopt;
    // -0.001 under "0.00;(0.00);nil" picks section 1, rounds to zero and is formatted again as
    // "nil".
    if (roundedToZero) {
        // A value shown as zero takes the zero section and never a minus sign.
        const QString& zeroSection = hasSection(2) ? sections.at(2) : sections.at(0);
        // Zero digits neither round away nor carry an exponent past maxPrecision, so the flags
        // stay false.
        result = formatSection(zeroSection, Digits{}, maxPrecision, false, fs, &roundedToZero, &tooLarge);
    }
    return result;
}

} // namespace

QString FloatToStr(double value, const FormatSettings& fs)
{
    // Fifteen significant digits, so 0.1 + 0.2 prints "0.3".
    return formatGeneral(value, GeneralPrecision, fs);
}

QString FormatFloat(const QString& format, double value, const FormatSettings& fs)
{
    // An empty format, NaN and infinities take the general form.
    if (format.isEmpty() || !std::isfinite(value))
        return formatGeneral(value, GeneralPrecision, fs);
    if (const std::optional<QString> text = formatDigits(format, binaryDigits(value), MaxPrecision, fs))
        return *text;
    // Reached when the value has more integer digits than MaxPrecision.
    return formatGeneral(value, GeneralPrecision, fs);
}

// The text's digits are exact, so "1.005" under "0.00" gives "1.01", while FormatFloat gives
// "1.00" for 1.005, whose binary value is below the tie.
QString FormatDecimal(const QString& format, QStringView canonical, const FormatSettings& fs)
{
    // Every digit is exact: no limit of significant digits.
    return *formatDigits(format, decimalDigits(canonical), NoDecimalLimit, fs);
}

QString IntToStr(qint64 value)
{
    return QString::number(value);
}

bool TryStrToFloat(const QString& text, double& value, const FormatSettings& fs)
{
    const QString t = text.trimmed();
    std::string s;
    qsizetype i = 0;
    // Appends the ASCII digits at i to s and returns how many there were.
    auto digitsHere = [&] {
        const qsizetype start = i;
        while (i < t.size() && t.at(i).unicode() >= '0' && t.at(i).unicode() <= '9')
            s += char(t.at(i++).unicode());
        return i - start;
    };
    // A '+' is dropped, since from_chars rejects a leading '+'.
    if (i < t.size() && (t.at(i) == u'+' || t.at(i) == u'-')) {
        if (t.at(i) == u'-')
            s += '-';
        ++i;
    }
    qsizetype mantissaDigits = digitsHere();
    // The separator from the settings becomes the '.' that from_chars reads.
    if (i < t.size() && t.at(i) == fs.decimalSeparator) {
        s += '.';
        ++i;
        mantissaDigits += digitsHere();
    }
    // At least one digit on either side of the separator: "5." and ".5" pass, "." fails.
    if (mantissaDigits == 0)
        return false;
    if (i < t.size() && (t.at(i) == u'e' || t.at(i) == u'E')) {
        s += 'e';
        ++i;
        // The exponent's sign is kept, since from_chars accepts it there.
        if (i < t.size() && (t.at(i) == u'+' || t.at(i) == u'-'))
            s += char(t.at(i++).unicode());
        if (digitsHere() == 0)
            return false;
    }
    // Anything left over, such as a second separator or trailing text, fails.
    if (i != t.size())
        return false;
    double result = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), result);
    // A result out of range, such as "1e400", sets ec and fails, leaving value unchanged.
    if (ec != std::errc() || ptr != s.data() + s.size())
        return false;
    value = result;
    return true;
}

double StrToFloat(const QString& text, const FormatSettings& fs)
{
    double value = 0;
    if (!TryStrToFloat(text, value, fs))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

// Decimal or hexadecimal ("$1F", "0x1F"); leading blanks are skipped, nothing
// may follow the number.
bool TryStrToInt(const QString& text, qint64& value)
{
    qsizetype i = 0;
    // Only spaces are skipped, not tabs, and none may follow the number.
    while (i < text.size() && text.at(i) == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        negative = text.at(i++) == u'-';
    int base = 10;
    if (i < text.size() && text.at(i) == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text.at(i) == u'0' && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X')) {
        base = 16;
        i += 2;
    }
    // The rest as bytes; a character beyond ASCII is no digit.
    const QStringView rest = QStringView(text).sliced(i);
    char shortDigits[32];
    std::string longDigits;
    char* digits = shortDigits;
    // Text longer than 32 characters goes to a heap buffer.
    if (rest.size() > qsizetype(sizeof shortDigits)) {
        longDigits.resize(size_t(rest.size()));
        digits = longDigits.data();
    }
    for (qsizetype k = 0; k < rest.size(); ++k) {
        // A wider unit narrowed to a byte could read as a digit, so it fails instead.
        if (rest[k].unicode() > 0x7F)
            return false;
        digits[k] = char(rest[k].unicode());
    }
    const char* const end = digits + rest.size();
    // An empty number, as in "$" or "0x", and a second sign, as in "--5", fail here.
    if (digits == end || digits[0] == '+' || digits[0] == '-')
        return false;
    quint64 magnitude = 0;
    const auto [ptr, ec] = std::from_chars(digits, end, magnitude, base);
    // A magnitude past 64 bits sets ec; trailing characters leave ptr short of end.
    if (ec != std::errc() || ptr != end)
        return false;
    if (base == 16 && !negative) {
        value = qint64(magnitude); // $FFFFFFFFFFFFFFFF is -1 as in the classic run-time
        return true;
    }
    // The negative limit is one larger: "-9223372036854775808" has magnitude 2^63, 0 - 2^63 wraps
    // to 2^63, and the cast turns it into LLONG_MIN. Negative hex also takes this path, so "-$10"
    // gives -16.
    const quint64 limit = negative ? quint64(LLONG_MAX) + 1 : quint64(LLONG_MAX);
    if (magnitude > limit)
        return false;
    value = negative ? qint64(0 - magnitude) : qint64(magnitude);
    return true;
}

qint64 StrToInt(const QString& text)
{
    qint64 value = 0;
    if (!TryStrToInt(text, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

qint64 StrToIntDef(const QString& text, qint64 def)
{
    qint64 value = 0;
    return TryStrToInt(text, value) ? value : def;
}

// Exact: to_chars rounds the binary value's decimal expansion, ties to even,
// and writes a point whatever the process locale says.
double RoundHalfEven(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    if (decimals < 0) {
        // Negative decimals round to tens, hundreds and so on: 250 with -2 divides to 2.5, which
        // nearbyint takes to 2 in the default rounding mode, giving 200.
        const double factor = std::pow(10.0, -decimals);
        return std::nearbyint(value / factor) * factor;
    }
    char buf[400];
    // At most 40 decimals are written: 0.125 to 2 decimals is an exact tie and gives "0.12", while
    // 1.005, below its tie, gives "1.00". 400 bytes hold the 309 integer digits of the largest
    // double plus 40 decimals.
    const auto written = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, std::min(decimals, 40));
    double result = 0;
    const auto read = std::from_chars(buf, written.ptr, result);
    // The text read back must be the whole text written.
    if (written.ec != std::errc() || read.ec != std::errc() || read.ptr != written.ptr)
        throw EConvertError(QStringLiteral("Cannot round %1").arg(value));
    return result;
}

} // namespace vornal
