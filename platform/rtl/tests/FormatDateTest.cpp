/*
 * Checks FormatDateTime's tokens and the date and time parsers against FormatSettings. The default
 * settings give month/day/year with slashes, while german() swaps the order and the separators.
 * Each parser accepts only texts that fit the settings' order, separators and ranges; any other
 * text makes the plain forms raise EConvertError, with the text quoted in the message.
 */
#include "Exception.h"
#include "Format.h"

#include <gtest/gtest.h>

using namespace vornal;

namespace {

// Sample is 2024-03-05 14:07:09.045, so every token in the tests below has a distinct value to
// show.
const TDateTime Sample = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45); // a Tuesday

// Only the separators and the short date format change here; every other field keeps the
// FormatSettings default.
FormatSettings german()
{
    FormatSettings fs;
    fs.decimalSeparator = u',';
    fs.thousandSeparator = u'.';
    fs.dateSeparator = u'.';
    fs.shortDateFormat = QStringLiteral("dd.mm.yyyy");
    return fs;
}

} // namespace

TEST(FormatDateTime, Tokens)
{
    // In these cases "m" right after "h" means minutes, and quoted text is copied as written. An
    // empty format falls back to the same output as "c".
    const struct {
        const char* format;
        const char* expected;
    } cases[] = {
        {"yyyy-mm-dd hh:nn:ss", "2024-03-05 14:07:09"},
        {"d/m/yy", "5/3/24"},
        {"dddd, mmmm d, yyyy", "Tuesday, March 5, 2024"},
        {"ddd dd mmm", "Tue 05 Mar"},
        {"h:m", "14:7"},          // m after h is minutes
        {"hh:mm dd/mm", "14:07 05/03"},
        {"h:nn am/pm", "2:07 pm"},
        {"h:nn AM/PM", "2:07 PM"},
        {"h:nn a/p", "2:07 p"},
        {"h:nn ampm", "2:07 PM"},
        {"s.zzz", "9.045"},
        {"z", "45"},
        {"c", "03/05/2024 14:07:09"},
        {"ddddd", "03/05/2024"},
        {"t", "14:07"},
        {"tt", "14:07:09"},
        {"yyyy \"year\" 'm'", "2024 year m"},
        {"dd.mm.yyyy", "05.03.2024"},
        {"", "03/05/2024 14:07:09"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.format), Sample), QString::fromUtf8(c.expected)) << c.format;
}

TEST(FormatDateTime, EdgeValues)
{
    const TDateTime midnight = EncodeDate(2024, 3, 5);
    EXPECT_EQ(DateTimeToStr(midnight), "03/05/2024");
    // On a 12-hour clock midnight shows as 12 with the am marker, not as 0.
    EXPECT_EQ(FormatDateTime("h am/pm", midnight), "12 am");
    // A negative value formats by the same split as DecodeDate and DecodeTime: day -1 at 06:00.
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", -1.25), "1899-12-29 06:00");
    // yyyy pads a small year to four digits.
    EXPECT_EQ(FormatDateTime("yyyy", EncodeDate(5, 1, 1)), "0005");
    EXPECT_EQ(DateToStr(Sample, german()), "05.03.2024");
    // A "/" in the format prints the settings' dateSeparator, so german() turns it into a dot.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", Sample, german()), "05.03.2024");
}

TEST(StrToDate, FollowsTheSettingsOrderAndSeparator)
{
    const TDateTime day = EncodeDate(2024, 3, 5);
    EXPECT_EQ(StrToDate("03/05/2024"), day);
    // Spaces around the text and around each separator are skipped.
    EXPECT_EQ(StrToDate(" 3 / 5 / 2024 "), day);
    EXPECT_EQ(StrToDate("05.03.2024", german()), day);
    // The invariant settings read the year-month-day order with dashes.
    EXPECT_EQ(StrToDate("2024-03-05", FormatSettings::invariant()), day);
    // With the year left out, the parser takes the current year.
    EXPECT_EQ(StrToDate("5.3", german()), EncodeDate(QDate::currentDate().year(), 3, 5));
    TDateTime v;
    // "05.03.2024" fails here because the default separator is "/", and a trailing time is refused
    // by StrToDate.
    for (const char* bad : {"", "abc", "13/05/2024", "02/30/2024", "05.03.2024", "03/05/2024x", "03/05/2024 10:00"})
        EXPECT_FALSE(TryStrToDate(QString::fromUtf8(bad), v)) << bad;
    try {
        StrToDate("31.02.2024", german());
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        // The message quotes the rejected text exactly as it was given.
        EXPECT_EQ(e.message(), "'31.02.2024' is not a valid date");
    }
}

