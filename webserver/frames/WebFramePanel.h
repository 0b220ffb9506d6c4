#pragma once
// What a web frame asks of the panel that holds it.
#include "DashboardInterfaces.h"

#include <vector>

namespace vornal::web {

class IWebFramePanel {
public:
    // The panel's description again: it may show a variable that changed.
    virtual void UpdateDescription() = 0;
    // Hands the variables and values to the panel's dashboard, if it is on
    // one (IDashboardHost::SetVariables).
    virtual void ApplyVariables(const std::vector<TVariableValue>& Values) = 0;

protected:
    ~IWebFramePanel() = default;
};

} // namespace vornal::web
