#pragma once
// A chart item's settings and rows turned into the painter's description.
#include "ChartDescription.h"
#include "ChartItemSettings.h"

namespace vornal {

class TDataSet;

// Title hidden; the left axis only with a title; 3D depth 40 percent; the
// biggest pie slice moved out by 20 percent of the radius when asked; pie
// marks of slices below the hide percentage hidden; background gradient from
// gray to white; the nine-colour palette. Bar and line marks are hidden.
// Reads every row of the data set (none or closed: no points); the cursor is
// back where it was afterwards. Raises the data set's field-not-found error
// for a field it lacks.
ChartDescription BuildChartDescription(const ChartItemSettings& Settings, TDataSet* Data);

} // namespace vornal
