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

// The length of the "%name%" (a name of letters, digits and "_", not
// starting with a digit) at the start of the text; 0 when none stands there.
qsizetype FieldPlaceholderLength(QStringView text)
{
    if (text.size() < 3 || text.at(0) != u'%' || !(text.at(1).isLetter() || text.at(1) == u'_'))
        return 0;
    for (qsizetype i = 2; i < text.size(); ++i) {
        if (text.at(i) == u'%')
            return i + 1;
        if (!text.at(i).isLetterOrNumber() && text.at(i) != u'_')
            return 0;
    }
    return 0;
}

// One pass over the text: at each place the first placeholder that stands
// there is replaced, so a value that holds a placeholder stays as it is.
// Without a row, any other "%name%" is a field with no value: it goes.
QString SubstitutePlaceholders(const QString& text, const std::vector<TextPlaceholder>& placeholders, bool withoutRow)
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
        } else if (const qsizetype field = withoutRow ? FieldPlaceholderLength(QStringView(text).mid(i)) : 0) {
            i += field;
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
    TQueryDataSet* data = Item.DataSet();
    const bool withRow = data && data->Active() && !data->IsEmpty();
    if (withRow)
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
    return SubstitutePlaceholders(Item.Text(), placeholders, !withRow);
}

} // namespace vornal
