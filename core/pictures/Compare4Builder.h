#pragma once
// A four-value comparison item's settings and current row turned into the
// painter's description.
#include "Compare4Painter.h"

namespace vornal {

class TDashboardCompare4;

// Colours Color1 and Color2; captions the field names Field1..Field4; values
// those fields of the current row as numbers (all 0 without open rows).
// Raises the data set's error for a field it lacks or a value that is no number.
Compare4Description BuildCompare4Description(const TDashboardCompare4& Compare);

} // namespace vornal
