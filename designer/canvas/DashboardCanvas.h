#pragma once
// The desktop root of a project file: a scrollable canvas of movable panels.
// Its own published properties are those of the web root, so that a file
// written here reads there; position and size are written as the widget
// stands, PanelWidth and PanelHeight as the canvas's current size.
#include "DashboardBase.h"

#include <QScrollArea>

namespace vornal::desktop {

class TDashboardPanel;

class TDashboard : public QScrollArea, public TDashboardBase {
    Q_OBJECT
    VORNAL_CLASS(TDashboard, TDashboardBase)

    explicit TDashboard(TComponent* owner = nullptr);
    // Frees the panels (with their frames) before the items and the project.
    ~TDashboard() override;

    int Left() const override { return x(); }
    int Top() const override { return y(); }
    int Width() const override { return width(); }
    int Height() const override { return height(); }
    int PanelWidth() const override { return width(); }
    void SetPanelWidth(int v) override { storedWidth_ = v; }
    int PanelHeight() const override { return height(); }
    void SetPanelHeight(int v) override { storedHeight_ = v; }
    // The size read from the file.
    int StoredPanelWidth() const { return storedWidth_; }
    int StoredPanelHeight() const { return storedHeight_; }

    // The file the dashboard was read from or saved to; empty when untitled.
    const QString& FileName() const { return fileName_; }
    void SetFileName(const QString& fileName) { fileName_ = fileName; }
    // Changes that the file does not hold yet.
    bool Modified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }

    // The widget the panels live on.
    QWidget* Canvas() const { return canvas_; }
    std::vector<TDashboardPanel*> DesktopPanels() const;

    // A new 300 x 300 panel named "Dashboard<n>" at the first free place,
    // scrolled into view.
    TDashboardPanel* AddPanel();
    // Closes and frees the panel's item, takes the panel out of the file and
    // frees it once the current event is done.
    void DeletePanel(TDashboardPanel* Panel);

    // After a file was read: the project adopted (an empty one made and
    // reported when the file held none), the databases connected (each
    // failure shown), every panel filled, every frame told the project.
    void OpenProject();
    // Connects what is not connected, reloads every item (each failure shown
    // in its panel), tells every frame the project, and then raises the
    // failures together, one line per panel.
    void RefreshAll();
    // Sizes the main window so that the area the canvas fills in it, now
    // CanvasArea, takes the stored size; a stored size <= 0 keeps the current one.
    void FitMainForm(QWidget* MainForm, const QSize& CanvasArea) const;
    void NotifyProjectChanged();
    // Grows the canvas to hold every panel and at least the visible area.
    void Realign();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void PanelReloaded(TDashboardPanelBase* panel) override;
    // The message in the panel, the frame without rows.
    void PanelFailed(TDashboardPanelBase* panel, const QString& Message) override;
    void PanelVariablesChanged(TDashboardPanelBase* panel) override;

private:
    void ConnectDatabasesShowingErrors();
    QPoint FreePlace(const QSize& Size) const;

    QWidget* canvas_ = nullptr;
    int storedWidth_ = 0;
    int storedHeight_ = 0;
    QString fileName_;
    bool modified_ = false;
};

// The dashboard of the main window; null before it exists.
TDashboard* CurrentDashboard();

// Registers the desktop TDashboard and TDashboardPanel for reading.
void RegisterDesktopDashboardClasses();

} // namespace vornal::desktop
