/*
 * Builds the text kind's display by filling %name% placeholders in Text from the current row's
 * fields and from project variables. It also tells the dashboard which variable changes must
 * reload the item: those read by a variable that the text names.
 */
#include "DashboardText.h"

#include "DashboardJson.h"
#include "DashboardProject.h"
#include "QueryDataSet.h"
#include "TextPlaceholders.h"

namespace vornal {

const TClassInfo& TDashboardText::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TDashboardText>(
        [](TPropertyBuilder<TDashboardText>& p) { p.String("Text", &TDashboardText::Text, &TDashboardText::SetText); });
    return info;
}

TDashboardText::TDashboardText(TComponent* owner) : TDashboardDataset(owner) {}

QString PlaceholderText(const TField& field)
{
    // Binary fields use their display text instead of their raw text.
    return IsBinaryFieldType(field.DataType()) ? field.DisplayText() : field.Text();
}

QString TDashboardText::GetDisplayText()
{
    std::vector<TTextPlaceholder> placeholders;
    // A closed or absent data set adds no field placeholders. Field placeholders come before
    // variable ones in the list.
    if (TQueryDataSet* data = DataSet(); data && data->Active())
        for (const auto& field : data->Fields())
            placeholders.emplace_back(u'%' + field->FieldName() + u'%', PlaceholderText(*field));
    // Only the variables the text names: one that fails leaves the others' items working.
    if (Project())
        for (TTextPlaceholder& p : VariablePlaceholders(text_, *Project()->Variables(),
                                                        [](TDashboardVariable& v) { return v.GetResultText(); }))
            placeholders.push_back(std::move(p));
    return SubstitutePlaceholders(text_, placeholders, false);
}

bool TDashboardText::UsesVariable(const QString& VarName)
{
    if (TDashboardDataset::UsesVariable(VarName))
        return true;
    if (!Project())
        return false;
    TDashboardVariables* variables = Project()->Variables();
    for (int i = 0; i < variables->Count(); ++i) {
        TDashboardVariable* variable = variables->Items(i);
        // Variables with an empty name are skipped, since their placeholder would be "%%". The
        // name must appear exactly, case included.
        if (!variable->VarName().isEmpty() && text_.contains(u'%' + variable->VarName() + u'%', Qt::CaseSensitive) &&
            variable->ReadsVariable(VarName))
            return true;
    }
    return false;
}

void TDashboardText::AssignSettings(const TDashboardItem* Source)
{
    TDashboardDataset::AssignSettings(Source);
    // A source of another kind keeps only the base settings copied above.
    if (auto* source = dynamic_cast<const TDashboardText*>(Source))
        text_ = source->text_;
}

QString TDashboardText::GetJSON()
{
    return QStringLiteral("{\"type\":%1,\"value\":%2}").arg(JsonString(KindName()), JsonString(GetDisplayText()));
}

} // namespace vornal
