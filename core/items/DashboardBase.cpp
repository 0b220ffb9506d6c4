/*
 * Implements the dashboard root and the panels it holds, their published properties, opening a
 * project and applying variable values. The root keeps one project pointer and the panels_ list.
 * Free notifications keep both valid: when a project or panel is freed, Notification drops it, and
 * a panel joins a root when created with it as owner or given it as parent. OpenProject runs the
 * steps in a fixed order: move panels onto the canvas, adopt or create the project, connect
 * databases, give the project to every item, activate the items. SetVariables checks every value
 * before setting any, reloads dependent or previously failed panels, and raises the collected
 * failures at the end.
 */
#include "DashboardBase.h"

#include "DashboardControlProperties.h"
#include "DashboardItem.h"
#include "DashboardProject.h"

#include <algorithm>

namespace vornal {

const TClassInfo& TDashboardBase::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TDashboardBase>([](TPropertyBuilder<TDashboardBase>& p) {
        using D = TDashboardBase;
        p.Integer("Left", &D::Left, &D::SetLeft);
        p.Integer("Top", &D::Top, &D::SetTop);
        p.Integer("Width", &D::Width, &D::SetWidth);
        p.Integer("Height", &D::Height, &D::SetHeight);
        PublishIgnoredProperties(p, IgnoredControlProperties());
        p.String("Description", &D::Description, &D::SetDescription);
        p.Integer("OriginLeft", &D::OriginLeft, &D::SetOriginLeft);
        p.Integer("OriginTop", &D::OriginTop, &D::SetOriginTop);
        p.Integer("PanelWidth", &D::PanelWidth, &D::SetPanelWidth);
        p.Integer("PanelHeight", &D::PanelHeight, &D::SetPanelHeight);
    });
    return info;
}

const TClassInfo& TDashboardPanelBase::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TDashboardPanelBase>([](TPropertyBuilder<TDashboardPanelBase>& p) {
        using P = TDashboardPanelBase;
        p.Integer("Left", &P::Left, &P::SetLeft);
        p.Integer("Top", &P::Top, &P::SetTop);
        p.Integer("Width", &P::Width, &P::SetWidth);
        p.Integer("Height", &P::Height, &P::SetHeight);
        PublishIgnoredProperties(p, IgnoredControlProperties());
    });
    return info;
}

QStringList TProjectOpenResult::Messages() const
{
    // Read errors come first, then the missing-project notice, then one "Database name: message"
    // line per failed connection.
    QStringList lines = ReadErrors;
    if (ProjectMissing)
        lines.append(QStringLiteral("The file holds no dashboard project; an empty one was made."));
    for (const TDatabaseError& error : DatabaseErrors)
        lines.append(QStringLiteral("Database %1: %2").arg(error.DatabaseName, error.Message));
    return lines;
}

TDashboardBase::TDashboardBase(TComponent* owner) : TComponent(owner) {}

TDashboardBase::~TDashboardBase()
{
    // The panels and the project tell this object when they go.
    DestroyComponents();
}

void TDashboardBase::SetProject(TDashboardProject* project)
{
    // Setting the same project again does nothing. Otherwise the free notification moves from the
    // old project to the new one, so Notification can clear project_ if the project is freed
    // elsewhere.
    if (project == project_)
        return;
    if (project_)
        RemoveFreeNotification(project_);
    project_ = project;
    if (project_)
        FreeNotification(project_);
}

TDashboardProject* TDashboardBase::NewProject()
{
    // The old project is freed before the new one is made, so AdoptProject, which takes the first
    // owned project, cannot meet the old one.
    DropProject();
    auto* project = new TDashboardProject(this);
    project->SetName(QString::fromLatin1(TDashboardProject::DefaultName));
    SetProject(project);
    return project;
}

void TDashboardBase::DropProject()
{
    // project_ is cleared before the delete, so nothing points at the freed project; with no
    // project this deletes null and does nothing.
    TDashboardProject* project = project_;
    SetProject(nullptr);
    delete project;
}

QString TDashboardBase::NewPanelName() const
{
    // The count starts at 1 and stops at the first free name: with Dashboard1 and Dashboard2
    // taken, the answer is Dashboard3. Any owned component counts, not only panels.
    for (int i = 1;; ++i) {
        const QString name = QStringLiteral("Dashboard%1").arg(i);
        if (!FindComponent(name))
            return name;
    }
}

bool TDashboardBase::AdoptProject()
{
    // The first owned project found is taken. If it is not the current one, the current project is
    // deleted before the switch.
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* project = dynamic_cast<TDashboardProject*>(Components(i))) {
            if (project != project_)
                DropProject();
            SetProject(project);
            return true;
        }
    NewProject();
    return false;
}

