#include "DashboardQueryText.h"

#include "DashboardVariables.h"
#include "Params.h"

#include <QSet>

#include <algorithm>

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

std::vector<TDashboardVariable*> SQLBoundVariables(const QString& SQL, TDashboardVariables& Variables,
                                                   TConnection* Connection)
{
    TVornalParams params;
    if (Connection)
        Connection->GetSQLParams(SQL, params);
    else
        for (const TSqlParamRef& ref : FindSqlParams(SQL))
            params.append({ref.name, Variant()});
    std::vector<TDashboardVariable*> bound;
    for (int i = 0; i < Variables.Count(); ++i) {
        TDashboardVariable* variable = Variables.Items(i);
        const QString& name = variable->VarName();
        const bool named = std::any_of(params.begin(), params.end(), [&](const TVornalParam& p) {
            return Variables.FindVariable(p.Name) == variable;
        });
        if (named || (!name.isEmpty() && SQL.contains(u'%' + name + u'%', Qt::CaseSensitive)))
            bound.push_back(variable);
    }
    return bound;
}

} // namespace vornal
