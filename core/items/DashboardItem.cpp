/*
 * Implements the item base and the registry of item kinds. An item attaches itself to its project
 * in SetProject and detaches again there or in its destructor. Reload and VariableChanged close
 * and reopen it. The registry is a function-local vector filled by RegisterDashboardItem and
 * searched by FindRegisteredItem.
 */
#include "DashboardItem.h"

#include "ClassRegistry.h"
#include "DashboardInterfaces.h"
#include "DashboardProject.h"

namespace vornal {

const TClassInfo& TDashboardItem::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TDashboardItem>([](TPropertyBuilder<TDashboardItem>& p) {
        p.String("Caption", &TDashboardItem::Caption, &TDashboardItem::SetCaption);
        p.Object("Description", &TDashboardItem::Description);
    });
    return info;
}

TDashboardItem::TDashboardItem(TComponent* owner)
    : TComponent(owner), description_(std::make_unique<TStringList>())
{
}

TDashboardItem::~TDashboardItem()
{
    if (project_)
        project_->DetachItem(this);
}

void TDashboardItem::SetProject(TDashboardProject* project)
{
    if (project == project_)
        return;
    if (project_) {
        // Project data is released while the old project is still attached, before the item is
        // detached from it.
        ReleaseProjectData();
        project_->DetachItem(this);
    }
    project_ = project;
    if (project_)
        project_->AttachItem(this);
}

void TDashboardItem::SetActive(bool active)
{
    if (active == active_)
        return;
    if (active)
        Open();
    else
        Close();
    // active_ changes only after Open or Close returns, so one that throws leaves the flag as it
    // was.
    active_ = active;
}

void TDashboardItem::AssignSettings(const TDashboardItem*) {}

bool TDashboardItem::VariableChanged(const QString& VarName, const QString&)
{
    if (!UsesVariable(VarName))
        return false;
    // Reload also fires OnChange, so a frame bound to it redraws.
    Reload();
    return true;
}

bool TDashboardItem::UsesVariable(const QString&)
{
    return false;
}

void TDashboardItem::Reload()
{
    Close();
    Open();
    if (OnChange)
        OnChange(this);
}

void TDashboardItem::SetParentComponent(TComponent* parent)
{
    // Any other parent is ignored.
    if (auto* host = dynamic_cast<IDashboardPanelHost*>(parent))
        host->SetItem(this);
}

void TDashboardItem::AbstractError()
{
    throw Exception(QStringLiteral("Abstract Error"));
}

namespace {

std::vector<TRegisteredDashboardItem>& Registry()
{
    static std::vector<TRegisteredDashboardItem> items;
    return items;
}

} // namespace

const std::vector<TRegisteredDashboardItem>& RegisteredItems()
{
    return Registry();
}

void RegisterDashboardItem(const TClassInfo& ItemClass, const QString& KindName, const QString& KindDescription,
                           int KindImageIndex)
{
    // Duplicates are found by class info address, so a second call for the same kind returns
    // before registering its class again.
    for (const TRegisteredDashboardItem& entry : Registry())
        if (entry.ItemClass == &ItemClass)
            return;
    RegisterClass(ItemClass);
    Registry().push_back({&ItemClass, KindName, KindDescription, KindImageIndex});
}

const TRegisteredDashboardItem* FindRegisteredItem(const TClassInfo& itemClass)
{
    // The first entry in registration order whose class the argument is or inherits from wins. A
    // kind registered after its own base kind would therefore be found as the base.
    for (const TRegisteredDashboardItem& entry : Registry())
        if (itemClass.InheritsFrom(*entry.ItemClass))
            return &entry;
    return nullptr;
}

} // namespace vornal
