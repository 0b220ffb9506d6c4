#pragma once
// Axis ranges with round steps (1, 2 or 5 times a power of ten).
#include <vector>

namespace vornal {

struct NiceScale {
    double min = 0;
    double max = 1;
    double step = 1;
    int decimals = 0; // digits after the decimal point that the step needs
    std::vector<double> ticks; // min, min + step, ..., max
};

// A range covering lo..hi with at most about maxTicks steps. Non-finite bounds
// give 0..1; an empty range is widened around its value.
NiceScale niceScale(double lo, double hi, int maxTicks);

} // namespace vornal
