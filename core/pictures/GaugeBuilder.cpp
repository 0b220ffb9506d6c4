/*
 * Fills a gauge's description: the scale always, the needles and the number format only when the
 * data set is open.
 */
#include "GaugeBuilder.h"

#include "DashboardGauge.h"
#include "DataSetRows.h"
#include "ItemColors.h"
#include "QueryDataSet.h"

namespace vornal {

GaugeDescription BuildGaugeDescription(const TDashboardGauge& Gauge)
{
    GaugeDescription gauge;
    gauge.min = Gauge.Min();
    gauge.max = Gauge.Max();
    TDataSet* data = OpenRows(Gauge.DataSet());
    if (!data)
        return gauge;
    gauge.format = data->formatSettings();
    // With open rows, the main needle (field index 1) is always added.
    gauge.needles.push_back({Gauge.GetFieldValue(1), ItemColor(Gauge.Color1())});
    // The second and third needles are tested separately, so a set Field3 without Field2 still
    // adds a needle in Color3.
    if (!Gauge.Field2().isEmpty())
        gauge.needles.push_back({Gauge.GetFieldValue(2), ItemColor(Gauge.Color2())});
    if (!Gauge.Field3().isEmpty())
        gauge.needles.push_back({Gauge.GetFieldValue(3), ItemColor(Gauge.Color3())});
    return gauge;
}

} // namespace vornal
