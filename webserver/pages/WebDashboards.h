#pragma once
// The web dashboard: the root of a project file (TDashboard) and its panels
// (TDashboardPanel), each shown as a region of the page with its item's frame.
#include "DashboardBase.h"
#include "WebDashboardFrame.h"
#include "WebLabels.h"

#include <QRect>
#include <QSize>
#include <QStringList>

#include <memory>
#include <vector>

namespace vornal::web {

class TDashboardPanel;

// The root of a project file, shown in a region of the page (not owned).
class TDashboard : public TDashboardBase {
    VORNAL_CLASS(TDashboard, TDashboardBase)

    // The registry creates it without a view; a page gives it one.
    explicit TDashboard(TComponent* owner = nullptr);
    TDashboard(Region* view, TComponent* owner = nullptr);
    ~TDashboard() override;

    Region* view() const { return view_; }

    int Left() const override;
    void SetLeft(int v) override;
    int Top() const override;
    void SetTop(int v) override;
    int Width() const override;
    void SetWidth(int v) override;
    int Height() const override;
    void SetHeight(int v) override;

    // The web way of opening what was read: adopts the project, connects the
    // databases (their failures show up as the items' errors), builds every
    // panel's view, tells the frames, and moves the panels below the page header.
    TProjectOpenResult OpenProject();
    void NotifyProjectChanged();
    // Closes the project's sessions on database servers; the items connect
    // again when they next open.
    void ReleaseDatabases();
    std::vector<TDashboardPanel*> WebPanels() const;
    // The right and bottom edge of the panels (at least the view's own size).
    QSize PanelsExtent() const;

    // The views die before the components: the page calls this first.
    void ReleaseViews();

    static constexpr int HeaderHeight = 65;

protected:
    void PanelReloaded(TDashboardPanelBase* panel) override;
    // The message in the panel, the frame without rows.
    void PanelFailed(TDashboardPanelBase* panel, const QString& Message) override;
    void PanelVariablesChanged(TDashboardPanelBase* panel) override;

private:
    static void ShowDatabaseError(TDashboardPanel& panel, const std::vector<TDatabaseError>& errors);

    Region* view_ = nullptr;
    std::unique_ptr<Region> ownView_;
};

// A panel: a region of the dashboard's view with the caption, description
// and error labels and the item's frame.
class TDashboardPanel : public TDashboardPanelBase, public IWebFramePanel {
    VORNAL_CLASS(TDashboardPanel, TDashboardPanelBase)

    explicit TDashboardPanel(TComponent* owner = nullptr);
    ~TDashboardPanel() override;

    Region* view() const { return view_; }
    TWebDashboardFrame* frame() const { return frame_; }
    Label* TopLabel() const { return topLabel_; }
    Label* DescriptionLabel() const { return descriptionLabel_; }
    Label* ErrorLabel() const { return errorLabel_; }
    TDashboard* WebDashboard() const;
    void ApplyVariables(const std::vector<TVariableValue>& Values) override;

    int Left() const override;
    void SetLeft(int v) override;
    int Top() const override;
    void SetTop(int v) override;
    int Width() const override;
    void SetWidth(int v) override;
    int Height() const override;
    void SetHeight(int v) override;

    void SetName(const QString& name) override;

    // Caption, description, the item opened and its frame created; a failure
    // shows in the error label and leaves the other panels alone.
    void BuildView();
    // The item's description with each "%VarName%" replaced by the variable's
    // value, as high as its text needs; hidden when empty. The frame follows.
    void UpdateDescription() override;
    // The same, keeping the last text when a variable fails.
    void ShowDescription();
    // The message in the error label, as high as its text needs, with paths
    // below the server folder made relative to it; the frame moves below it.
    void ShowError(const QString& message);
    void ClearError();

private:
    friend class TDashboard;
    void NameView();
    void DropView();
    // The caption, as high as its text needs.
    void SetCaption(const QString& caption);
    int LabelWidth() const;
    // Below the caption and the description, filling the rest of the panel.
    QRect FrameBounds() const;
    // The frame below the labels; true when its bounds changed.
    bool MoveFrame();
    void PlaceFrame();
    // The frame drawn again for its item as it now is; after a failure the
    // label keeps the first message.
    void RedrawFrame();

    Region* view_ = nullptr;
    std::unique_ptr<Region> ownView_;
    Label* topLabel_ = nullptr;
    Label* descriptionLabel_ = nullptr;
    Label* errorLabel_ = nullptr;
    TWebDashboardFrame* frame_ = nullptr;
};

// Registers the web TDashboard and TDashboardPanel for streaming.
void RegisterWebDashboardClasses();

// Reads the file strictly into a dashboard without a view and answers its
// Description; raises "Reading dfm error: ..." or the file's error.
QString ReadDashboardDescription(const QString& FileName);

} // namespace vornal::web
