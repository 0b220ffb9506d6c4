/*
 * Fills a four-value comparison from the item's colours, its field names as captions, and those
 * fields' values in the current row.
 */
#include "Compare4Builder.h"

#include "DashboardCompare4.h"
#include "DataSetRows.h"
#include "ItemColors.h"
#include "QueryDataSet.h"

namespace vornal {

Compare4Description BuildCompare4Description(const TDashboardCompare4& Compare)
{
    Compare4Description compare;
    compare.color1 = ItemColor(Compare.Color1());
    compare.color2 = ItemColor(Compare.Color2());
    // The captions double as the field names looked up below, so values[i] always belongs to
    // captions[i].
    compare.captions = {Compare.Field1(), Compare.Field2(), Compare.Field3(), Compare.Field4()};
    TDataSet* data = OpenRows(Compare.DataSet());
    if (!data)
        return compare;
    compare.format = data->formatSettings();
    for (size_t i = 0; i < compare.values.size(); ++i)
        compare.values[i] = data->FieldByName(compare.captions[i]).AsFloat();
    return compare;
}

} // namespace vornal