TEST(StrToDate, TwoDigitYearsUseTheCenturyWindow)
{
    FormatSettings fs = german();
    // With the default century window, 24 becomes 2024 and 90 becomes 1990.
    EXPECT_EQ(StrToDate("05.03.24", fs), EncodeDate(2024, 3, 5));
    EXPECT_EQ(StrToDate("05.03.90", fs), EncodeDate(1990, 3, 5));
    fs.twoDigitYearCenturyWindow = 0;
    // With the window set to 0, every two-digit year is placed in 2000 to 2099, so 90 becomes
    // 2090.
    EXPECT_EQ(StrToDate("05.03.90", fs), EncodeDate(2090, 3, 5));
    EXPECT_EQ(StrToDate("05.03.0090", fs), EncodeDate(90, 3, 5)); // four digits are taken as written
}

TEST(StrToDate, DateTextsRoundTripThroughExplicitSettings)
{
    const FormatSettings fs = german();
    // The round trip includes the epoch itself and a date before it, whose day number is negative.
    for (TDateTime d : {EncodeDate(1899, 12, 30), EncodeDate(2000, 2, 29), EncodeDate(2024, 12, 31), EncodeDate(1850, 1, 1)})
        EXPECT_EQ(StrToDate(DateToStr(d, fs), fs), d);
    const TDateTime stamp = EncodeDate(2024, 3, 5) + EncodeTime(7, 8, 9, 0);
    EXPECT_EQ(StrToDateTime(DateTimeToStr(stamp, fs), fs), stamp);
    // A date before the epoch that carries a time must also read back to the same value that
    // ComposeDateTime built.
    const TDateTime before = ComposeDateTime(EncodeDate(1850, 6, 1), EncodeTime(18, 30, 0, 0));
    EXPECT_EQ(StrToDateTime(DateTimeToStr(before, fs), fs), before);
}

TEST(StrToTime, ClockForms)
{
    EXPECT_DOUBLE_EQ(StrToTime("14:07:09"), EncodeTime(14, 7, 9, 0));
    EXPECT_DOUBLE_EQ(StrToTime("14:07"), EncodeTime(14, 7, 0, 0));
    // A bare hour is accepted, and the missing minutes and seconds count as zero.
    EXPECT_DOUBLE_EQ(StrToTime("14"), EncodeTime(14, 0, 0, 0));
    EXPECT_DOUBLE_EQ(StrToTime("2:07 pm"), EncodeTime(14, 7, 0, 0));
    // The am or pm marker may stand before the clock as well as after it.
    EXPECT_DOUBLE_EQ(StrToTime("PM 2:07"), EncodeTime(14, 7, 0, 0));
    // 12 AM maps to midnight and 12 PM maps to noon.
    EXPECT_DOUBLE_EQ(StrToTime("12:00 AM"), 0);
    EXPECT_DOUBLE_EQ(StrToTime("12:30 PM"), EncodeTime(12, 30, 0, 0));
    EXPECT_DOUBLE_EQ(StrToTime("14:07:09.5"), EncodeTime(14, 7, 9, 500));
    // The fraction of a second uses the settings' decimal separator, so ",045" is 45 ms.
    EXPECT_DOUBLE_EQ(StrToTime("14:07:09,045", german()), EncodeTime(14, 7, 9, 45));
    TDateTime v;
    // "13:00 pm" and "0:00 am" fall outside the 12-hour range, and "14:07:" is refused for its
    // empty last part.
    for (const char* bad : {"", "25:00", "13:00 pm", "0:00 am", "14:60", "14:07:", "x"})
        EXPECT_FALSE(TryStrToTime(QString::fromUtf8(bad), v)) << bad;
    try {
        StrToTime("25:00");
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), "'25:00' is not a valid time");
    }
}

TEST(StrToDateTime, DateTimeOrEither)
{
    EXPECT_DOUBLE_EQ(StrToDateTime("03/05/2024 14:07"), EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 0, 0));
    EXPECT_DOUBLE_EQ(StrToDateTime("03/05/2024"), EncodeDate(2024, 3, 5));
    EXPECT_DOUBLE_EQ(StrToDateTime("14:07"), EncodeTime(14, 7, 0, 0));
    // Midnight-relative parsing before the epoch gives -1.25, the same value that
    // ComposeDateTime(-1, 0.25) makes.
    EXPECT_DOUBLE_EQ(StrToDateTime("12/29/1899 06:00"), -1.25);
    TDateTime v;
    // Text left over after a valid date and time makes the whole input invalid.
    EXPECT_FALSE(TryStrToDateTime("03/05/2024 14:07 junk", v));
    try {
        StrToDateTime("soon");
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), "'soon' is not a valid date and time");
    }
}
