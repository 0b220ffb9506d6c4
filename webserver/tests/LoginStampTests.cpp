/*
 * Tests how login stamps are checked and made: a stamp "year:month:day:hour:minute" is accepted
 * within five minutes either side of the given time, and LoginStamp writes the clock in that form
 * without seconds.
 */
#include "LoginStamp.h"

#include <gtest/gtest.h>

using namespace vornal::web;

TEST(LoginStamp, WindowOfFiveMinutesBothEndsIncluded)
{
    // At 10:30:00, the stamps 10:25 and 10:35 lie exactly on the window's ends.
    const QDateTime now(QDate(2024, 6, 11), QTime(10, 30, 0));
    struct Case {
        const char* stamp;
        bool accepted;
    };
    const Case cases[] = {
        {"2024:06:11:10:30", true},
        {"2024:06:11:10:25", true},  // exactly 5 minutes before
        {"2024:06:11:10:35", true},  // exactly 5 minutes after
        {"2024:06:11:10:24", false},
        {"2024:06:11:10:36", false},
        {"2024:6:11:10:30", true},   // tokens are numbers, not fixed widths
        {"2024:06:11:10:30:59", true}, // tokens after the fifth are not read
        {"2024:02:30:10:30", false}, // no such date
        {"2024:06:11:24:00", false}, // no such time
        {"2024:06:11:10", false},    // minute missing
        {"2024-06-11 10:30", false},
        {"abcd:06:11:10:30", false},
        {"", false},
    };
    // The stamp goes into the failure message to show which case broke.
    for (const Case& c : cases)
        EXPECT_EQ(IsLoginStampValid(QString::fromLatin1(c.stamp), now), c.accepted) << c.stamp;
}

TEST(LoginStamp, AStampHasNoSecondsSoItsMinuteAgesFromItsStart)
{
    const QString stamp = QStringLiteral("2024:06:11:10:30");
    EXPECT_TRUE(IsLoginStampValid(stamp, QDateTime(QDate(2024, 6, 11), QTime(10, 35, 0))));
    // A stamp of 10:30 stands for 10:30:00, so 10:35:00.001 is one millisecond past five minutes
    // and is refused.
    EXPECT_FALSE(IsLoginStampValid(stamp, QDateTime(QDate(2024, 6, 11), QTime(10, 35, 0, 1))));
    EXPECT_TRUE(IsLoginStampValid(stamp, QDateTime(QDate(2024, 6, 11), QTime(10, 25, 0))));
    // Across midnight and the year's end.
    EXPECT_TRUE(IsLoginStampValid(QStringLiteral("2023:12:31:23:58"), QDateTime(QDate(2024, 1, 1), QTime(0, 2))));
}

TEST(LoginStamp, FormatsTheServersClockAndReadsItBack)
{
    const QDateTime now(QDate(2024, 3, 5), QTime(7, 8, 42));
    // The 42 seconds are dropped and each field is padded to two digits.
    EXPECT_EQ(LoginStamp(now), QStringLiteral("2024:03:05:07:08"));
    EXPECT_TRUE(IsLoginStampValid(LoginStamp(now), now));
}
