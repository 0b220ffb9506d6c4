/*
 * Checks the dsDateUtils helpers against fixed expectations: calendar arithmetic, Monday-based
 * weekday numbers, and parsing dates and times by mask. It also covers the EConvertError each
 * parser raises on bad text, a bad mask or an out-of-range value.
 */
#include "Exception.h"
#include "dsDateUtils.h"

#include <gtest/gtest.h>

using namespace vornal;

TEST(dsDateUtils, Calendar)
{
    EXPECT_EQ(GetDaysInMonth(2024, 2), 29);
    // 1900 is divisible by 100 but not by 400, so February has 28 days; 2000 is divisible by 400,
    // so it has 29.
    EXPECT_EQ(GetDaysInMonth(1900, 2), 28);
    EXPECT_EQ(GetDaysInMonth(2000, 2), 29);
    EXPECT_EQ(GetDaysInMonth(2023, 4), 30);
    EXPECT_THROW(GetDaysInMonth(2023, 13), EConvertError);
    EXPECT_EQ(DayOfWeekMondayBased(EncodeDate(2024, 3, 4)), 0); // Monday
    EXPECT_EQ(DayOfWeekMondayBased(EncodeDate(2024, 3, 10)), 6); // Sunday
    FormatSettings fs;
    fs.firstDayOfWeek = 7; // Sunday
    // The setting's 7 (Sunday) maps to 6 and 1 maps to 0, the same Monday-based scale that
    // DayOfWeekMondayBased returns.
    EXPECT_EQ(GetFirstDayOfWeek(fs), 6);
    fs.firstDayOfWeek = 1;
    EXPECT_EQ(GetFirstDayOfWeek(fs), 0);
    EXPECT_EQ(GetYear(EncodeDate(1999, 12, 31)), 1999);
}

TEST(dsDateUtils, StrToDateByMask)
{
    EXPECT_EQ(StrToDateByMask("05.03.24", "dd.mm.yy"), EncodeDate(2024, 3, 5));
    // A yy year is widened by its value: 24 above becomes 2024, while 80 here becomes 1980.
    EXPECT_EQ(StrToDateByMask("05.03.80", "dd.mm.yy"), EncodeDate(1980, 3, 5));
    EXPECT_EQ(StrToDateByMask("03/05/2024", "mm/dd/yyyy"), EncodeDate(2024, 3, 5));
    EXPECT_EQ(StrToDateByMask("20240305", "yyyymmdd"), EncodeDate(2024, 3, 5));
    // With no year in the mask, the current year is filled in.
    EXPECT_EQ(StrToDateByMask("05.03", "dd.mm"), EncodeDate(QDate::currentDate().year(), 3, 5));
    EXPECT_EQ(StrToDateByMask("5.3.2024", "d.m.yyyy"), EncodeDate(2024, 3, 5));
    EXPECT_EQ(StrToDateByMask("2024-3-5", "yyyy-m-d"), EncodeDate(2024, 3, 5));
    EXPECT_EQ(StrToDateByMask("3/15/2024", "m/d/yyyy"), EncodeDate(2024, 3, 15));
    EXPECT_EQ(StrToDateByMask("5.3.24", "d.m.yy"), EncodeDate(24, 3, 5)); // taken as written
}

TEST(dsDateUtils, StrToDateByMaskFailures)
{
    try {
        // A mask that mixes dd with a single m is rejected as a mask error, and the message names
        // the mask.
        StrToDateByMask("05.03.2024", "dd.m.yyyy");
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), "Unable to parse date mask dd.m.yyyy.");
    }
    EXPECT_THROW(StrToDateByMask("xx.03.2024", "dd.mm.yyyy"), EConvertError);
    EXPECT_THROW(StrToDateByMask("31.02.2024", "dd.mm.yyyy"), EConvertError);
    EXPECT_THROW(StrToDateByMask("5.3", "d.m.yyyy"), EConvertError);
}

TEST(dsDateUtils, StrToTimeByMask)
{
    EXPECT_DOUBLE_EQ(StrToTimeByMask("12:34:56", "h:n:s"), EncodeTime(12, 34, 56, 0));
    EXPECT_DOUBLE_EQ(StrToTimeByMask("7:5:0", "h:n:s"), EncodeTime(7, 5, 0, 0));
    EXPECT_DOUBLE_EQ(StrToTimeByMask("123456", "hhnnss"), EncodeTime(12, 34, 56, 0));
    EXPECT_DOUBLE_EQ(StrToTimeByMask("at 08.15.30", "at hh.nn.ss"), EncodeTime(8, 15, 30, 0));
    try {
        // The mask hh:nn, which has no seconds field, fails with a message naming the mask, in the
        // same form as the date mask error.
        StrToTimeByMask("12:34", "hh:nn");
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), "Unable to parse time mask hh:nn.");
    }
    EXPECT_THROW(StrToTimeByMask("25:00:00", "h:n:s"), EConvertError);
}
