#pragma once
// Base of the web display frames of the item kinds, and the registry that
// binds each kind to its frame.
#include "ClassDescription.h"
#include "DashboardInterfaces.h"
#include "WebFramePanel.h"
#include "WebRegion.h"

#include <functional>
#include <memory>

namespace vornal {
class TDashboardItem;
class TDashboardProject;
} // namespace vornal

namespace vornal::web {

// Base of the web display frame of an item kind: a region inside its panel,
// bound to the panel's item. A frame renders its item in ItemChanged.
class TWebDashboardFrame : public Region {
public:
    TWebDashboardFrame(IWebFramePanel& panel, QString name);
    ~TWebDashboardFrame() override;

    TDashboardItem* item() const { return item_; }

    // The item refreshed after a variable changed: the panel's description
    // may show that variable.
    virtual void ItemRefreshed();
    // Renders the item.
    virtual void ItemChanged(TDashboardItem* Item);
    virtual void ProjectChanged(TDashboardProject* Project);

    // Keeps the item, takes its OnChange and renders it.
    void BindItem(TDashboardItem* Item);
    // Hands the variables and values to the dashboard (IDashboardHost::SetVariables).
    void ApplyVariables(const std::vector<TVariableValue>& Values);

private:
    void ItemChange(TDashboardItem* Sender);

    IWebFramePanel& panel_;
    TDashboardItem* item_ = nullptr;
};

// One binding of an item class to its web frame.
struct TWebDashboardClass {
    const TClassInfo* ItemClass;
    std::function<std::unique_ptr<TWebDashboardFrame>(IWebFramePanel& panel, const QString& name)> CreateFrame;
};

// Appends a binding; filled at start, read afterwards.
void RegisterWebDashboardClass(TWebDashboardClass Entry);
template <class Item, class Frame>
void RegisterWebDashboardClass()
{
    RegisterWebDashboardClass(TWebDashboardClass{
        &Item::StaticClassInfo(),
        [](IWebFramePanel& panel, const QString& name) { return std::make_unique<Frame>(panel, name); }});
}
// The first binding whose item class the class is or descends from; null when none.
const TWebDashboardClass* FindWebDashboardClass(const TClassInfo& ItemClass);

} // namespace vornal::web
