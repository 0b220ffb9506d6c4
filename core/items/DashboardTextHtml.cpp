/*
 * Builds a text item's HTML in three steps: field placeholders from the current row, then
 * placeholders for the project variables the text names, then one substitution pass over the
 * authored text.
 */
#include "DashboardTextHtml.h"

#include "DashboardProject.h"
#include "DashboardText.h"
#include "HtmlText.h"
#include "QueryDataSet.h"
#include "TextPlaceholders.h"

namespace vornal {

QString TextItemHtml(TDashboardText& Item)
{
    std::vector<TTextPlaceholder> placeholders;
    TQueryDataSet* data = Item.DataSet();
    // A row exists only when the data set is there, open and not empty; otherwise no field
    // placeholder is made.
    const bool withRow = data && data->Active() && !data->IsEmpty();
    if (withRow)
        for (const auto& field : data->Fields())
            placeholders.emplace_back(u'%' + field->FieldName() + u'%', htmlEscape(PlaceholderText(*field)));
    // Only the variables the text names: one that fails leaves the others' items working.
    if (TDashboardProject* project = Item.Project())
        for (TTextPlaceholder& p : VariablePlaceholders(Item.Text(), *project->Variables(), [](TDashboardVariable& v) {
                 return htmlEscape(v.GetResultText());
             }))
            placeholders.push_back(std::move(p));
    // Fields come first in the list, so a field wins over a variable of the same name. Without a
    // row, DropOthers removes every leftover "%name%".
    return SubstitutePlaceholders(Item.Text(), placeholders, !withRow);
}

} // namespace vornal
