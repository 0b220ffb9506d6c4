#include "WebDashboardText.h"

#include "DashboardProject.h"
#include "DashboardText.h"
#include "DataSetRows.h"
#include "QueryDataSet.h"
#include "WebHtml.h"

#include <utility>
#include <vector>

namespace vornal::web {

namespace {

using Placeholder = std::pair<QString, QString>; // "%name%", escaped value

// One pass over the text: at each place the first placeholder that stands
// there is replaced, so a value that holds a placeholder stays as it is.
QString Substitute(const QString& text, const std::vector<Placeholder>& placeholders)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const Placeholder* found = nullptr;
        if (text.at(i) == u'%')
            for (const Placeholder& p : placeholders)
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
    std::vector<Placeholder> placeholders;
    if (TDataSet* data = OpenRows(Item.DataSet()))
        for (const auto& field : data->Fields())
            placeholders.emplace_back(u'%' + field->FieldName() + u'%', htmlEscape(field->Text()));
    if (TDashboardProject* project = Item.Project()) {
        TDashboardVariables* variables = project->Variables();
        for (int i = 0; i < variables->Count(); ++i) {
            TDashboardVariable* variable = variables->Items(i);
            placeholders.emplace_back(u'%' + variable->VarName() + u'%', htmlEscape(variable->GetResultText()));
        }
    }
    return Substitute(Item.Text(), placeholders);
}

TTextFrame::TTextFrame(TDashboardPanel& panel, QString name) : TWebDashboardFrame(panel, std::move(name))
{
    label_ = add<HtmlBlock>();
}

void TTextFrame::ItemChanged(TDashboardItem* Item)
{
    TWebDashboardFrame::ItemChanged(Item);
    label_->setName(name() + QStringLiteral("Text"));
    label_->setBounds(0, 1, width(), height());
    if (auto* item = dynamic_cast<TDashboardText*>(Item))
        label_->setHtml(TextItemHtml(*item));
}

} // namespace vornal::web
