#pragma once
// "%name%" placeholders in the texts people read (text items, panel
// descriptions): replaced in one pass, so that a value that holds a
// placeholder is shown as it is.
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace vornal {

class TDashboardVariable;
class TDashboardVariables;

// A "%name%" and the text that takes its place.
using TTextPlaceholder = std::pair<QString, QString>;

// One pass over the text: at each place the first placeholder that stands
// there is replaced, and the inserted text is never searched again. With
// DropOthers any other "%name%" (a name of letters, digits and "_", not
// starting with a digit) is left out.
QString SubstitutePlaceholders(const QString& Text, const std::vector<TTextPlaceholder>& Placeholders, bool DropOthers);

// The placeholders of the variables whose "%VarName%" (exact case) the text
// holds, in list order, each with Value of its variable; only those variables
// are evaluated. A name no variable bears any longer gives "Variable X
// doesn't exist.". Without Failure a value that fails is raised; with it the
// placeholder shows what Failure makes of the message.
std::vector<TTextPlaceholder> VariablePlaceholders(const QString& Text, TDashboardVariables& Variables,
                                                   const std::function<QString(TDashboardVariable&)>& Value,
                                                   const std::function<QString(const QString&)>& Failure = {});

// A panel's description with its variables' result texts in one pass; a
// variable that cannot give its value shows its failure in brackets in its
// place. Never raises.
QString DescriptionText(const QString& Text, TDashboardVariables& Variables);

} // namespace vornal
