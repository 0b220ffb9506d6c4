/*
 * Computes a round axis range for lo..hi. It first cleans the bounds: non-finite ones become 0..1,
 * the bounds are put in order and clamped, and an empty range is widened. It then takes a step of
 * 1, 2, 5 or 10 times a power of ten from the span divided by maxTicks. Finally it snaps min and
 * max outward to multiples of that step and lists every tick between them.
 */
#include "NiceScale.h"

#include <algorithm>
#include <cmath>

namespace vornal {

namespace {
// Keeps spans and step counts finite for absurd data.
constexpr double kLargest = 1e150;
constexpr int kMostTicks = 1000;
} // namespace

NiceScale niceScale(double lo, double hi, int maxTicks)
{
    if (!std::isfinite(lo) || !std::isfinite(hi)) {
        lo = 0;
        hi = 1;
    }
    if (lo > hi)
        std::swap(lo, hi);
    lo = std::clamp(lo, -kLargest, kLargest);
    hi = std::clamp(hi, -kLargest, kLargest);
    // Equal bounds such as 5..5 become 4.5..5.5, and 0..0 becomes -1..1; the relative test also
    // catches spans lost to rounding.
    if (hi - lo <= std::max(std::abs(lo), std::abs(hi)) * 1e-12) {
        const double delta = lo != 0 ? std::abs(lo) * 0.1 : 1;
        lo -= delta;
        hi += delta;
    }
    // At most 500 steps requested, so the tick count stays near the kMostTicks cap.
    maxTicks = std::clamp(maxTicks, 2, kMostTicks / 2);

    const double raw = (hi - lo) / maxTicks;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double norm = raw / magnitude * (1 - 1e-9); // 0.2 / 0.1 is a 2, not a bit more
    // For 0..7 with 5 ticks, raw is 1.4, norm is about 1.4 and the factor is 2, which gives a step
    // of 2 and ticks 0, 2, 4, 6, 8.
    const double factor = norm <= 1 ? 1 : norm <= 2 ? 2 : norm <= 5 ? 5 : 10;

    NiceScale scale;
    scale.step = factor * magnitude;
    scale.min = std::floor(lo / scale.step) * scale.step;
    scale.max = std::ceil(hi / scale.step) * scale.step;
    const int count = std::min(kMostTicks, static_cast<int>(std::lround((scale.max - scale.min) / scale.step)));
    for (int i = 0; i <= count; ++i) {
        double v = scale.min + i * scale.step;
        if (std::abs(v) < scale.step * 1e-9)
            v = 0;
        scale.ticks.push_back(v);
    }
    // A step of 0.2 gives -floor(-0.699) = 1 decimal, and steps of 1 or more give 0.
    scale.decimals = std::clamp(static_cast<int>(-std::floor(std::log10(scale.step) + 1e-9)), 0, 15);
    return scale;
}

} // namespace vornal
