#pragma once
// A gauge item's settings and current row turned into the painter's description.
#include "GaugePainter.h"

namespace vornal {

class TDashboardGauge;

// Scale Min..Max; the main needle shows Field in Color1, a second needle
// Field2 in Color2 and a third Field3 in Color3 when those are set. An item
// without open rows gets no needle. Raises the data set's field-not-found
// error for a field it lacks.
GaugeDescription BuildGaugeDescription(const TDashboardGauge& Gauge);

} // namespace vornal