void TDashboardBase::ConnectDatabases(std::vector<TDatabaseError>& errors)
{
    if (!project_)
        return;
    TDashboardDatabases* databases = project_->Databases();
    for (int i = 0; i < databases->Count(); ++i) {
        TDashboardDatabase* database = databases->Items(i);
        // One failing database does not stop the loop; each error is recorded under its database
        // name and the remaining databases are still tried.
        try {
            database->Connect();
        } catch (const EAbort&) {
            // The login was cancelled: the database stays unconnected.
        } catch (const Exception& e) {
            errors.push_back({database->DatabaseName(), e.message()});
        }
    }
}

void TDashboardBase::AssignProjectToItems()
{
    for (TDashboardPanelBase* panel : panels_)
        if (panel->Item())
            panel->Item()->SetProject(project_);
}

void TDashboardBase::OpenItems()
{
    for (TDashboardPanelBase* panel : panels_)
        panel->OpenItem();
}

QStringList TDashboardBase::ReloadItems()
{
    return ReloadPanels(panels_);
}

QStringList TDashboardBase::ReloadPanels(const std::vector<TDashboardPanelBase*>& Panels)
{
    QStringList failures;
    // A reload may change the panels' list (a frame freeing itself): walk a copy.
    const std::vector<TDashboardPanelBase*> panels = Panels;
    for (TDashboardPanelBase* panel : panels) {
        // A panel freed by an earlier reload has already left panels_, so it is skipped, as is a
        // panel with no item.
        if (std::find(panels_.begin(), panels_.end(), panel) == panels_.end() || !panel->Item())
            continue;
        try {
            panel->ReloadItem();
            PanelReloaded(panel);
        } catch (const Exception& e) {
            PanelFailed(panel, e.message());
            // The item is read again because the failed reload may have freed it. With a caption
            // the line reads like "Sales: Timeout"; without one it is just "Timeout".
            const QString caption = panel->Item() ? panel->Item()->Caption() : QString();
            failures << (caption.isEmpty() ? e.message() : caption + QStringLiteral(": ") + e.message());
        }
    }
    return failures;
}

std::vector<TDashboardPanelBase*> TDashboardBase::PanelsUsing(const QString& VarName) const
{
    std::vector<TDashboardPanelBase*> users;
    // The variable Year is searched for as "%Year%" in the description text.
    const QString placeholder = u'%' + VarName + u'%';
    for (TDashboardPanelBase* panel : panels_)
        if (TDashboardItem* item = panel->Item();
            item && (item->UsesVariable(VarName) || item->Description()->Text().contains(placeholder)))
            users.push_back(panel);
    return users;
}

void TDashboardBase::MovePanelsOntoCanvas()
{
    // Starting at 0 means only negative positions cause a move. Panels at left -30 and 10 both
    // shift right by 30, to 0 and 40.
    int left = 0, top = 0;
    for (const TDashboardPanelBase* panel : panels_) {
        left = std::min(left, panel->Left());
        top = std::min(top, panel->Top());
    }
    if (left == 0 && top == 0)
        return;
    for (TDashboardPanelBase* panel : panels_) {
        panel->SetLeft(panel->Left() - left);
        panel->SetTop(panel->Top() - top);
    }
}

TProjectOpenResult TDashboardBase::OpenProject()
{
    TProjectOpenResult result;
    MovePanelsOntoCanvas();
    // ProjectMissing is set when AdoptProject had to make an empty project.
    result.ProjectMissing = !AdoptProject();
    ConnectDatabases(result.DatabaseErrors);
    AssignProjectToItems();
    // Items are activated last, after the project is adopted, its databases are connected and
    // every item holds the project.
    OpenItems();
    return result;
}

void TDashboardBase::SetVariable(const QString& Name, const QString& Value)
{
    SetVariables({{Name, Value}});
}

