/*
 * Implements a QSplitter whose handles draw a dotted surface with a central grip holding a
 * triangle. Clicking the grip collapses or restores one neighbouring widget, while pressing
 * elsewhere on the handle drags it as usual. TdsSplitter sets its orientation from its alignment
 * and creates a TdsSplitterHandle for each handle. The handles read Align, ShowGrip and GripType
 * from their owner when painting and toggling, so the setters only repaint them. Each handle keeps
 * its own collapsed state and the size to restore.
 */
#include "dsSplitter.h"

#include "EventGuard.h"
#include "dsControlColors.h"

#include <QMouseEvent>
#include <QPainter>

namespace vornal {

namespace {

constexpr int kSplitterHandleWidth = 8;

// Draws the top and left lines in the first colour and the bottom and right lines in the second.
void drawFrame3D(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

} // namespace

TdsSplitter::TdsSplitter(TSplitterAlign Align, QWidget* parent) : QSplitter(parent), align_(Align)
{
    // Left or right alignment gives a horizontal splitter; top or bottom gives a vertical one.
    setOrientation(Align == alLeft || Align == alRight ? Qt::Horizontal : Qt::Vertical);
    setHandleWidth(kSplitterHandleWidth);
}

void TdsSplitter::SetAlign(TSplitterAlign Value)
{
    align_ = Value;
    setOrientation(Value == alLeft || Value == alRight ? Qt::Horizontal : Qt::Vertical);
    repaintHandles();
}

void TdsSplitter::SetShowGrip(bool Value)
{
    showGrip_ = Value;
    repaintHandles();
}

void TdsSplitter::SetGripType(TGripType Value)
{
    gripType_ = Value;
    repaintHandles();
}

TdsSplitterHandle* TdsSplitter::Handle(int Index) const
{
    // Handles come from createHandle, which builds TdsSplitterHandle objects, so the cast matches
    // them.
    return static_cast<TdsSplitterHandle*>(handle(Index));
}

QSplitterHandle* TdsSplitter::createHandle()
{
    return new TdsSplitterHandle(orientation(), this);
}

void TdsSplitter::repaintHandles()
{
    for (int i = 0; i < count(); ++i)
        handle(i)->update();
}

TdsSplitterHandle::TdsSplitterHandle(Qt::Orientation orientation, TdsSplitter* parent)
    : QSplitterHandle(orientation, parent)
{
    setCursor(Qt::ArrowCursor);
    setAttribute(Qt::WA_Hover);
}

QRect TdsSplitterHandle::GripRect() const
{
    // With no grip the rectangle is empty and contains nothing, so every press drags.
    if (!owner()->ShowGrip())
        return {};
    const int w = width();
    const int h = height();
    if (orientation() == Qt::Horizontal)
        return QRect(QPoint(2, h / 2 - 15), QPoint(w - 2, h / 2 + 15));
    return QRect(QPoint(w / 2 - 15, 2), QPoint(w / 2 + 15, h - 2));
}

QPolygon TdsSplitterHandle::Triangle() const
{
    const int cx = width() / 2;
    const int cy = height() / 2;
    enum { Left, Right, Up, Down } direction;
    switch (owner()->Align()) {
    // When expanded, the triangle points toward the aligned side, where the neighbour would
    // collapse; when collapsed, it points back the other way.
    case alLeft: direction = collapsed_ ? Right : Left; break;
    case alRight: direction = collapsed_ ? Left : Right; break;
    case alTop: direction = collapsed_ ? Down : Up; break;
    default: direction = collapsed_ ? Up : Down; break;
    }
    switch (direction) {
    // Each triangle is 4 pixels deep and 8 wide, centred on the handle.
    case Left: return QPolygon({QPoint(cx + 2, cy - 4), QPoint(cx - 2, cy), QPoint(cx + 2, cy + 4)});
    case Right: return QPolygon({QPoint(cx - 2, cy - 4), QPoint(cx + 2, cy), QPoint(cx - 2, cy + 4)});
    case Up: return QPolygon({QPoint(cx - 4, cy + 2), QPoint(cx, cy - 2), QPoint(cx + 4, cy + 2)});
    default: return QPolygon({QPoint(cx - 4, cy - 2), QPoint(cx, cy + 2), QPoint(cx + 4, cy - 2)});
    }
}

// The widget before the handle for splitters aligned left or top, else the one after.
int TdsSplitterHandle::neighbourIndex() const
{
    // QSplitter gives a handle the index of the widget that follows it, so index - 1 is the widget
    // before it.
    const int index = splitter()->indexOf(const_cast<TdsSplitterHandle*>(this));
    const TSplitterAlign align = owner()->Align();
    return align == alLeft || align == alTop ? index - 1 : index;
}

void TdsSplitterHandle::ToggleNeighbour()
{
    const int index = neighbourIndex();
    QList<int> sizes = splitter()->sizes();
    if (index < 0 || index >= sizes.size())
        return;
    // The space goes to or comes from the widget on the other side of the handle.
    const int other = owner()->Align() == alLeft || owner()->Align() == alTop ? index + 1 : index - 1;
    if (other < 0 || other >= sizes.size())
        return;
    if (collapsed_) {
        // Restores up to the saved size but never more than both widgets share. For example, with
        // saved 120 and sizes 0 and 300, the result is 120 and 180.
        const int restored = qMin(sizeBeforeCollapse_, sizes[index] + sizes[other]);
        sizes[other] -= restored - sizes[index];
        sizes[index] = restored;
    } else {
        // Collapsing saves the neighbour's size and gives all of its space to the other widget.
        sizeBeforeCollapse_ = sizes[index];
        sizes[other] += sizes[index];
        sizes[index] = 0;
    }
    // Marked collapsible so that setSizes may shrink the neighbour to zero.
    splitter()->setCollapsible(index, true);
    splitter()->setSizes(sizes);
    collapsed_ = !collapsed_;
    update();
}

void TdsSplitterHandle::paintEvent(QPaintEvent* event)
{
    if (!owner()->ShowGrip()) {
        QSplitterHandle::paintEvent(event);
        return;
    }
    QPainter p(this);
    const QPalette& pal = palette();
    const QColor face = ToQColor(clBtnFace, pal);
    const QColor shadow = ToQColor(clBtnShadow, pal);
    const QColor light = ToQColor(clBtnHighlight, pal);
    const QRect r = rect();
    p.fillRect(r, face);
    drawFrame3D(p, r.adjusted(0, 0, -1, -1), shadow, light);
    // While pressed, the inner raised frame is left out, so the handle looks sunk.
    if (!pressed_)
        drawFrame3D(p, r.adjusted(1, 1, -2, -2), light, shadow);

    const bool raised = owner()->GripType() == gtRaised;
    const QColor first = raised ? QColor(Qt::white) : QColor(0x80, 0x80, 0x80);
    const QColor second = raised ? QColor(0x80, 0x80, 0x80) : QColor(Qt::white);
    // Fills the handle with 2×2 dots every 4 pixels, each paired with one offset by a pixel.
    // Raised grips put white over grey; others put grey over white.
    for (int i = 0; i < (width() - 2) / 4; ++i) {
        for (int j = 0; j < (height() - 2) / 4; ++j) {
            p.fillRect(4 * i + 2, 4 * j + 2, 2, 2, first);
            p.fillRect(4 * i + 3, 4 * j + 3, 2, 2, second);
        }
    }

    // The grip area is cleared to the face colour so the triangle stands on a plain background.
    p.fillRect(GripRect(), face);
    // The triangle takes the active caption colour while hovered.
    const QColor arrow = ToQColor(hot_ ? clActiveCaption : clInactiveCaption, pal);
    p.setPen(arrow);
    p.setBrush(arrow);
    p.drawPolygon(Triangle());
}

void TdsSplitterHandle::mousePressEvent(QMouseEvent* event)
{
    pressed_ = true;
    // A press outside the grip starts a normal splitter drag; a press inside it only marks the
    // handle pressed.
    dragging_ = !GripRect().contains(event->position().toPoint());
    if (dragging_)
        QSplitterHandle::mousePressEvent(event);
    update();
}

void TdsSplitterHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_)
        QSplitterHandle::mouseMoveEvent(event);
}

void TdsSplitterHandle::mouseReleaseEvent(QMouseEvent* event)
{
    pressed_ = false;
    if (dragging_) {
        dragging_ = false;
        QSplitterHandle::mouseReleaseEvent(event);
    } else if (GripRect().contains(event->position().toPoint())) {
        RunGuarded([this] { ToggleNeighbour(); });
    }
    update();
}

void TdsSplitterHandle::enterEvent(QEnterEvent* event)
{
    hot_ = true;
    update();
    QSplitterHandle::enterEvent(event);
}

void TdsSplitterHandle::leaveEvent(QEvent* event)
{
    hot_ = false;
    update();
    QSplitterHandle::leaveEvent(event);
}

} // namespace vornal
