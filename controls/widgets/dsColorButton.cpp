/*
 * Draws a button that shows a colour swatch beside a drop arrow. A click left of the arrow reports
 * the current colour through OnSelectColor; a click on the arrow opens a drop-down palette of
 * TdsDropDownButton cells. The cells report hover back through OnHover, which moves the highlight
 * kept in highlight_. Arrow keys move that same highlight, and choosing a cell runs its OnChoose,
 * which sets the colour and closes the drop-down. "More..." opens the ColorDialog callback, by
 * default a QColorDialog.
 */
#include "dsColorButton.h"

#include "EventGuard.h"
#include "dsControlColors.h"
#include "dsDropDownForm3.h"

#include <QColorDialog>
#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace vornal {

// The sixteen colours of the palette, in the order the grid lays them out four to a row; each name
// becomes the cell's tooltip.
const TPaletteColor PaletteColors[16] = {
    {0xFFFFFF, "White"}, {0x000000, "Black"},  {0xC0C0C0, "Silver"}, {0x808080, "Gray"},
    {0x0000FF, "Red"},   {0x000080, "Maroon"}, {0x00FFFF, "Yellow"}, {0x008080, "Olive"},
    {0x00FF00, "Lime"},  {0x008000, "Green"},  {0xFFFF00, "Aqua"},   {0x808000, "Teal"},
    {0xFF0000, "Blue"},  {0x800000, "Navy"},   {0xFF00FF, "Fuchsia"}, {0x800080, "Purple"},
};

namespace {

constexpr int kPaletteCell = 20;
constexpr int kPaletteWidth = 4 * kPaletteCell;
// This is the Tag of the "More..." cell, following the colour cells' tags 0 to 15.
constexpr int kPaletteMoreIndex = 16;

bool askColorDialog(QWidget* owner, TColor& color)
{
    const QColor chosen = QColorDialog::getColor(ToQColor(color, owner->palette()), owner);
    // A cancelled dialog yields an invalid colour; the caller's colour is then left unchanged.
    if (!chosen.isValid())
        return false;
    // Red is packed into bits 0–7, green into bits 8–15 and blue into bits 16–23.
    color = TColor(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16));
    return true;
}

} // namespace

TdsDropDownButton::TdsDropDownButton(QWidget* parent) : QWidget(parent)
{
    resize(kPaletteCell, kPaletteCell);
}

void TdsDropDownButton::SetHighlighted(bool Value)
{
    if (highlighted_ == Value)
        return;
    highlighted_ = Value;
    update();
}

void TdsDropDownButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect inner = rect().adjusted(2, 2, -2, -2);
    if (!Caption.isEmpty()) {
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, Caption);
    } else {
        p.setPen(QColor(0x80, 0x80, 0x80));
        // The cell frame is drawn one pixel smaller so that the pen's right and bottom edges stay
        // inside the inset area.
        p.setBrush(Color == clNone ? QBrush(Qt::NoBrush) : QBrush(ToQColor(Color, palette())));
        p.drawRect(inner.adjusted(0, 0, -1, -1));
    }
    if (highlighted_) {
        const QColor light = ToQColor(clBtnHighlight, palette());
        const QColor shadow = ToQColor(clBtnShadow, palette());
        const QRect r = rect().adjusted(0, 0, -1, -1);
        // Light edges on the top and left with shadow below look raised; pressing swaps them so
        // the cell looks sunken.
        p.setPen(pressed_ ? shadow : light);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(pressed_ ? light : shadow);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }
}

void TdsDropDownButton::enterEvent(QEnterEvent*)
{
    if (OnHover)
        OnHover(this);
}

void TdsDropDownButton::leaveEvent(QEvent*)
{
    SetHighlighted(false);
}

void TdsDropDownButton::mousePressEvent(QMouseEvent*)
{
    pressed_ = true;
    update();
}

void TdsDropDownButton::mouseReleaseEvent(QMouseEvent* event)
{
    const bool wasPressed = pressed_;
    pressed_ = false;
    update();
    // The choice fires only when a press started on this cell and the release lands inside it, so
    // dragging off the cell cancels.
    if (wasPressed && rect().contains(event->position().toPoint()) && OnChoose)
        RunGuarded(OnChoose);
}

TdsColorButton::TdsColorButton(QWidget* parent) : QAbstractButton(parent), ColorDialog(askColorDialog)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    resize(57, 25);
}