void TDashboardBase::SetVariables(const std::vector<TVariableValue>& Values)
{
    QStringList set;
    if (project_) {
        TDashboardVariables* variables = project_->Variables();
        // A text a variable cannot take changes nothing.
        for (const TVariableValue& value : Values)
            for (int i = 0; i < variables->Count(); ++i)
                if (variables->Items(i)->VarName() == value.Name)
                    variables->Items(i)->CheckValueText(value.Value);
        // Values are set only after the first loop has checked every value. A name appears in set
        // once per matching variable; a name with no variable is not recorded.
        for (const TVariableValue& value : Values)
            for (int i = 0; i < variables->Count(); ++i)
                if (variables->Items(i)->VarName() == value.Name) {
                    variables->Items(i)->SetValueText(value.Value);
                    set << value.Name;
                }
    }
    std::vector<TDashboardPanelBase*> reloaded;
    for (TDashboardPanelBase* panel : panels_) {
        TDashboardItem* item = panel->Item();
        if (!item)
            continue;
        const bool uses =
            std::any_of(set.begin(), set.end(), [&](const QString& name) { return item->UsesVariable(name); });
        // Setting Year reloads the panels whose items use Year, plus any panel whose last load
        // failed. If something was set, every other panel only has its description follow.
        if (uses || panel->ReloadFailed())
            reloaded.push_back(panel);
        else if (!set.isEmpty())
            PanelVariablesChanged(panel);
    }
    const QStringList failures = ReloadPanels(reloaded);
    // Every filter panel shows what the panels now show, also where another
    // panel's editor set it or where a text typed there was not applied.
    if (project_)
        for (int i = 0; i < project_->Variables()->Count(); ++i)
            project_->Variables()->Items(i)->ShowValueInEditors();
    // The failures are raised only after all reloads have run and every editor shows the current
    // values, as one line per failed panel.
    if (!failures.isEmpty())
        throw Exception(failures.join(u'\n'));
}

void TDashboardBase::GetChildren(const TGetChildProc& proc, const TComponent*) const
{
    // Without an adopted project, the first owned one is passed on instead, so a project that was
    // read but not yet adopted is still visited, and before the panels.
    TDashboardProject* project = project_;
    for (int i = 0; !project && i < ComponentCount(); ++i)
        project = dynamic_cast<TDashboardProject*>(Components(i));
    if (project)
        proc(project);
    for (TDashboardPanelBase* panel : panels_)
        proc(panel);
}

void TDashboardBase::InsertPanel(TDashboardPanelBase* panel)
{
    // Inserting a panel into its own dashboard again does nothing. A panel coming from another
    // dashboard leaves that list first, so it is in only one list at a time.
    if (panel->dashboard_ == this)
        return;
    if (panel->dashboard_)
        std::erase(panel->dashboard_->panels_, panel);
    panels_.push_back(panel);
    panel->dashboard_ = this;
    // The notification lets Notification remove the panel from panels_ when it is freed.
    FreeNotification(panel);
}

void TDashboardBase::Notification(TComponent* component, TOperation operation)
{
    if (operation == TOperation::opRemove) {
        if (component == project_)
            project_ = nullptr;
        if (auto it = std::find(panels_.begin(), panels_.end(), component); it != panels_.end()) {
            // The back pointer is cleared only when the panel is removed but not being destroyed.
            if (!(component->ComponentState() & csDestroying))
                (*it)->dashboard_ = nullptr;
            panels_.erase(it);
        }
    }
    TComponent::Notification(component, operation);
}

TDashboardPanelBase::TDashboardPanelBase(TComponent* owner) : TComponent(owner)
{
    // A panel owned by a dashboard joins at once; any other panel joins through
    // SetParentComponent.
    if (auto* dashboard = dynamic_cast<TDashboardBase*>(owner))
        dashboard->InsertPanel(this);
}

TDashboardPanelBase::~TDashboardPanelBase() = default;

void TDashboardPanelBase::SetItem(TDashboardItem* Item)
{
    if (Item == item_)
        return;
    if (item_)
        RemoveFreeNotification(item_);
    item_ = Item;
    if (item_)
        FreeNotification(item_);
}

void TDashboardPanelBase::OpenItem()
{
    // Both are reset first, so a panel without an item shows no error. An activation failure is
    // kept on the panel rather than raised; on success, any problems met reading the item's data
    // become openError_.
    openError_.clear();
    reloadFailed_ = false;
    if (!item_)
        return;
    try {
        item_->SetActive(true);
        openError_ = item_->ReadProblems();
    } catch (const Exception& e) {
        openError_ = e.message();
        reloadFailed_ = true;
    }
}

void TDashboardPanelBase::ReloadItem()
{
    if (!item_)
        return;
    // The flag stays true if Reload throws, since the exception skips the reset, so SetVariables
    // tries this panel again next time.
    reloadFailed_ = true;
    item_->Reload();
    reloadFailed_ = false;
}

void TDashboardPanelBase::GetChildren(const TGetChildProc& proc, const TComponent*) const
{
    if (item_)
        proc(item_);
}

TComponent* TDashboardPanelBase::GetParentComponent() const
{
    return dashboard_;
}

void TDashboardPanelBase::SetParentComponent(TComponent* parent)
{
    if (auto* dashboard = dynamic_cast<TDashboardBase*>(parent))
        dashboard->InsertPanel(this);
}

void TDashboardPanelBase::Notification(TComponent* component, TOperation operation)
{
    // A freed item is cleared, so Item() and GetChildren report none.
    if (operation == TOperation::opRemove && component == item_)
        item_ = nullptr;
    TComponent::Notification(component, operation);
}

} // namespace vornal
