/*
 * Checks the day-number calendar: day 0 is 1899-12-30 and the time is the fraction of a day. It
 * also checks that decoding, composing and the Qt conversions agree on negative values and on
 * rounding to the millisecond.
 */
#include "DateTime.h"
#include "Exception.h"

#include <gtest/gtest.h>

using namespace vornal;

TEST(DateTime, DayCountsFromTheEpoch)
{
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
    EXPECT_EQ(EncodeDate(2024, 3, 5), 45356);
    EXPECT_EQ(EncodeDate(1899, 12, 29), -1);
    // Year 1 and year 9999 are the ends of the accepted range; year 10000 throws below.
    EXPECT_EQ(EncodeDate(1, 1, 1), -693593);
    EXPECT_EQ(EncodeDate(1600, 3, 1), -109511);
    EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465);
    EXPECT_DOUBLE_EQ(EncodeTime(6, 0, 0, 0), 0.25);
    // Day 0 falls on a Saturday, and DayOfWeek counts Sunday as 1, so Saturday gives 7 and Tuesday
    // gives 3.
    EXPECT_EQ(DayOfWeek(0), 7);                       // Saturday
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 5)), 3); // Tuesday
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(10000, 1, 1), EConvertError);
    TDateTime t;
    // An hour of 24 or a minute of 60 is out of range, and the Try forms return false where the
    // plain forms throw EConvertError.
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, t));
    EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0, t));
    EXPECT_TRUE(TryEncodeDate(2024, 2, 29, t));
}

TEST(DateTime, NegativeValuesKeepTheTimeAsAbsoluteFraction)
{
    int y, m, d, h, n, s, ms;
    // -1.25 is read as the day -1 (1899-12-29) plus the absolute fraction 0.25, so the time is
    // 06:00 and not 18:00.
    DecodeDate(-1.25, y, m, d);
    DecodeTime(-1.25, h, n, s, ms);
    EXPECT_EQ(QDate(y, m, d), QDate(1899, 12, 29));
    EXPECT_EQ(QTime(h, n, s, ms), QTime(6, 0));
    EXPECT_DOUBLE_EQ(ComposeDateTime(-1, 0.25), -1.25);
    EXPECT_DOUBLE_EQ(DateOf(-1.25), -1);
    EXPECT_DOUBLE_EQ(TimeOf(-1.25), 0.25);
    EXPECT_EQ(ToQDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    EXPECT_DOUBLE_EQ(FromQDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
}

TEST(DateTime, DecodeRoundsToTheMillisecond)
{
    // This value is less than half a millisecond short of midnight, so rounding carries into
    // 2024-03-06 and the time decodes to all zeros.
    const TDateTime almostMidnight = EncodeDate(2024, 3, 5) + 0.99999999999;
    int y, m, d, h, n, s, ms;
    DecodeDate(almostMidnight, y, m, d);
    DecodeTime(almostMidnight, h, n, s, ms);
    EXPECT_EQ(QDate(y, m, d), QDate(2024, 3, 6));
    EXPECT_EQ(h + n + s + ms, 0);
    const TDateTime value = EncodeDate(2024, 3, 5) + EncodeTime(23, 59, 59, 999);
    DecodeTime(value, h, n, s, ms);
    EXPECT_EQ(QTime(h, n, s, ms), QTime(23, 59, 59, 999));
    EXPECT_EQ(ToQDateTime(value), QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59, 999)));
}
