#pragma once
// What the desktop and the web dashboard share: the root of a project file
// (TDashboardBase) and the panel that carries one item (TDashboardPanelBase),
// with the published properties both write and read, opening a project that
// was read, and applying a filter editor's value. Each program derives its
// TDashboard and TDashboardPanel from these and registers them.
#include "ClassDescription.h"
#include "DashboardInterfaces.h"

#include <QStringList>
#include <vector>

namespace vornal {

class TDashboardItem;
class TDashboardPanelBase;
class TDashboardProject;

struct TDatabaseError {
    QString DatabaseName;
    QString Message;
};

// What went wrong while a project file was read and opened. Items that failed
// to open keep their message on their panel (TDashboardPanelBase::OpenError).
struct TProjectOpenResult {
    // Reading errors that a lenient read passed over.
    QStringList ReadErrors;
    // The file held no project; an empty one was made.
    bool ProjectMissing = false;
    std::vector<TDatabaseError> DatabaseErrors;

    // Every problem as a line of text for people.
    QStringList Messages() const;
};

class TDashboardBase : public TComponent, public IDashboardHost {
    VORNAL_CLASS(TDashboardBase, TComponent)

    explicit TDashboardBase(TComponent* owner = nullptr);
    ~TDashboardBase() override;

    // --- published: position and size, then the dashboard's own ---
    virtual int Left() const { return left_; }
    virtual void SetLeft(int v) { left_ = v; }
    virtual int Top() const { return top_; }
    virtual void SetTop(int v) { top_ = v; }
    virtual int Width() const { return width_; }
    virtual void SetWidth(int v) { width_ = v; }
    virtual int Height() const { return height_; }
    virtual void SetHeight(int v) { height_ = v; }
    const QString& Description() const { return description_; }
    void SetDescription(const QString& v) { description_ = v; }
    // The main window's position when saved.
    int OriginLeft() const { return originLeft_; }
    void SetOriginLeft(int v) { originLeft_ = v; }
    int OriginTop() const { return originTop_; }
    void SetOriginTop(int v) { originTop_ = v; }
    // The canvas's size when saved.
    virtual int PanelWidth() const { return panelWidth_; }
    virtual void SetPanelWidth(int v) { panelWidth_ = v; }
    virtual int PanelHeight() const { return panelHeight_; }
    virtual void SetPanelHeight(int v) { panelHeight_ = v; }

    // --- project ---
    TDashboardProject* Project() const { return project_; }
    // A new empty project named "DashboardProject" (the old one freed).
    TDashboardProject* NewProject();
    void DropProject();

    // --- panels, in child order ---
    const std::vector<TDashboardPanelBase*>& Panels() const { return panels_; }
    // The first "Dashboard%d" (from 1) that no component of the dashboard bears.
    QString NewPanelName() const;

    // --- opening a project that was read into this root ---
    // All of the steps below, in order.
    TProjectOpenResult OpenProject();
    // The first project the dashboard owns becomes its project (the previous
    // one freed); without any, an empty one is made and false returned.
    bool AdoptProject();
    // Connects every database that is not connected, in list order; each
    // failure is kept and the next one tried.
    void ConnectDatabases(std::vector<TDatabaseError>& errors);
    // Every panel's item gets the project.
    void AssignProjectToItems();
    // Every panel activates its item; failures stay on the panels.
    void OpenItems();
    // Panels saved left of or above the canvas move in, all of them by the
    // same amount, so that every panel can be reached and the layout keeps.
    void MovePanelsOntoCanvas();
    // Every panel's item reloads (ReloadPanels). After the databases or
    // variables were edited: ConnectDatabases first.
    QStringList ReloadItems();
    // Each panel's item reloads (close, open, OnChange) in the order given;
    // a failure is kept on its panel (ReloadFailed) and the next panel goes
    // on. Answers one line per failed panel: its caption, ": " and the message.
    QStringList ReloadPanels(const std::vector<TDashboardPanelBase*>& Panels);
    // The panels whose item uses the variable or whose description shows it.
    std::vector<TDashboardPanelBase*> PanelsUsing(const QString& VarName) const;

    void SetVariable(const QString& Name, const QString& Value) override;
    void SetVariables(const std::vector<TVariableValue>& Values) override;

    void GetChildren(const TGetChildProc& proc, const TComponent* root) const override;

protected:
    // The panel's item reloaded: a failure shown before goes.
    virtual void PanelReloaded(TDashboardPanelBase*) {}
    // The panel's item failed to reload and has no rows: the panel shows the
    // message and its description the variables' values.
    virtual void PanelFailed(TDashboardPanelBase*, const QString&) {}
    // Variables changed that the panel's item does not use: its description
    // follows them.
    virtual void PanelVariablesChanged(TDashboardPanelBase*) {}
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TDashboardPanelBase;
    void InsertPanel(TDashboardPanelBase* panel);
    void SetProject(TDashboardProject* project);

    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    QString description_;
    int originLeft_ = 0;
    int originTop_ = 0;
    int panelWidth_ = 0;
    int panelHeight_ = 0;
    TDashboardProject* project_ = nullptr;
    std::vector<TDashboardPanelBase*> panels_;
};

class TDashboardPanelBase : public TComponent, public IDashboardPanelHost {
    VORNAL_CLASS(TDashboardPanelBase, TComponent)

    // A panel owned by a dashboard joins its panels.
    explicit TDashboardPanelBase(TComponent* owner = nullptr);
    ~TDashboardPanelBase() override;

    virtual int Left() const { return left_; }
    virtual void SetLeft(int v) { left_ = v; }
    virtual int Top() const { return top_; }
    virtual void SetTop(int v) { top_ = v; }
    virtual int Width() const { return width_; }
    virtual void SetWidth(int v) { width_ = v; }
    virtual int Height() const { return height_; }
    virtual void SetHeight(int v) { height_ = v; }

    // The item shown (owned by the dashboard); none once it is freed.
    TDashboardItem* Item() const { return item_; }
    void SetItem(TDashboardItem* Item) override;
    TDashboardBase* Dashboard() const { return dashboard_; }

    // Activates the item; a failure, or the problems met reading its data,
    // are kept as OpenError instead of raised.
    void OpenItem();
    const QString& OpenError() const { return openError_; }
    void SetOpenError(const QString& message) { openError_ = message; }
    // Reloads the item; a failure is raised and kept as ReloadFailed.
    void ReloadItem();
    // The item's last open or reload failed: the next refresh tries it again.
    bool ReloadFailed() const { return reloadFailed_; }

    void GetChildren(const TGetChildProc& proc, const TComponent* root) const override;
    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* parent) override;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TDashboardBase;
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    TDashboardItem* item_ = nullptr;
    TDashboardBase* dashboard_ = nullptr;
    QString openError_;
    bool reloadFailed_ = false;
};

} // namespace vornal
