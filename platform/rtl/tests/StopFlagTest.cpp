/*
 * Checks RunStoppable against every point at which its StopFlag can be raised. A flag raised
 * before the work keeps the work from running, and one raised during it sends the cancel once. In
 * both cases the caller is told the stop message, even when the work itself threw.
 */
#include "Exception.h"
#include "StopFlag.h"

#include <gtest/gtest.h>

using namespace vornal;

namespace {

// Runs the work with a cancel that counts its calls, and gives the message of any Exception that
// escapes, or an empty text when none does.
QString ErrorOfRun(const StopFlag& flag, const std::function<void()>& work, int& cancels)
{
    try {
        RunStoppable(flag, [&cancels] { ++cancels; }, work);
    } catch (const Exception& e) {
        return e.message();
    }
    return QString();
}

// When the flag is raised decides whether the work runs, whether its cancel
// is sent and what the caller is told.
TEST(StopFlag, TheWorkEndsStoppedWhenItsFlagIsRaisedBeforeOrWhileItRuns)
{
    const QString stopped = QString::fromLatin1(kQueryStopped);
    struct Case {
        const char* when;
        bool raiseBefore, raiseDuring, workFails;
        bool runs;
        int cancels;
        QString error;
    };
    const Case cases[] = {
        {"never raised", false, false, false, true, 0, QString()},
        {"never raised, the work fails", false, false, true, true, 0, QStringLiteral("server error")},
        {"raised before it starts", true, false, false, false, 0, stopped},
        {"raised while it runs, the work ends as if done", false, true, false, true, 1, stopped},
        {"raised while it runs, the work fails", false, true, true, true, 1, stopped},
    };
    for (const Case& c : cases) {
        // A fresh flag for each case, so a flag raised in one case never reaches the next.
        const StopFlag flag = std::make_shared<StopState>();
        if (c.raiseBefore)
            flag->raise();
        bool ran = false;
        int cancels = 0;
        const QString error = ErrorOfRun(
            flag,
            [&] {
                ran = true;
                if (c.raiseDuring)
                    flag->raise();
                if (c.workFails)
                    throw Exception(QStringLiteral("server error"));
            },
            cancels);
        EXPECT_EQ(ran, c.runs) << c.when;
        EXPECT_EQ(cancels, c.cancels) << c.when;
        EXPECT_EQ(error, c.error) << c.when;
    }
    int cancels = 0;
    // A null flag runs the work unchanged and sends no cancel.
    EXPECT_EQ(ErrorOfRun(nullptr, [] {}, cancels), QString()) << "work without a flag runs as it is";
}

} // namespace
