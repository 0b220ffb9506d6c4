#pragma once
// Values the painters must pass over.
#include <limits>

namespace vornal::test {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace vornal::test
