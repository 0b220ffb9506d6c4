/*
 * Implements moving and resizing a panel with the mouse. A left press on the caption, seen through
 * eventFilter, starts a Move drag. A left press on the BorderWidth strip starts a Resize drag with
 * the edges that EdgesAt reports. BeginDrag records the start mouse position and geometry, and
 * each DragTo recomputes the bounds from those using the total mouse offset. EndDrag marks the
 * dashboard modified when the geometry changed and realigns the canvas once. A maximised panel
 * neither drags nor shows resize cursors.
 */
#include "DashboardPanel.h"

#include "DashboardCanvas.h"

#include <QLabel>
#include <QMouseEvent>

// Moving a panel by its caption and resizing it by its edges.
namespace vornal::desktop {

namespace {

constexpr QSize MinimumPanelSize(80, 60);

} // namespace

Qt::Edges TDashboardPanel::EdgesAt(const QPoint& pos) const
{
    // A corner gives two edges; on a panel 300 wide, x values 0 to 3 give the left edge and 296 to
    // 299 give the right edge.
    Qt::Edges edges;
    if (pos.x() < BorderWidth)
        edges |= Qt::LeftEdge;
    if (pos.x() >= width() - BorderWidth)
        edges |= Qt::RightEdge;
    if (pos.y() < BorderWidth)
        edges |= Qt::TopEdge;
    if (pos.y() >= height() - BorderWidth)
        edges |= Qt::BottomEdge;
    return edges;
}

void TDashboardPanel::BeginDrag(TDrag mode, const QPointF& globalPos, Qt::Edges edges)
{
    // drag_ stays None, so the moves and the release that follow do nothing.
    if (savedBounds_)
        return; // a maximised panel stays where it is
    drag_ = mode;
    dragEdges_ = edges;
    dragStart_ = globalPos;
    // Bounds are always computed from this starting geometry and the total offset rather than step
    // by step.
    dragGeometry_ = geometry();
    raise();
}

void TDashboardPanel::DragTo(const QPointF& globalPos)
{
    // The offset is measured in global coordinates, so it stays valid while the panel itself moves
    // under the mouse.
    const QPoint delta = (globalPos - dragStart_).toPoint();
    QRect bounds = dragGeometry_;
    if (drag_ == TDrag::Move) {
        // Clamped at 0 so the panel never goes left of or above the canvas origin; there is no
        // limit right or down because Realign grows the canvas.
        bounds.moveTopLeft(QPoint(qMax(0, bounds.x() + delta.x()), qMax(0, bounds.y() + delta.y())));
    } else {
        if (dragEdges_ & Qt::LeftEdge)
            bounds.setLeft(qBound(0, bounds.left() + delta.x(), bounds.right() - MinimumPanelSize.width()));
        if (dragEdges_ & Qt::RightEdge)
            bounds.setRight(qMax(bounds.left() + MinimumPanelSize.width(), bounds.right() + delta.x()));
        if (dragEdges_ & Qt::TopEdge)
            bounds.setTop(qBound(0, bounds.top() + delta.y(), bounds.bottom() - MinimumPanelSize.height()));
        if (dragEdges_ & Qt::BottomEdge)
            bounds.setBottom(qMax(bounds.top() + MinimumPanelSize.height(), bounds.bottom() + delta.y()));
    }
    setGeometry(bounds);
}

void TDashboardPanel::EndDrag()
{
    if (drag_ == TDrag::None)
        return;
    drag_ = TDrag::None;
    if (TDashboard* dashboard = Dashboard()) {
        // A click that did not move anything leaves the modified flag alone.
        if (geometry() != dragGeometry_)
            dashboard->SetModified(true);
        dashboard->Realign();
    }
}

bool TDashboardPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != lblCaption_)
        return QFrame::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            BeginDrag(TDrag::Move, mouse->globalPosition(), {});
        // The press is consumed even when no drag starts, so the label never receives it.
        return true;
    }
    case QEvent::MouseMove:
        if (drag_ == TDrag::Move)
            DragTo(static_cast<QMouseEvent*>(event)->globalPosition());
        return true;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            EndDrag();
        return true;
    case QEvent::Resize:
        ElideCaption();
        // Returns false so that the label still handles its own resize.
        return false;
    default:
        return QFrame::eventFilter(watched, event);
    }
}

void TDashboardPanel::mousePressEvent(QMouseEvent* event)
{
    const Qt::Edges edges = EdgesAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && edges)
        BeginDrag(TDrag::Resize, event->globalPosition(), edges);
    // Accepting keeps the press from reaching the canvas behind the panel.
    event->accept();
}

void TDashboardPanel::mouseMoveEvent(QMouseEvent* event)
{
    if (drag_ == TDrag::Resize) {
        DragTo(event->globalPosition());
    } else if (!savedBounds_) {
        const Qt::Edges edges = EdgesAt(event->position().toPoint());
        // A top-left or bottom-right corner gets the falling diagonal cursor, and the other two
        // corners get the rising one.
        if ((edges & Qt::LeftEdge && edges & Qt::TopEdge) || (edges & Qt::RightEdge && edges & Qt::BottomEdge))
            setCursor(Qt::SizeFDiagCursor);
        else if ((edges & Qt::RightEdge && edges & Qt::TopEdge) || (edges & Qt::LeftEdge && edges & Qt::BottomEdge))
            setCursor(Qt::SizeBDiagCursor);
        else if (edges & (Qt::LeftEdge | Qt::RightEdge))
            setCursor(Qt::SizeHorCursor);
        else if (edges & (Qt::TopEdge | Qt::BottomEdge))
            setCursor(Qt::SizeVerCursor);
        else
            unsetCursor();
    }
    event->accept();
}

void TDashboardPanel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && drag_ == TDrag::Resize)
        EndDrag();
    event->accept();
}

} // namespace vornal::desktop
