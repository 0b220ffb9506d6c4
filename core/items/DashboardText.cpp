#include "DashboardText.h"

#include "DashboardJson.h"
#include "DashboardProject.h"
#include "QueryDataSet.h"

namespace vornal {

const TClassInfo& TDashboardText::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TDashboardText>(
        [](TPropertyBuilder<TDashboardText>& p) { p.String("Text", &TDashboardText::Text, &TDashboardText::SetText); });
    return info;
}

TDashboardText::TDashboardText(TComponent* owner) : TDashboardDataset(owner) {}

QString TDashboardText::GetDisplayText()
{
    QString text = text_;
    if (TQueryDataSet* data = DataSet(); data && data->Active())
        for (const auto& field : data->Fields())
            text.replace(u'%' + field->FieldName() + u'%', field->Text(), Qt::CaseSensitive);
    if (Project()) {
        TDashboardVariables* variables = Project()->Variables();
        for (int i = 0; i < variables->Count(); ++i) {
            TDashboardVariable* variable = variables->Items(i);
            const QString value = variable->GetResultText();
            text.replace(u'%' + variable->VarName() + u'%', value, Qt::CaseSensitive);
        }
    }
    return text;
}

bool TDashboardText::VariableChanged(const QString& VarName, const QString&)
{
    if (!SQL()->Text().contains(VarName, Qt::CaseSensitive) && !text_.contains(VarName, Qt::CaseSensitive))
        return false;
    Reload();
    return true;
}

void TDashboardText::AssignSettings(const TDashboardItem* Source)
{
    TDashboardDataset::AssignSettings(Source);
    if (auto* source = dynamic_cast<const TDashboardText*>(Source))
        text_ = source->text_;
}

QString TDashboardText::GetJSON()
{
    return QStringLiteral("{\"type\":%1,\"value\":%2}").arg(JsonString(KindName()), JsonString(GetDisplayText()));
}

} // namespace vornal
