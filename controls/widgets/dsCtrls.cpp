/*
 * Implements the flat panel and two input controls that store their state. The panel uses its
 * bevel and border settings only to work out content margins and to decide whether to draw a
 * one-pixel outline; then it paints its fill and caption. The check box recolours itself when
 * focus changes and turns Enter into a focus move. The radio group keeps its radio buttons in a
 * QButtonGroup whose ids equal the item indexes, so the checked id is the item index. Both
 * controls read and write ValidatedSettingsSection under their objectName.
 */
#include "dsCtrls.h"

#include "dsControlColors.h"
#include "dsWidgetUtils.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vornal {

TdsCustomPanel::TdsCustomPanel(QWidget* parent) : QFrame(parent)
{
    updateMargins();
}

void TdsCustomPanel::SetCaption(const QString& Value)
{
    caption_ = Value;
    update();
}

void TdsCustomPanel::SetAlignment(TAlignment Value)
{
    alignment_ = Value;
    update();
}

void TdsCustomPanel::SetBevelInner(TBevelCut Value)
{
    bevelInner_ = Value;
    updateMargins();
}

void TdsCustomPanel::SetBevelOuter(TBevelCut Value)
{
    bevelOuter_ = Value;
    updateMargins();
}

void TdsCustomPanel::SetBevelWidth(int Value)
{
    // A bevel is at least one pixel wide; 0 or a negative value becomes 1.
    bevelWidth_ = qMax(1, Value);
    updateMargins();
}

void TdsCustomPanel::SetBorderWidth(int Value)
{
    borderWidth_ = qMax(0, Value);
    updateMargins();
}

void TdsCustomPanel::SetColor(TColor Value)
{
    color_ = Value;
    update();
}

// Children keep clear of the bevels and the border.
void TdsCustomPanel::updateMargins()
{
    // Each bevel that is not bvNone adds its width once. Example: a border of 2 with both bevels
    // of width 1 gives margins of 4 on every side.
    const int m = borderWidth_ + (bevelOuter_ != bvNone ? bevelWidth_ : 0) + (bevelInner_ != bvNone ? bevelWidth_ : 0);
    setContentsMargins(m, m, m, m);
    update();
}

void TdsCustomPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ToQColor(color_, palette()));
    if (bevelInner_ != bvNone || bevelOuter_ != bvNone) {
        // The bevel cut itself is not drawn; any bevel other than bvNone gets the same single
        // outline in clGradientInactiveCaption.
        p.setPen(ToQColor(clGradientInactiveCaption, palette()));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    if (caption_.isEmpty())
        return;
    // Indexed by alignment_, so the order of this array follows the order of the TAlignment
    // values.
    const int flags[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(contentsRect(), flags[alignment_] | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextExpandTabs,
               caption_);
}

TdsCheckBox::TdsCheckBox(QWidget* parent) : TdsCheckBox(QString(), parent) {}

TdsCheckBox::TdsCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent)
{
    setAutoFillBackground(true);
    // Starts with the unfocused background; focusInEvent and focusOutEvent switch it between
    // EditFocusedColor and clWindow.
    setColors(clWindow);
}

void TdsCheckBox::SaveSettings(IniFile& Ini)
{
    Ini.writeBool(ValidatedSettingsSection, objectName(), isChecked());
}

void TdsCheckBox::LoadSettings(IniFile& Ini)
{
    // The current state is the default, so a missing key leaves the box unchanged.
    setChecked(Ini.readBool(ValidatedSettingsSection, objectName(), isChecked()));
}

void TdsCheckBox::keyPressEvent(QKeyEvent* event)
{
    // Enter moves to nextControl_ and is consumed, so the box never toggles on Enter.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        FocusNextControl(this, nextControl_);
        return;
    }
    QCheckBox::keyPressEvent(event);
}

void TdsCheckBox::focusInEvent(QFocusEvent* event)
{
    setColors(EditFocusedColor);
    QCheckBox::focusInEvent(event);
}

void TdsCheckBox::focusOutEvent(QFocusEvent* event)
{
    setColors(clWindow);
    QCheckBox::focusOutEvent(event);
}

void TdsCheckBox::setColors(TColor background)
{
    QPalette pal = palette();
    // Colours are resolved against the box's current palette, so system colours such as clInfoBk
    // map to palette roles.
    pal.setColor(QPalette::Window, ToQColor(background, pal));
    pal.setColor(QPalette::WindowText, ToQColor(clWindowText, pal));
    setPalette(pal);
}

TdsRadioGroup::TdsRadioGroup(QWidget* parent) : QGroupBox(parent), buttons_(new QButtonGroup(this))
{
    new QVBoxLayout(this);
    connect(buttons_, &QButtonGroup::idClicked, this, &TdsRadioGroup::ItemIndexChanged);
}

void TdsRadioGroup::SetItems(const QStringList& Value)
{
    // Read before the old buttons are deleted, because checkedId depends on them.
    const int index = ItemIndex();
    for (QAbstractButton* b : buttons_->buttons())
        delete b;
    items_ = Value;
    for (int i = 0; i < items_.size(); ++i) {
        auto* button = new QRadioButton(items_[i], this);
        // The id is the item's index, which lets ItemIndex and SetItemIndex work with button ids
        // directly.
        buttons_->addButton(button, i);
        layout()->addWidget(button);
    }
    // Keeps the old index when it still fits. Example: index 2 with a new list of two items gives
    // -1. An index of -1 returns early without emitting, since nothing is checked after the
    // rebuild.
    SetItemIndex(index < items_.size() ? index : -1);
}

int TdsRadioGroup::ItemIndex() const
{
    return buttons_->checkedId();
}

void TdsRadioGroup::SetItemIndex(int Value)
{
    // Clamped to -1..count-1. With three items, 7 becomes 2 and -5 becomes -1.
    Value = qBound(-1, Value, int(items_.size()) - 1);
    if (Value == ItemIndex())
        return;
    if (QAbstractButton* b = buttons_->button(Value)) {
        b->setChecked(true);
    } else if (QAbstractButton* checked = buttons_->checkedButton()) {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // turned off just long enough to clear it.
        buttons_->setExclusive(false);
        checked->setChecked(false);
        buttons_->setExclusive(true);
    }
    // Clicks by the user reach ItemIndexChanged through the idClicked connection in the
    // constructor; this emit covers changes made in code.
    emit ItemIndexChanged(ItemIndex());
}

void TdsRadioGroup::SaveSettings(IniFile& Ini)
{
    Ini.writeInteger(ValidatedSettingsSection, objectName(), ItemIndex());
}

void TdsRadioGroup::LoadSettings(IniFile& Ini)
{
    SetItemIndex(int(Ini.readInteger(ValidatedSettingsSection, objectName(), ItemIndex())));
}

} // namespace vornal
