/*
 * Checks number formatting and parsing: FormatFloat pictures with placeholders, grouping,
 * literals, exponents and sections, and FormatDecimal rounding on exact decimal digits. It also
 * covers FloatToStr's 15-digit general form, the strict StrToFloat and StrToInt parsers,
 * RoundHalfEven, and the DecimalText helpers that bring text or doubles to one canonical decimal
 * spelling.
 */
#include "Exception.h"
#include "DecimalText.h"
#include "Format.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vornal;

namespace {

// Only the decimal and thousand separators are swapped; every other setting stays at its default.
FormatSettings commaDecimal()
{
    FormatSettings fs;
    fs.decimalSeparator = u',';
    fs.thousandSeparator = u'.';
    return fs;
}

// One FormatFloat case: a picture, the double to format, and the exact text expected.
struct FloatCase {
    const char* format;
    double value;
    const char* expected;
};

} // namespace

TEST(FormatFloat, ClassicPictures)
{
    // In these pictures "0" always prints a digit, "#" prints one only when needed, and one ","
    // anywhere turns on grouping by thousands. Rounding is half away from zero on the double, so
    // 0.5 gives 1 and -2.5 gives -3; 1.005 still gives 1.00 because its binary value lies below
    // the tie. "E+" always prints the exponent's sign, while "E-" prints only a minus. When "0"
    // alone cannot hold 1e20, the output falls back to the general form.
    const FloatCase cases[] = {
        {"0.00", 1234.567, "1234.57"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0.00", -1234.5, "-1,234.50"},
        {"#,##0", 5, "5"},
        {"0,000", 5, "0,005"},
        {"#.##", 0.5, ".5"},
        {"#.##", 0, ""},
        {"0.##", 1, "1"},
        {"0.##", 1.5, "1.5"},
        {"00.##", 1.5, "01.5"},
        {"000", 7, "007"},
        {"0", 0.5, "1"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0.00", 0.125, "0.13"},
        {"0.00", 1.005, "1.00"}, // 1.005 is 1.00499... in binary
        {"0-00", 12345, "123-45"},
        {".00", 12.5, "12.50"},
        {"0.0%", 12.34, "12.3%"},
        {"'$'#,##0.00", -5, "-$5.00"},
        {"\"abc\" 0", 5, "abc 5"},
        {"0 'a;b'", 5, "5 a;b"},
        {"0.00E+00", 1234.5, "1.23E+03"},
        {"0.###E-0", 0.000123, "1.23E-4"},
        {"0.###E-0", 123000, "1.23E5"},
        {"0.0e+0", -12345, "-1.2e+4"},
        {"0.00E+00", 0, "0.00E+00"},
        {"0", 1e20, "1E20"},
        {"", 1.5, "1.5"},
        {"0.0000000000", 0.1, "0.1000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.expected))
            << c.format << " with " << c.value;
}

TEST(FormatFloat, Sections)
{
    // The sections are positive;negative;zero, and the zero section is chosen after rounding, so
    // 0.4 and -0.4 both show "Zero". An empty negative section reuses the first section with a
    // minus sign in front.
    const FloatCase cases[] = {
        {"#,##0;(#,##0);Zero", 1234, "1,234"},
        {"#,##0;(#,##0);Zero", -1234, "(1,234)"},
        {"#,##0;(#,##0);Zero", 0, "Zero"},
        {"#,##0;(#,##0);Zero", 0.4, "Zero"},   // rounds to zero
        {"#,##0;(#,##0);Zero", -0.4, "Zero"},
        {"0.0;;Nil", -1.25, "-1.3"},           // empty negative section: first one with a minus
        {"0.0", -0.04, "0.0"},                 // a value shown as zero has no minus sign
        {"0;-0", -0.4, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.expected))
            << c.format << " with " << c.value;
}

TEST(FormatFloat, UsesTheSettingsSeparators)
{
    const FormatSettings fs = commaDecimal();
    // "," and "." in the picture keep their roles as grouping and decimal point; only the printed
    // characters come from the settings.
    EXPECT_EQ(FormatFloat("#,##0.00", 1234567.5, fs), "1.234.567,50");
    EXPECT_EQ(FormatFloat("0.0E+0", 1500, fs), "1,5E+3");
    EXPECT_EQ(FloatToStr(-1.5, fs), "-1,5");
}

// An exact decimal is rounded from its own digits, half away from zero, and
// keeps every integer digit; the same format as FormatFloat otherwise.
TEST(FormatDecimal, RoundsTheDigitsThemselves)
{
    // Unlike FormatFloat, "1.005" rounds to 1.01 here, because the decimal digits are exact. Ties
    // go away from zero ("2.665" gives 2.67, not the even 2.66). A carry can add a digit, so 28
    // nines give 10,000,…,000.00, and digits beyond the range of a double are all kept.
    const struct {
        const char* format;
        const char* decimal;
        const char* expected;
    } cases[] = {
        {"#,##0.00", "12345678901234567.89", "12,345,678,901,234,567.89"},
        {"#,##0.00", "2.675", "2.68"},
        {"#,##0.00", "1.005", "1.01"},
        {"#,##0.00", "-1.005", "-1.01"},
        {"#,##0.00", "2.665", "2.67"},
        {"#,##0.00", "9999999999999999999999999999.9999999999", "10,000,000,000,000,000,000,000,000,000.00"},
        {"#,##0.00", "-9999999999999999999999999999.9999999999", "-10,000,000,000,000,000,000,000,000,000.00"},
        {"#,##0.00", "0.004", "0.00"},
        {"#,##0.00", "-0.004", "0.00"}, // shown as zero: no minus sign
        {"#,##0.00", "0", "0.00"},
        {"0.####", "0.00005", "0.0001"},
        {"0", "99.5", "100"},
        {"#,##0", "18446744073709551615", "18,446,744,073,709,551,615"},
        {"0.00E+00", "12345678901234567.89", "1.23E+16"},
        {"#,##0;(#,##0);Zero", "-1234.5", "(1,235)"},
        {"#,##0;(#,##0);Zero", "0.4", "Zero"},
        {"\"Total \"#,##0.0", "1234.25", "Total 1,234.3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDecimal(QString::fromUtf8(c.format), QString::fromUtf8(c.decimal)), QString::fromUtf8(c.expected))
            << c.format << " with " << c.decimal;
    // The overload taking UTF-16 text and explicit settings rounds 1234567.125 up to ,13 and
    // groups with dots.
    EXPECT_EQ(FormatDecimal("#,##0.00", u"1234567.125", commaDecimal()), "1.234.567,13");
}

TEST(FloatToStr, FifteenSignificantDigitsInGeneralForm)
{
    // FloatToStr rounds to 15 significant digits, so 0.1 + 0.2 prints as 0.3. 1e15, with 16
    // digits, switches to the exponent form, while the 15-digit 123456789012345 stays plain.
    // Negative zero prints as "0", and NaN and -infinity print as NAN and -INF.
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {0, "0"},
        {1.5, "1.5"},
        {-1.5, "-1.5"},
        {100, "100"},
        {1e20, "1E20"},
        {1e-5, "1E-5"},
        {1.5e-7, "1.5E-7"},
        {0.0001, "0.0001"},
        {1e15, "1E15"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346E15"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {0.1 + 0.2, "0.3"},
        {-0.0, "0"},
        {std::nan(""), "NAN"},
        {-HUGE_VAL, "-INF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStr(c.value), QString::fromUtf8(c.expected)) << c.value;
}

TEST(StrToFloat, AcceptsTheSettingsDecimalSeparatorOnly)
{
    EXPECT_DOUBLE_EQ(StrToFloat("1.5"), 1.5);
    // Whitespace around the number and a leading or trailing decimal point are accepted.
    EXPECT_DOUBLE_EQ(StrToFloat(" -2.5e3 "), -2500);
    EXPECT_DOUBLE_EQ(StrToFloat(".5"), 0.5);
    EXPECT_DOUBLE_EQ(StrToFloat("5."), 5);
    EXPECT_DOUBLE_EQ(StrToFloat("+1E-2"), 0.01);
    EXPECT_DOUBLE_EQ(StrToFloat("1,5", commaDecimal()), 1.5);
    double v = 0;
    // With the default settings "1,5" is refused, since "," is not the decimal separator. A group
    // space is refused too, and "1e999" fails because it overflows a double.
    for (const char* bad : {"", ".", "abc", "1e", "1.5x", "1,5", "1 000", "--1", "1e999"})
        EXPECT_FALSE(TryStrToFloat(QString::fromUtf8(bad), v)) << bad;
    // With comma settings the point no longer counts as the decimal separator.
    EXPECT_FALSE(TryStrToFloat("1.5", v, commaDecimal()));
    try {
        StrToFloat("abc");
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), "'abc' is not a valid floating point value");
    }
}

TEST(StrToInt, DecimalAndHexadecimal)
{
    EXPECT_EQ(StrToInt("123"), 123);
    EXPECT_EQ(StrToInt("-42"), -42);
    EXPECT_EQ(StrToInt(" 7"), 7);
    // A "$" or "0x" prefix selects hexadecimal.
    EXPECT_EQ(StrToInt("$FF"), 255);
    EXPECT_EQ(StrToInt("0x1f"), 31);
    // The most negative qint64 is accepted, while 9223372036854775808, one above the maximum, is
    // refused as an overflow.
    EXPECT_EQ(StrToInt("-9223372036854775808"), std::numeric_limits<qint64>::min());
    qint64 v = 0;
    // Forty leading zeros do not overflow, because only the value counts.
    EXPECT_EQ(StrToInt(QString(40, u'0') + "17"), 17) << "a long text of digits";
    // Leading space is skipped but trailing space is not. Digits outside ASCII and letters after
    // the digits make the whole text invalid.
    for (const char* bad : {"", "7 ", "12a", "$", "1.0", "9223372036854775808", "- 1", "$G", "１２", "12é"})
        EXPECT_FALSE(TryStrToInt(QString::fromUtf8(bad), v)) << bad;
    // StrToIntDef returns the given default instead of throwing.
    EXPECT_EQ(StrToIntDef("x", -1), -1);
    try {
        StrToInt("12a");
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), "'12a' is not a valid integer value");
    }
}

TEST(RoundHalfEven, TiesGoToTheEvenNeighbour)
{
    const struct {
        double value;
        int decimals;
        double expected;
    } cases[] = {
        {2.5, 0, 2}, {3.5, 0, 4}, {-2.5, 0, -2}, {2.51, 0, 3}, {0.125, 2, 0.12},
        {0.375, 2, 0.38}, {2.675, 2, 2.67}, // 2.675 is below the tie in binary
        {1234.5, -1, 1230}, {1250, -2, 1200}, {12.3456, 2, 12.35}, {-0.0625, 3, -0.062},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(RoundHalfEven(c.value, c.decimals), c.expected) << c.value << " at " << c.decimals;
}

namespace {

TEST(DecimalText, CanonicalFormKeepsEveryDigit)
{
    // The canonical form drops a "+" sign, leading zeros, trailing fraction zeros and surrounding
    // whitespace. It always writes "." as the separator, turns "-0.000" into "0", and adds a 0
    // before a bare fraction. Exponents, group spaces, a second separator, a doubled sign and the
    // wrong separator all reject the text.
    const struct {
        const char* text;
        QChar separator;
        const char* canonical; // null: not a decimal
    } cases[] = {
        {"12345678901234567.89", u'.', "12345678901234567.89"},
        {" -0012,500 ", u',', "-12.5"},
        {"+7", u'.', "7"},
        {"-0.000", u'.', "0"},
        {".5", u'.', "0.5"},
        {"5.", u'.', "5"},
        {"1.5", u',', nullptr},
        {"1e5", u'.', nullptr},
        {"-", u'.', nullptr},
        {"", u'.', nullptr},
        {"1.2.3", u'.', nullptr},
        {"\t00\xa0", u'.', "0"},
        {"-.5", u'.', "-0.5"},
        {"0012.3400", u'.', "12.34"},
        {"1 000", u'.', nullptr},
        {"+-1", u'.', nullptr},
        {"1\xb2", u'.', nullptr},
    };
    for (const auto& c : cases) {
        QString canonical;
        EXPECT_EQ(TryCanonicalDecimal(QString::fromLatin1(c.text), c.separator, canonical), c.canonical != nullptr)
            << c.text;
        if (c.canonical) {
            EXPECT_EQ(canonical, c.canonical) << c.text;
        }
        // The same text in Latin-1 bytes, as the drivers hand it over.
        const std::string_view text(c.text);
        // The buffer has two characters of slack beyond the input, because the canonical form can
        // grow by the 0 added before a bare fraction, as with ".5" to "0.5". The '*' fill shows up
        // any byte written past the returned length.
        std::string out(text.size() + 2, '*');
        // CanonicalDecimalInto works on bytes with a one-byte separator and returns a negative
        // length for text that is not a decimal.
        const qsizetype length = CanonicalDecimalInto(text, char(c.separator.unicode()), out.data());
        EXPECT_EQ(length >= 0 ? out.substr(0, size_t(length)) : "not a decimal",
                  c.canonical ? c.canonical : "not a decimal")
            << c.text;
    }
    // A separator outside Latin-1, and characters outside it.
    QString canonical;
    // The QString form accepts a separator outside Latin-1 and still writes "." in the result.
    EXPECT_TRUE(TryCanonicalDecimal(u"-3\u066B50", QChar(0x066B), canonical));
    EXPECT_EQ(canonical, "-3.5");
    EXPECT_FALSE(TryCanonicalDecimal(u"3\u0001" "5", QChar(0x066B), canonical));
    // A digit outside ASCII is not a decimal digit.
    EXPECT_FALSE(TryCanonicalDecimal(u"3\u0663", u'.', canonical));
    // The fewest digits that read back as the double, also where it is no integer's exact value (1e28).
    const std::pair<double, const char*> doubles[] = {
        {0.1, "0.1"}, {-2.5, "-2.5"}, {1e20, "100000000000000000000"}, {0, "0"}, {1.0 / 3, "0.3333333333333333"},
        {1e28, "10000000000000000000000000000"}, {-1.005, "-1.005"}, {1.5e-7, "0.00000015"}, {123.25, "123.25"}};
    for (const auto& [value, text] : doubles)
        EXPECT_EQ(CanonicalDecimal(value).toStdString(), text) << value;
    double value = 0;
    // TryDecimalToDouble reads only canonical-style text with "." and no extra characters; it has
    // both a UTF-16 and a byte overload.
    EXPECT_TRUE(TryDecimalToDouble(u"-12.25", value));
    EXPECT_EQ(value, -12.25);
    EXPECT_FALSE(TryDecimalToDouble(u"12,25", value));
    EXPECT_FALSE(TryDecimalToDouble(u"", value));
    EXPECT_FALSE(TryDecimalToDouble(u"1.5\u00e9", value));
    EXPECT_TRUE(TryDecimalToDouble(std::string_view("0.1"), value));
    EXPECT_EQ(value, 0.1);
    EXPECT_FALSE(TryDecimalToDouble(std::string_view("0.1x"), value));
}

} // namespace
