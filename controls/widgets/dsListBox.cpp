/*
 * Extends QListWidget with three features that share the mouse handlers: a base colour used while
 * focused, moving one item by dragging it within the list, and a frameless tooltip label showing
 * an item's full text when it is wider than the viewport. A press records the pressed row and
 * whether a reorder drag may start. Moves either drive dragOver once past the start-drag distance
 * or update the hint, and a release either drops the item or falls through to QListWidget. The
 * hint hides on press, key press, leave, scrolling, and when the feature is turned off.
 */
#include "dsListBox.h"

#include "EventGuard.h"
#include "dsControlColors.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>

namespace vornal {

namespace {

constexpr int kReorderScrollMargin = 10;

} // namespace

// hint_ is created without a parent as a top-level tooltip window, so the destructor deletes it
// explicitly.
TdsListBox::TdsListBox(QWidget* parent) : QListWidget(parent), hint_(new QLabel)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    hint_->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    hint_->setAttribute(Qt::WA_ShowWithoutActivating);
    hint_->setMargin(0);
    hint_->setAutoFillBackground(true);
    QPalette pal = hint_->palette();
    pal.setColor(QPalette::Window, ToQColor(clInfoBk, pal));
    pal.setColor(QPalette::WindowText, ToQColor(clInfoText, pal));
    hint_->setPalette(pal);
    hint_->setFont(font());
    // Scrolling moves the items away from under a hint that stays put, so the hint is hidden.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { HideHint(); });
}

TdsListBox::~TdsListBox()
{
    delete hint_;
}

void TdsListBox::SetHintForLongStrings(bool Value)
{
    hintForLongStrings_ = Value;
    // Mouse tracking delivers move events with no button held, and those events drive updateHint.
    setMouseTracking(Value);
    if (!Value)
        HideHint();
}

void TdsListBox::HideHint()
{
    hint_->hide();
}

int TdsListBox::rowAt(QPoint pos) const
{
    const QModelIndex index = indexAt(pos);
    return index.isValid() ? index.row() : -1;
}

void TdsListBox::focusInEvent(QFocusEvent* event)
{
    QPalette pal = palette();
    // The current base colour is saved on every focus-in so that focusOutEvent can restore it.
    colorBeforeFocus_ = pal.color(QPalette::Base);
    pal.setColor(QPalette::Base, ToQColor(colorOnFocus_, pal));
    setPalette(pal);
    QListWidget::focusInEvent(event);
}

void TdsListBox::focusOutEvent(QFocusEvent* event)
{
    // Restores only when a colour was actually saved.
    if (colorBeforeFocus_.isValid()) {
        QPalette pal = palette();
        pal.setColor(QPalette::Base, colorBeforeFocus_);
        setPalette(pal);
    }
    QListWidget::focusOutEvent(event);
}

void TdsListBox::updateHint(QPoint pos)
{
    const int row = rowAt(pos);
    if (row < 0) {
        HideHint();
        return;
    }
    // No hint appears over the row just pressed. Moving onto another row resets pressedIndex_, so
    // coming back shows the hint again.
    if (row == pressedIndex_)
        return;
    pressedIndex_ = -1;
    if (row == hintIndex_ && hint_->isVisible())
        return;
    QString text = item(row)->text();
    if (OnGetHintText)
        OnGetHintText(this, row, text);
    if (text.isEmpty()) {
        HideHint();
        return;
    }
    const QFontMetrics listMetrics(font());
    // The hint is skipped when the text plus one space fits the viewport. For example, with a
    // viewport of 200 and a space of 4, text up to 196 pixels wide gets no hint unless
    // AlwaysShowHint is on.
    if (!alwaysShowHint_ && viewport()->width() - listMetrics.horizontalAdvance(u' ') >= listMetrics.horizontalAdvance(text)) {
        HideHint();
        return;
    }
    const QFontMetrics hintMetrics(hint_->font());
    QRect r = visualItemRect(item(row));
    // The hint is as wide as the text plus one space, measured in the hint's font, starting at the
    // item's left edge.
    r.setRight(r.left() + hintMetrics.horizontalAdvance(text) + hintMetrics.horizontalAdvance(u' '));
    // Grows the rectangle 1 pixel to the left and raises its top by 3 pixels and its bottom by 1.
    r.adjust(-1, -3, 0, -1);
    hint_->setText(text);
    // The hint is a top-level window, so the viewport position is mapped to global coordinates.
    hint_->setGeometry(QRect(viewport()->mapToGlobal(r.topLeft()), r.size()));
    hint_->show();
    hintIndex_ = row;
}

