/*
 * Implements a QLabel subclass that draws a two-line bevel on chosen sides and reserves margins
 * for it. It can let the user select its text, and on a right click it pops up either its own menu
 * or one lazily created TdsLabelMenu shared by all labels. Changing the border, border width or
 * auto-size recomputes the content margins through updateInsets, and paintEvent draws the bevel
 * over what QLabel paints. Before a TdsLabelMenu pops up, contextMenuEvent points it at the
 * clicked label, so its copy action reads that label's selection or caption.
 */
#include "dsLabel.h"

#include "EventGuard.h"
#include "dsControlColors.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

namespace vornal {

namespace {

// QPointer turns null if the menu is deleted, so LabelMenu builds a new one on its next call.
QPointer<TdsLabelMenu> sharedLabelMenu;

void freeLabelMenu()
{
    // Runs as a QApplication post routine; if the menu is already gone, data() is null and
    // deleting null does nothing.
    delete sharedLabelMenu.data();
}

// Colours of the left/top and the right/bottom line of a bevel cut.
struct BevelColors {
    QColor leftTop;
    QColor rightBottom;
};

// bvLowered puts the shadow on the left/top and the highlight on the right/bottom, and bvRaised
// swaps them. Any other cut paints both lines in the label's own background colour, so they blend
// in.
BevelColors bevelColors(TBevelCut cut, const QLabel& label)
{
    const QPalette& pal = label.palette();
    switch (cut) {
    case bvLowered: return {ToQColor(clBtnShadow, pal), ToQColor(clBtnHighlight, pal)};
    case bvRaised: return {ToQColor(clBtnHighlight, pal), ToQColor(clBtnShadow, pal)};
    default: {
        const QColor own = pal.color(label.backgroundRole());
        return {own, own};
    }
    }
}

} // namespace

TdsLabelMenu* LabelMenu()
{
    // The menu is built on first use, and the cleanup routine is registered each time one is
    // built.
    if (!sharedLabelMenu) {
        sharedLabelMenu = new TdsLabelMenu;
        qAddPostRoutine(freeLabelMenu);
    }
    return sharedLabelMenu;
}

TdsLabel::TdsLabel(QWidget* parent) : TdsLabel(QString(), parent) {}

TdsLabel::TdsLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

void TdsLabel::SetBorder(TLabelBorder Value)
{
    if (border_ == Value)
        return;
    border_ = Value;
    updateInsets();
}

void TdsLabel::SetBorderWidth(int Value)
{
    if (borderWidth_ == Value)
        return;
    // Negative widths are stored as 0.
    borderWidth_ = qMax(0, Value);
    updateInsets();
}

void TdsLabel::SetBevelInner(TBevelCut Value)
{
    bevelInner_ = Value;
    update();
}

void TdsLabel::SetBevelOuter(TBevelCut Value)
{
    bevelOuter_ = Value;
    update();
}

void TdsLabel::SetAutoSize(bool Value)
{
    autoSize_ = Value;
    updateInsets();
}

// The text keeps 2 pixels from each side with a border line, then BorderWidth.
void TdsLabel::updateInsets()
{
    // Each bordered side gets 2 pixels for its two bevel lines, plus BorderWidth. For example,
    // lbLeft|lbTop with width 3 gives margins of 5, 5, 3, 3 (left, top, right, bottom).
    auto inset = [this](int side) { return ((border_ & side) ? 2 : 0) + borderWidth_; };
    setContentsMargins(inset(lbLeft), inset(lbTop), inset(lbRight), inset(lbBottom));
    // sizeHint includes the new margins, so an auto-sized label grows or shrinks with the border.
    if (autoSize_)
        resize(sizeHint());
    update();
}

void TdsLabel::SetCanSelectText(bool Value)
{
    canSelectText_ = Value;
    setTextInteractionFlags(Value ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
}

QString TdsLabel::SelectedText() const
{
    return canSelectText_ ? selectedText() : QString();
}

void TdsLabel::SetSelectedText(const QString& Value)
{
    // Does nothing while selection is off or when the same text is already selected.
    if (!canSelectText_ || Value == SelectedText())
        return;
    // An empty Value, or one not found in the caption, clears the selection. Otherwise the first
    // match is selected: for caption "abcabc" and Value "bc", that is start 1, length 2.
    const qsizetype start = Value.isEmpty() ? -1 : text().indexOf(Value);
    if (start < 0)
        setSelection(0, 0);
    else
        setSelection(int(start), int(Value.size()));
}

void TdsLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!border_)
        return;
    QPainter p(this);
    const BevelColors outer = bevelColors(bevelOuter_, *this);
    const BevelColors inner = bevelColors(bevelInner_, *this);
    const int w = width();
    const int h = height();
    // The outer line sits on the edge pixel and the inner line one pixel inward. Where two sides
    // meet, their lines overlap at the corner.
    if (border_ & lbLeft) {
        p.setPen(outer.leftTop);
        p.drawLine(0, 0, 0, h - 1);
        p.setPen(inner.leftTop);
        p.drawLine(1, 0, 1, h - 1);
    }
    if (border_ & lbTop) {
        p.setPen(outer.leftTop);
        p.drawLine(0, 0, w - 1, 0);
        p.setPen(inner.leftTop);
        p.drawLine(0, 1, w - 1, 1);
    }
    if (border_ & lbRight) {
        p.setPen(outer.rightBottom);
        p.drawLine(w - 1, 0, w - 1, h - 1);
        p.setPen(inner.rightBottom);
        p.drawLine(w - 2, 0, w - 2, h - 1);
    }
    if (border_ & lbBottom) {
        p.setPen(outer.rightBottom);
        p.drawLine(0, h - 1, w - 1, h - 1);
        p.setPen(inner.rightBottom);
        p.drawLine(0, h - 2, w - 1, h - 2);
    }
}

void TdsLabel::contextMenuEvent(QContextMenuEvent* event)
{
    // popupMenu_ is a QPointer, so if a custom menu is deleted the label falls back to the shared
    // one.
    QMenu* menu = popupMenu_ ? popupMenu_.data() : LabelMenu();
    // Only a TdsLabelMenu is told which label it serves; any other menu pops up unchanged.
    if (auto* labelMenu = qobject_cast<TdsLabelMenu*>(menu))
        labelMenu->SetLabel(this);
    menu->popup(event->globalPos());
    event->accept();
}

void TdsLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // Focus moves only when the left button is released inside the label's own rectangle.
    if (event->button() == Qt::LeftButton && focusControl_ && rect().contains(event->position().toPoint()))
        focusControl_->setFocus(Qt::MouseFocusReason);
}

TdsLabelMenu::TdsLabelMenu(QWidget* parent) : QMenu(parent)
{
    copy_ = addAction(QStringLiteral("Kopiraj"));
    copy_->setData(1);
    connect(copy_, &QAction::triggered, this, [this] { RunGuarded([this] { copyText(); }); });
}

void TdsLabelMenu::copyText()
{
    // label_ is a QPointer, so copying does nothing if the label was deleted after the menu
    // opened.
    if (!label_)
        return;
    const QString selected = label_->SelectedText();
    // SelectedText is empty while selection is off, so in that case the whole caption is copied.
    QApplication::clipboard()->setText(selected.isEmpty() ? label_->text() : selected);
}

} // namespace vornal
