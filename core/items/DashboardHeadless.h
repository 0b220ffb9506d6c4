#pragma once
// A root and a panel without any view, under the class names TDashboard and
// TDashboardPanel. Only a program without its own dashboard classes (tests,
// tools that read project files) registers them.
#include "DashboardBase.h"

namespace vornal::headless {

class TDashboard : public TDashboardBase {
    VORNAL_CLASS(TDashboard, TDashboardBase)
    explicit TDashboard(TComponent* owner = nullptr) : TDashboardBase(owner) {}
};

class TDashboardPanel : public TDashboardPanelBase {
    VORNAL_CLASS(TDashboardPanel, TDashboardPanelBase)
    explicit TDashboardPanel(TComponent* owner = nullptr) : TDashboardPanelBase(owner) {}
};

// Registers both for streaming.
void RegisterHeadlessDashboardClasses();

} // namespace vornal::headless
