/*
 * Tests for niceScale(lo, hi, maxTicks), which returns a rounded min, max and step, a decimal
 * count for labels, and the list of ticks. The cases check round steps that enclose the input, an
 * exact zero tick, and bounded, finite output for absurd input.
 */
#include "NiceScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vornal;

TEST(NiceScale, RoundStepsCoverTheRange)
{
    struct Case {
        double lo, hi;
        int maxTicks;
        double min, max, step;
        int decimals;
    } cases[] = {
        {0, 10, 5, 0, 10, 2, 0},
        {0, 97, 5, 0, 100, 20, 0},
        {3, 47, 10, 0, 50, 5, 0},
        {-7, 23, 6, -10, 25, 5, 0},
        {0, 1, 5, 0, 1, 0.2, 1},
        {0.012, 0.087, 4, 0, 0.1, 0.02, 2},
        {-1234, -200, 5, -1500, 0, 500, 0},
        {1e6, 9.3e6, 4, 0, 1e7, 5e6, 0},
        {5, 5, 5, 4.4, 5.6, 0.2, 1}, // an empty range is widened around its value
        {0, 0, 5, -1, 1, 0.5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi << " / " << c.maxTicks);
        const NiceScale s = niceScale(c.lo, c.hi, c.maxTicks);
        // Tolerances scale with the step, so the huge and tiny ranges are checked at the same
        // relative precision.
        EXPECT_NEAR(s.min, c.min, 1e-9 * std::abs(c.step));
        EXPECT_NEAR(s.max, c.max, 1e-9 * std::abs(c.step));
        EXPECT_NEAR(s.step, c.step, 1e-12 * std::abs(c.step));
        EXPECT_EQ(s.decimals, c.decimals);
        ASSERT_FALSE(s.ticks.empty());
        EXPECT_NEAR(s.ticks.front(), s.min, 1e-9 * s.step);
        EXPECT_NEAR(s.ticks.back(), s.max, 1e-9 * s.step);
        // The scale must enclose the input whether lo and hi come in order or not.
        EXPECT_LE(s.min, std::min(c.lo, c.hi));
        EXPECT_GE(s.max, std::max(c.lo, c.hi));
    }
}

// A tick meant to be zero must compare equal to 0, not merely lie near it.
TEST(NiceScale, ZeroTickIsExactlyZero)
{
    const NiceScale s = niceScale(-0.3, 0.7, 5);
    bool found = false;
    for (double t : s.ticks)
        if (t == 0)
            found = true;
    EXPECT_TRUE(found);
}

// NaN and infinite bounds, near-overflow spans, a span of 1 at 1e15, zero, negative or huge tick
// counts, a reversed range and a span of 1e-300 must all give a finite scale with a positive step,
// min below max, and between 2 and 1001 ticks.
TEST(NiceScale, AbsurdInputStaysBounded)
{
    const double kInf = std::numeric_limits<double>::infinity();
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double lo, hi;
        int maxTicks;
    } cases[] = {
        {kNaN, 5, 5}, {0, kInf, 5}, {-kInf, kInf, 5}, {-1e308, 1e308, 5}, {1e15, 1e15 + 1, 5},
        {0, 1, 0}, {0, 1, -3}, {0, 1, 1000000}, {10, 1, 5}, {1e-300, 2e-300, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi << " / " << c.maxTicks);
        const NiceScale s = niceScale(c.lo, c.hi, c.maxTicks);
        EXPECT_TRUE(std::isfinite(s.min) && std::isfinite(s.max) && std::isfinite(s.step));
        EXPECT_GT(s.step, 0);
        EXPECT_LT(s.min, s.max);
        EXPECT_GE(s.ticks.size(), 2u);
        EXPECT_LE(s.ticks.size(), 1001u);
    }
}
