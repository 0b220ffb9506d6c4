#include "DashboardQueryText.h"

#include "DashboardVariables.h"

#include <QSet>

namespace vornal {

QString SubstituteSQLVariables(const QString& Text, TDashboardVariables& Variables, const TConnection* Connection)
{
    QString text = Text;
    for (int i = 0; i < Variables.Count(); ++i) {
        TDashboardVariable* variable = Variables.Items(i);
        const QString placeholder = u'%' + variable->VarName() + u'%';
        if (text.contains(placeholder, Qt::CaseSensitive))
            text.replace(placeholder, variable->GetSQLText(Connection), Qt::CaseSensitive);
    }
    return text;
}

TVornalParams SQLVariableParams(TConnection& Connection, const QString& SQL, TDashboardVariables& Variables)
{
    TVornalParams found;
    Connection.GetSQLParams(SQL, found);
    TVornalParams params;
    QSet<QString> names;
    for (const TVornalParam& param : found) {
        if (names.contains(param.Name))
            continue;
        names.insert(param.Name);
        params.append({param.Name, Variables.VariableByName(param.Name)->GetResultValue()});
    }
    return params;
}

} // namespace vornal