TdsColorButton::~TdsColorButton()
{
    // The drop-down is closed only while it is still this button's palette.
    if (palette_ && DropDown() == palette_)
        CloseDropDown();
}

void TdsColorButton::SetSelectedColor(TColor Value)
{
    if (selectedColor_ == Value)
        return;
    selectedColor_ = Value;
    update();
}

void TdsColorButton::SelectColor(TColor Value)
{
    // Nothing is reported when the colour does not change; SetSelectedColor alone repaints without
    // calling OnSelectColor.
    if (Value == selectedColor_)
        return;
    SetSelectedColor(Value);
    DoSelectColor();
}

void TdsColorButton::DoSelectColor()
{
    if (OnSelectColor)
        OnSelectColor(this);
}

void TdsColorButton::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton option;
    option.initFrom(this);
    option.features = QStyleOptionButton::None;
    // The button looks pressed only while the mouse is still over it.
    if (isDown() && hot_)
        option.state |= QStyle::State_Sunken;
    if (hasFocus())
        option.features |= QStyleOptionButton::DefaultButton;
    p.drawControl(QStyle::CE_PushButtonBevel, option);

    const int w = width();
    const int h = height();
    const QColor shadow = ToQColor(clBtnShadow, palette());
    const QColor light = ToQColor(clBtnHighlight, palette());
    p.setPen(shadow);
    // At the default size of 57 by 25, the dark and light pair form a groove at x 35 and 36. The
    // arrow then runs from x 42 to 50 with its top at y 10.
    p.drawLine(w - 22, 4, w - 22, h - 5);
    p.setPen(light);
    p.drawLine(w - 21, 4, w - 21, h - 5);

    const int x0 = w - 15;
    const int y0 = h / 2 - 2;
    const QPolygon arrow({QPoint(x0, y0), QPoint(x0 + 8, y0), QPoint(x0 + 4, y0 + 4)});
    // A disabled button draws an embossed arrow and returns early, so no swatch is shown.
    if (!isEnabled()) {
        p.setPen(shadow);
        p.setBrush(shadow);
        p.drawPolygon(arrow);
        p.setPen(light);
        p.drawLine(x0 + 9, y0, x0 + 5, y0 + 5);
        return;
    }
    const QColor text = palette().color(QPalette::ButtonText);
    p.setPen(text);
    p.setBrush(text);
    p.drawPolygon(arrow);

    const int a = 6;
    p.setPen(Qt::black);
    p.setBrush(selectedColor_ == clNone ? QBrush(Qt::NoBrush) : QBrush(ToQColor(selectedColor_, palette())));
    // The swatch runs from (6,6) to 26 pixels short of the right edge and 6 above the bottom. At
    // 57 by 25 that is x 6 to 30 and y 6 to 18 after the one-pixel trim.
    p.drawRect(QRect(QPoint(a, a), QPoint(w - 26, h - a)).adjusted(0, 0, -1, -1));
}

void TdsColorButton::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    QAbstractButton::mousePressEvent(event);
}

