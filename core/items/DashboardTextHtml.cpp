#include "DashboardTextHtml.h"

#include "DashboardProject.h"
#include "DashboardText.h"
#include "HtmlText.h"
#include "QueryDataSet.h"

#include <utility>
#include <vector>

namespace vornal {

namespace {

using TextPlaceholder = std::pair<QString, QString>; // "%name%", escaped value

// One pass over the text: at each place the first placeholder that stands
// there is replaced, so a value that holds a placeholder stays as it is.
QString SubstitutePlaceholders(const QString& text, const std::vector<TextPlaceholder>& placeholders)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const TextPlaceholder* found = nullptr;
        if (text.at(i) == u'%')
            for (const TextPlaceholder& p : placeholders)
                if (QStringView(text).mid(i).startsWith(p.first)) {
                    found = &p;
                    break;
                }
        if (found) {
            out += found->second;
            i += found->first.size();
        } else {
            out += text.at(i++);
        }
    }
    return out;
}

} // namespace

QString TextItemHtml(TDashboardText& Item)
{
    std::vector<TextPlaceholder> placeholders;
    if (TQueryDataSet* data = Item.DataSet(); data && data->Active())
        for (const auto& field : data->Fields())
            placeholders.emplace_back(u'%' + field->FieldName() + u'%', htmlEscape(PlaceholderText(*field)));
    if (TDashboardProject* project = Item.Project()) {
        TDashboardVariables* variables = project->Variables();
        // Only the variables the text names: one that fails leaves the others' items working.
        for (int i = 0; i < variables->Count(); ++i) {
            TDashboardVariable* variable = variables->Items(i);
            const QString placeholder = u'%' + variable->VarName() + u'%';
            if (Item.Text().contains(placeholder, Qt::CaseSensitive))
                placeholders.emplace_back(placeholder, htmlEscape(variable->GetResultText()));
        }
    }
    return SubstitutePlaceholders(Item.Text(), placeholders);
}

} // namespace vornal