void TdsListBox::mousePressEvent(QMouseEvent* event)
{
    HideHint();
    const QPoint pos = event->position().toPoint();
    pressedIndex_ = rowAt(pos);
    QListWidget::mousePressEvent(event);
    // QListWidget handles the press first; drop later treats currentRow as the row to move. A
    // reorder drag needs DragDropReorder, the left button and a press on an item.
    pressedForDrag_ = dragDropReorder_ && event->button() == Qt::LeftButton && pressedIndex_ >= 0;
    dragging_ = false;
    pressPos_ = pos;
}

void TdsListBox::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // While a reorder press is active, the base handler gets no moves, so the selection is not
    // dragged out.
    if (pressedForDrag_ && (event->buttons() & Qt::LeftButton)) {
        if (!dragging_ && (pos - pressPos_).manhattanLength() >= QApplication::startDragDistance())
            dragging_ = true;
        if (dragging_)
            RunGuarded([&] { dragOver(pos); });
        return;
    }
    QListWidget::mouseMoveEvent(event);
    if (hintForLongStrings_)
        RunGuarded([&] { updateHint(pos); });
}

void TdsListBox::mouseReleaseEvent(QMouseEvent* event)
{
    const bool wasDragging = dragging_;
    pressedForDrag_ = dragging_ = false;
    // Only a left-button release after a real drag drops the item; any other release goes to
    // QListWidget.
    if (wasDragging && event->button() == Qt::LeftButton) {
        const QPoint pos = event->position().toPoint();
        RunGuarded([&] { drop(pos); });
        return;
    }
    QListWidget::mouseReleaseEvent(event);
}

// Near the bottom edge over an item the list scrolls down a line, near the
// top edge up a line; the frame marks the item under the pointer.
void TdsListBox::dragOver(QPoint pos)
{
    const int height = viewport()->height();
    // Each move event near an edge scrolls one scroll-bar step. Near the bottom this happens only
    // over an item, and near the top only when not already at the top.
    if (pos.y() > height - kReorderScrollMargin && rowAt(pos) >= 0) {
        setDropTarget(-1);
        verticalScrollBar()->setValue(verticalScrollBar()->value() + 1);
    } else if (pos.y() < kReorderScrollMargin && verticalScrollBar()->value() > verticalScrollBar()->minimum()) {
        verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);
    }
    const int target = rowAt(pos);
    // The dragged item's own row is never framed.
    setDropTarget(target == currentRow() ? -1 : target);
}

void TdsListBox::drop(QPoint pos)
{
    setDropTarget(-1);
    const int from = currentRow();
    const int to = rowAt(pos);
    // Nothing moves when there is no current row or the item is dropped onto itself.
    if (from < 0 || to == from)
        return;
    QListWidgetItem* moved = takeItem(from);
    // A drop below the last item appends the item, clears the current row and the selection, and
    // reports -1 as the target.
    if (to < 0) {
        addItem(moved);
        setCurrentRow(-1);
        clearSelection();
    } else {
        insertItem(to, moved);
        setCurrentRow(to);
    }
    // For example, moving row 1 onto row 4 takes the item out, inserts it at 4 and reports (1, 4).
    if (OnReorder)
        OnReorder(this, from, to < 0 ? -1 : currentRow());
}

void TdsListBox::setDropTarget(int row)
{
    if (row == dropTarget_)
        return;
    dropTarget_ = row;
    viewport()->update();
}

void TdsListBox::paintEvent(QPaintEvent* event)
{
    QListWidget::paintEvent(event);
    // Guards against a target row that no longer exists after items were removed.
    if (dropTarget_ < 0 || dropTarget_ >= count())
        return;
    QPainter p(viewport());
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = visualItemRect(item(dropTarget_));
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
}

void TdsListBox::keyPressEvent(QKeyEvent* event)
{
    HideHint();
    QListWidget::keyPressEvent(event);
}

void TdsListBox::leaveEvent(QEvent* event)
{
    HideHint();
    QListWidget::leaveEvent(event);
    // Runs the callback the same guarded way as the other handlers.
    RunGuarded([this] {
        if (OnMouseLeave)
            OnMouseLeave(this);
    });
}

} // namespace vornal