void TdsColorButton::mouseReleaseEvent(QMouseEvent* event)
{
    // The down state is read before the base handler clears it on release.
    const bool wasDown = isDown();
    QAbstractButton::mouseReleaseEvent(event);
    if (wasDown && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        RunGuarded([&] { clickAt(event->position().toPoint()); });
}

void TdsColorButton::enterEvent(QEnterEvent* event)
{
    hot_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TdsColorButton::leaveEvent(QEvent* event)
{
    hot_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// Left of the last 22 pixels the colour is reported, on them the palette opens.
void TdsColorButton::clickAt(QPoint pos)
{
    if (pos.x() <= width() - ArrowWidth)
        DoSelectColor();
    else
        openPalette();
}

void TdsColorButton::openPalette()
{
    TDropDownForm3* form = CreateDropDown(this);
    palette_ = form;
    form->move(mapToGlobal(QPoint(0, height())));
    entries_.clear();
    highlight_ = -1;
    // With "None" the grid starts one row lower; the form is 80 wide and 100 or 120 tall. For
    // example, colour 6 sits at x 40 and y 20 without "None", or y 40 with it.
    int top = 0;
    if (showNoColor_) {
        // The "None" cell stays out of entries_, so the arrow keys and Enter never reach it; only
        // the mouse can.
        none_ = new TdsDropDownButton(form);
        none_->Caption = QStringLiteral("None");
        none_->setGeometry(0, 0, kPaletteWidth, kPaletteCell);
        none_->OnChoose = [this] { choose(clNone); };
        top = kPaletteCell;
    }
    for (int i = 0; i < 16; ++i) {
        auto* entry = new TdsDropDownButton(form);
        entry->Color = PaletteColors[i].Color;
        entry->Tag = i;
        entry->setToolTip(QString::fromLatin1(PaletteColors[i].Name));
        entry->move((i % 4) * kPaletteCell, top + (i / 4) * kPaletteCell);
        entry->OnChoose = [this, color = entry->Color] { choose(color); };
        entries_ << entry;
    }
    auto* more = new TdsDropDownButton(form);
    more->Caption = QStringLiteral("More...");
    more->Tag = kPaletteMoreIndex;
    more->setGeometry(0, top + 4 * kPaletteCell, kPaletteWidth, kPaletteCell);
    more->OnChoose = [this] { chooseMore(); };
    // entries_ ends up holding the 16 colours followed by "More...", 17 cells in all, and the
    // keyboard movement relies on this order.
    entries_ << more;
    for (int i = 0; i < entries_.size(); ++i)
        entries_[i]->OnHover = [this, i](TdsDropDownButton*) { setHighlight(i); };
    form->OnMouseFilter = [](TDropDownForm3*, TDropDownMessage&, bool& handled, bool& close) {
        // Both flags are set false for every mouse message the drop-down passes here.
        handled = false;
        close = false;
    };
    form->setFixedSize(kPaletteWidth, top + 5 * kPaletteCell);
    ShowDropDown();
}

void TdsColorButton::choose(TColor color)
{
    // The drop-down is hidden before the colour is reported, so OnSelectColor runs with the
    // palette already out of view.
    HideDropDown();
    SelectColor(color);
    CloseDropDown();
}

void TdsColorButton::chooseMore()
{
    // Hiding first keeps the palette out of the way of the modal dialog. The dialog starts from
    // the current colour, and cancelling keeps that colour.
    HideDropDown();
    TColor color = selectedColor_;
    if (ColorDialog && ColorDialog(this, color))
        SelectColor(color);
    CloseDropDown();
}

void TdsColorButton::setHighlight(int index)
{
    // Every cell is cleared before one is set, so at most one is highlighted; an index of -1
    // clears them all.
    for (const auto& entry : entries_) {
        if (entry)
            entry->SetHighlighted(false);
    }
    highlight_ = index;
    if (index >= 0 && index < entries_.size() && entries_[index])
        entries_[index]->SetHighlighted(true);
}

// Moves the highlight over the 16 colours (four a row) and "More...".
void TdsColorButton::moveHighlight(int key)
{
    const int n = int(entries_.size());
    const int h = highlight_;
    switch (key) {
    case Qt::Key_Left:
        if (h > 0)
            setHighlight(h - 1);
        break;
    case Qt::Key_Right:
        if (h < n - 1)
            setHighlight(h + 1);
        break;
    case Qt::Key_Up:
        // Up from "More..." goes to the last colour (15), not to the one above it. From the top
        // row (0 to 3) Up does nothing.
        if (h == n - 1)
            setHighlight(n - 2);
        else if (h >= 4)
            setHighlight(h - 4);
        break;
    case Qt::Key_Down:
        // Down with no highlight starts at 0. From rows 0 to 2 it moves down four; from the bottom
        // row or "More..." it lands on "More...". For example, 13 goes to 16.
        if (h < 0)
            setHighlight(0);
        else if (h < n - 5)
            setHighlight(h + 4);
        else
            setHighlight(n - 1);
        break;
    default: break;
    }
}

void TdsColorButton::keyPressEvent(QKeyEvent* event)
{
    const bool open = palette_ && palette_->isVisible();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (open && highlight_ >= 0 && highlight_ < entries_.size() && entries_[highlight_]) {
            // The callable is copied before it runs, because choosing closes the drop-down that
            // holds the cell.
            const auto chosen = entries_[highlight_]->OnChoose;
            RunGuarded(chosen);
        }
        return;
    case Qt::Key_Space:
        // Space acts as a click at the mouse pointer's position, so whether it reports the colour
        // or opens the palette depends on where the pointer is.
        RunGuarded([this] { clickAt(mapFromGlobal(QCursor::pos())); });
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Arrow keys are consumed even while the palette is closed, so they never reach the base
        // button.
        if (open)
            moveHighlight(event->key());
        return;
    default: QAbstractButton::keyPressEvent(event);
    }
}

} // namespace vornal
