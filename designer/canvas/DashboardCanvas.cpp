/*
 * Implements the desktop dashboard as a scroll area whose inner canvas widget holds the panels as
 * child widgets. Realign sizes the canvas to cover every shown panel and at least the visible
 * area. A new panel goes to the first grid cell that no shown panel overlaps. Deleting a panel
 * hides it, frees its frame and item, and defers freeing the panel itself. OpenProject and
 * RefreshAll both connect the databases first, then load or reload the items, and finally pass the
 * project to every panel's frame through NotifyProjectChanged.
 */
#include "DashboardCanvas.h"

#include "ClassRegistry.h"
#include "DashboardItem.h"
#include "DashboardPanel.h"
#include "DashboardProject.h"
#include "Exception.h"
#include "FrmDashboard.h"
#include "dsMsgBox.h"

#include <algorithm>

namespace vornal::desktop {

const TClassInfo& TDashboard::StaticClassInfo()
{
    // Built on the first call; every later call returns the same object.
    static const TClassInfo info = DescribeClass<TDashboard>();
    return info;
}

void RegisterDesktopDashboardClasses()
{
    RegisterClass<TDashboard>();
    RegisterClass<TDashboardPanel>();
}

// The scroll area starts without a parent widget, because the owner only places it in the
// component tree.
TDashboard::TDashboard(TComponent* owner) : QScrollArea(nullptr), TDashboardBase(owner)
{
    setFrameShape(QFrame::NoFrame);
    // With resizing off, the canvas keeps the size Realign gives it, and the scroll bars follow
    // that size.
    setWidgetResizable(false);
    canvas_ = new QWidget;
    canvas_->setObjectName(QStringLiteral("DashboardCanvas"));
    setWidget(canvas_);
}

TDashboard::~TDashboard()
{
    // The panels go while the items and the project still exist, before DestroyComponents frees
    // the remaining components.
    for (TDashboardPanel* panel : DesktopPanels())
        delete panel;
    DestroyComponents();
}

std::vector<TDashboardPanel*> TDashboard::DesktopPanels() const
{
    std::vector<TDashboardPanel*> panels;
    // Panels() can also hold base panels of other kinds, and those are left out.
    for (TDashboardPanelBase* panel : Panels())
        if (auto* desktopPanel = dynamic_cast<TDashboardPanel*>(panel))
            panels.push_back(desktopPanel);
    return panels;
}

// The first cell of a grid of panel-sized cells, left to right as many as the
// visible width holds (at least one), then top to bottom, that no shown panel
// overlaps.
QPoint TDashboard::FreePlace(const QSize& Size) const
{
    std::vector<QRect> taken;
    for (QObject* child : canvas_->children())
        if (auto* panel = qobject_cast<QWidget*>(child); panel && !panel->isHidden())
            taken.push_back(panel->geometry());
    // With a viewport 700 wide and 300 x 300 panels, columns is 2, so cell 3 lies at (300, 300).
    const int columns = qMax(1, viewport()->width() / Size.width());
    // There is no upper bound because taken holds finitely many rectangles, so some row far enough
    // down is always free.
    for (int cell = 0;; ++cell) {
        const QRect place(QPoint(cell % columns * Size.width(), cell / columns * Size.height()), Size);
        if (std::none_of(taken.begin(), taken.end(), [&](const QRect& r) { return r.intersects(place); }))
            return place.topLeft();
    }
}

TDashboardPanel* TDashboard::AddPanel()
{
    const QSize size(300, 300);
    const QPoint place = FreePlace(size);
    auto* panel = new TDashboardPanel(this);
    panel->SetName(NewPanelName());
    panel->setGeometry(QRect(place, size));
    // The canvas is grown first so that ensureVisible can scroll to a panel placed beyond the old
    // extent.
    Realign();
    // The centre of the panel is given with half its size as margins, so the whole panel comes
    // into view when the viewport is large enough.
    ensureVisible(place.x() + size.width() / 2, place.y() + size.height() / 2, size.width() / 2, size.height() / 2);
    return panel;
}

void TDashboard::DeletePanel(TDashboardPanel* Panel)
{
    // Hiding the panel first makes Realign and FreePlace ignore it while it stays a child until
    // deleteLater runs.
    Panel->hide();
    TDashboardItem* item = Panel->Item();
    // The frame is freed before the item it shows is deleted.
    Panel->DestroyFrame();
    RemoveComponent(Panel);
    if (item) {
        try {
            // A failure to deactivate is ignored so that the item is still freed.
            item->SetActive(false);
        } catch (const Exception&) {
            // The item goes anyway.
        }
        delete item;
    }
    // Deferred because DeletePanel is reached from the panel's own Options menu handler, which is
    // still running.
    Panel->deleteLater();
    modified_ = true;
    Realign();
}

void TDashboard::ConnectDatabasesShowingErrors()
{
    std::vector<TDatabaseError> errors;
    // Connecting goes on past a failure; each collected error then gets its own message.
    ConnectDatabases(errors);
    for (const TDatabaseError& error : errors)
        ShowError(error.Message);
}

void TDashboard::OpenProject()
{
    TProjectOpenResult result;
    MovePanelsOntoCanvas();
    // A false result from AdoptProject marks the project missing, and the result's messages are
    // shown one per line.
    result.ProjectMissing = !AdoptProject();
    if (result.ProjectMissing)
        ShowError(result.Messages().join(u'\n'));
    // Databases are connected before the items receive the project and before BuildView opens
    // them; frames hear of the project last, once BuildView has made them.
    ConnectDatabasesShowingErrors();
    AssignProjectToItems();
    for (TDashboardPanel* panel : DesktopPanels())
        panel->BuildView();
    NotifyProjectChanged();
}

void TDashboard::RefreshAll()
{
    ConnectDatabasesShowingErrors();
    // Failures are collected rather than thrown, so that every item is tried and the frames are
    // still notified before the exception is raised.
    const QStringList failures = ReloadItems();
    NotifyProjectChanged();
    if (!failures.isEmpty())
        throw Exception(failures.join(u'\n'));
}

void TDashboard::PanelReloaded(TDashboardPanelBase* panel)
{
    if (auto* desktop = dynamic_cast<TDashboardPanel*>(panel))
        desktop->ShowReloaded();
}

void TDashboard::PanelFailed(TDashboardPanelBase* panel, const QString& Message)
{
    if (auto* desktop = dynamic_cast<TDashboardPanel*>(panel))
        desktop->ShowFailure(Message);
}

void TDashboard::PanelVariablesChanged(TDashboardPanelBase* panel)
{
    if (auto* desktop = dynamic_cast<TDashboardPanel*>(panel); desktop && desktop->Frame())
        desktop->Frame()->ShowDescription();
}

void TDashboard::FitMainForm(QWidget* MainForm, const QSize& CanvasArea) const
{
    // Take a main window of 1000 x 800 holding a canvas area of 900 x 700, with a stored size of
    // 600 x 400: the window is resized to 700 x 500.
    const int width = storedWidth_ > 0 ? storedWidth_ : CanvasArea.width();
    const int height = storedHeight_ > 0 ? storedHeight_ : CanvasArea.height();
    MainForm->resize(MainForm->size() + QSize(width, height) - CanvasArea);
}

void TDashboard::NotifyProjectChanged()
{
    for (TDashboardPanel* panel : DesktopPanels())
        if (panel->Frame())
            panel->Frame()->ProjectChanged(Project());
}

void TDashboard::Realign()
{
    QSize extent = viewport()->size();
    // QRect's right and bottom are inclusive, so a panel at x 300 that is 300 wide ends at 599 and
    // needs a width of 600.
    for (QObject* child : canvas_->children())
        if (auto* panel = qobject_cast<QWidget*>(child); panel && !panel->isHidden())
            extent = extent.expandedTo(QSize(panel->geometry().right() + 1, panel->geometry().bottom() + 1));
    canvas_->resize(extent);
}

void TDashboard::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // The base class handles the resize first; the canvas is then regrown for the new viewport
    // size.
    Realign();
}

} // namespace vornal::desktop
