/*
 * Converts decimal texts to their canonical form, and converts between that form and doubles.
 * CanonicalDecimalInto does all the parsing and normalising. The QString entry narrows its text to
 * Latin-1 bytes first. CanonicalDecimal writes a double as plain positional digits and runs them
 * through the same normaliser. Texts up to kShortText characters are converted in stack buffers
 * and longer ones on the heap.
 */
#include "DecimalText.h"

#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace vornal {

namespace {

// Blanks as QChar::isSpace takes them, in Latin-1.
bool IsBlank(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x85 || c == 0xA0;
}

bool AllDigits(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Texts up to this length are converted on the stack.
constexpr qsizetype kShortText = 64;

} // namespace

qsizetype CanonicalDecimalInto(std::string_view text, char decimalSeparator, char* out)
{
    // Only the ends are trimmed, so " -1.5 " reads but "- 1.5" fails, its blank landing in whole.
    while (!text.empty() && IsBlank(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const size_t separator = text.find(decimalSeparator);
    std::string_view whole = text.substr(0, separator);
    std::string_view fraction = separator == text.npos ? std::string_view() : text.substr(separator + 1);
    // Digits on one side suffice: "5." and ".5" pass, while "", "-" and "." fail.
    if (!AllDigits(whole) || !AllDigits(fraction) || (whole.empty() && fraction.empty()))
        return -1;
    // One zero is kept, so "000" stays "0".
    while (whole.size() > 1 && whole.front() == '0')
        whole.remove_prefix(1);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.remove_suffix(1);
    char* p = out;
    // A value that is zero after trimming drops its sign: "-0.00" gives "0", while " -007.250 "
    // gives "-7.25".
    if (negative && !(fraction.empty() && (whole.empty() || whole == "0")))
        *p++ = '-';
    // A text with no integer digits gets a "0" in front: ".5" gives "0.5".
    if (whole.empty())
        *p++ = '0';
    p = std::copy(whole.begin(), whole.end(), p);
    if (!fraction.empty()) {
        *p++ = '.';
        p = std::copy(fraction.begin(), fraction.end(), p);
    }
    return p - out;
}

bool TryCanonicalDecimal(QStringView text, QChar decimalSeparator, QString& canonical)
{
    // trimmed removes the blanks IsBlank would, and any other Unicode spaces, before narrowing.
    text = text.trimmed();
    // A separator outside Latin-1 stands in as \x01, which no decimal holds.
    constexpr char kStandIn = '\x01';
    const char separator = decimalSeparator.unicode() < 0x100 ? char(decimalSeparator.unicode()) : kStandIn;
    QVarLengthArray<char, kShortText> latin1(text.size());
    // Each character equal to the separator becomes the byte passed as separator; a literal \x01
    // is rejected so it cannot pose as a separator outside Latin-1.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == decimalSeparator.unicode())
            latin1[i] = separator;
        else if (c < 0x100 && char(c) != kStandIn)
            latin1[i] = char(c);
        else
            return false;
    }
    // Two bytes beyond the text's length, the room CanonicalDecimalInto requires.
    QVarLengthArray<char, kShortText + 2> out(text.size() + 2);
    const qsizetype length = CanonicalDecimalInto({latin1.data(), size_t(latin1.size())}, separator, out.data());
    if (length < 0)
        return false;
    canonical = QString::fromLatin1(out.data(), length);
    return true;
}

QString CanonicalDecimal(double value)
{
    if (!std::isfinite(value))
        return QString();
    // The fewest digits in scientific form ("-1.005e+00"), the point then
    // moved by the exponent: the fixed form writes every integer digit of a
    // large double (1e28 as 9999999999999999583119736832).
    char buffer[32];
    // The shortest digits that read back as value: 123.45 gives "1.2345e+02".
    const char* end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    const std::string_view text(buffer, size_t(end - buffer));
    const size_t e = text.find('e');
    // from_chars takes no leading '+', so it is skipped; a '-' is read with the exponent.
    const char* exponentStart = buffer + e + 1 + (text[e + 1] == '+' ? 1 : 0);
    int exponent = 0;
    std::from_chars(exponentStart, end, exponent);
    std::string digits;
    for (const char c : text.substr(0, e))
        if (c >= '0' && c <= '9')
            digits += c;
    // point is the count of digits before the decimal point: "12345" with exponent 2 gives point 3
    // and "123.45", 0.001 has exponent -3, point -2 and gives "0.001", and 1e28 pads "1" with 28
    // zeros.
    const int point = exponent + 1;
    std::string fixed = text.front() == '-' ? "-" : "";
    if (point <= 0)
        fixed += "0." + std::string(size_t(-point), '0') + digits;
    else if (size_t(point) >= digits.size())
        fixed += digits + std::string(size_t(point) - digits.size(), '0');
    else
        fixed += digits.substr(0, size_t(point)) + '.' + digits.substr(size_t(point));
    // -0.0 arrives as "-0" and the normaliser drops the sign, giving "0".
    std::string canonical(fixed.size() + 2, '\0');
    return QString::fromLatin1(canonical.data(), CanonicalDecimalInto(fixed, '.', canonical.data()));
}

double WidenFloat(float value)
{
    // NaN and infinities are returned unchanged.
    if (!std::isfinite(value))
        return double(value);
    char buffer[64];
    // The shortest digits for the float: 0.1f writes "0.1", which from_chars reads as the double
    // nearest to 0.1.
    const char* end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    double result = 0;
    std::from_chars(buffer, end, result);
    return result;
}

bool TryDecimalToDouble(std::string_view canonical, double& value)
{
    const char* end = canonical.data() + canonical.size();
    // chars_format::fixed stops at an exponent, so "1e5" leaves text unread and fails; a result
    // out of double's range sets ec and fails as well.
    const auto result = std::from_chars(canonical.data(), end, value, std::chars_format::fixed);
    return result.ec == std::errc() && result.ptr == end && !canonical.empty();
}

bool TryDecimalToDouble(QStringView canonical, double& value)
{
    QVarLengthArray<char, kShortText> latin1(canonical.size());
    for (qsizetype i = 0; i < canonical.size(); ++i) {
        const char16_t c = canonical[i].unicode();
        // Narrowing a wider unit would drop its high byte and could turn it into a digit, so it
        // fails at once.
        if (c >= 0x80)
            return false;
        latin1[i] = char(c);
    }
    return TryDecimalToDouble(std::string_view(latin1.data(), size_t(latin1.size())), value);
}

} // namespace vornal
