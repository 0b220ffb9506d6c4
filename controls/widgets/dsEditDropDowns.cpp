// The drop-downs of the validated edit field: allowed values, half-hour
// times, a calendar, a month picker, and the file and folder choosers.
#include "dsEdit.h"

#include "Format.h"
#include "dsCalendar.h"
#include "dsDropDownForm3.h"
#include "dsFileUtils.h"
#include "dsListBox.h"
#include "dsMonths.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QToolButton>
#include <QVBoxLayout>

namespace vornal {

namespace {

// The time drop-down is made exactly this many rows high, so seven half hours show at once.
constexpr int kTimeListRows = 7;

// The drop-down messages carry global positions. This is true only for a non-null, visible widget
// whose own rect holds the point once it is mapped into the widget.
bool containsGlobal(QWidget* w, QPoint global)
{
    return w && w->isVisible() && w->rect().contains(w->mapFromGlobal(global));
}

} // namespace

// This is the default FileChooser: an open dialog with no title, starting at the field's text. The
// dialog returns an empty string when cancelled, which BrowseFile treats as no choice.
QString TdsCustomEdit::chooseFile(QWidget* parent, const QString& fileName)
{
    return QFileDialog::getOpenFileName(parent, QString(), fileName);
}

// A new drop-down below the field holding Control, its mouse and keys
// decided by the two handlers; an open one closes.
TDropDownForm3* TdsCustomEdit::newDropDown(QWidget* control, DropDownHandler mouse, DropDownHandler key)
{
    // Each filter lambda forwards the form's call to the chosen member handler and drops the form
    // argument, so one form type serves lists, calendars and month pickers.
    TDropDownForm3* form = CreateDropDown(this);
    form->OnMouseFilter = [this, mouse](TDropDownForm3*, TDropDownMessage& msg, bool& handled, bool& close) {
        (this->*mouse)(msg, handled, close);
    };
    form->OnKeyFilter = [this, key](TDropDownForm3*, TDropDownMessage& msg, bool& handled, bool& close) {
        (this->*key)(msg, handled, close);
    };
    // The layout has no margins, so the control fills the form and becomes the form's child.
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(control);
    // Places the form's top-left corner at the field's bottom-left corner in screen coordinates;
    // adjustSize then sizes the form to the control.
    form->move(mapToGlobal(QPoint(0, height())));
    form->adjustSize();
    return form;
}

// Takes a value from the drop-down into the field.
void TdsCustomEdit::takeValue(const QString& text, bool& close)
{
    // The CloseUp hook runs before the text changes. The value is then selected, and close tells
    // the drop-down to shut.
    CloseUp();
    SetText(text);
    editor_->selectAll();
    DoSelect();
    close = true;
}

void TdsCustomEdit::OpenDropDown()
{
    // File and folder kinds open modal choosers rather than a drop-down. Other kinds open a list
    // only when there are allowed values, so with none nothing opens.
    try {
        switch (InputType()) {
        case itDate: DropDownCalendar(); break;
        case itTime: DropDownTimes(); break;
        case itMonth: DropDownMonths(); break;
        case itFile: BrowseFile(); break;
        case itFolder: BrowseFolder(); break;
        default:
            if (!allowedValues_.isEmpty())
                DropDownList();
            break;
        }
    } catch (...) {
        // A half-built drop-down is closed before the exception travels on to the caller.
        CloseDropDown();
        throw;
    }
}

TdsListBox* TdsCustomEdit::newListBox(const QStringList& items)
{
    auto* list = new TdsListBox;
    list->SetHintForLongStrings(true);
    list->setFrameShape(QFrame::NoFrame);
    // The list is as wide as the whole field. It has no parent until newDropDown puts it into the
    // form's layout.
    list->setFixedWidth(width());
    list->addItems(items);
    if (sorted_)
        list->sortItems();
    return list;
}

void TdsCustomEdit::DropDownList()
{
    TdsListBox* list = newListBox(Captions());
    const QList<QListWidgetItem*> same = list->findItems(Text(), Qt::MatchExactly);
    // The caption equal to the text becomes current, or else the first row.
    list->setCurrentItem(same.isEmpty() ? list->item(0) : same.first());
    // This is stored before the form exists, so the handlers can find the list through the guarded
    // pointer. The pointer turns null once the list is destroyed.
    listBox_ = list;
    newDropDown(list, &TdsCustomEdit::listMouse, &TdsCustomEdit::listKey);
}

// Half hours of the day; the field's time (or now) picks the one at or before it.
void TdsCustomEdit::DropDownTimes()
{
    const QString text = Text();
    // Empty text takes the time of day from Clock; any other text must parse as a time.
    const TDateTime time = text.isEmpty() ? TimeOf(Clock()) : StrToTime(text, settings_);
    int hour, minute, second, msec;
    DecodeTime(time, hour, minute, second, msec);
    QStringList items;
    const QString separator(settings_.timeSeparator);
    for (int h = 0; h < 24; ++h) {
        const QString hh = QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0'));
        items << hh + separator + QStringLiteral("00") << hh + separator + QStringLiteral("30");
    }
    TdsListBox* list = newListBox(items);
    list->setFixedHeight(kTimeListRows * list->sizeHintForRow(0));
    // Two rows per hour: 14:20 gives row 28 ("14:00") and 14:45 gives row 29 ("14:30").
    QListWidgetItem* current = list->item(hour * 2 + (minute <= 30 ? 0 : 1));
    list->setCurrentItem(current);
    listBox_ = list;
    newDropDown(list, &TdsCustomEdit::listMouse, &TdsCustomEdit::listKey);
    // The list scrolls only after the form has laid it out, so the chosen half hour ends up as the
    // top visible row.
    list->scrollToItem(current, QAbstractItemView::PositionAtTop);
}

void TdsCustomEdit::listMouse(TDropDownMessage& msg, bool& handled, bool& close)
{
    TdsListBox* list = listBox_;
    if (!list)
        return;
    const QPoint inViewport = list->viewport()->mapFromGlobal(msg.GlobalPos);
    // A click on an item takes its caption.
    if (list->viewport()->rect().contains(inViewport)) {
        if (QListWidgetItem* item = list->itemAt(inViewport)) {
            takeValue(item->text(), close);
            return;
        }
    }
    // A click elsewhere in the list, such as on the scroll bar, is passed on to the list and keeps
    // the drop-down open. Clicks outside the list leave both flags as the form set them.
    if (containsGlobal(list, msg.GlobalPos)) {
        handled = false;
        close = false;
    }
}

void TdsCustomEdit::listKey(TDropDownMessage& msg, bool& handled, bool& close)
{
    TdsListBox* list = listBox_;
    if (!list)
        return;
    const int index = list->currentRow();
    const int count = list->count();
    // qMax guards the division when the row height is zero.
    const int rowHeight = qMax(1, list->sizeHintForRow(0));
    const int rows = list->viewport()->height() / rowHeight;
    int target = -1;
    switch (msg.Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (QListWidgetItem* item = list->currentItem()) {
            handled = true;
            takeValue(item->text(), close);
        }
        return;
    // A page moves rows-1, so the old row stays in view. With 7 visible rows and row 20 current,
    // PageUp goes to 14 and PageDown to 26; both are clamped to the list.
    case Qt::Key_PageUp: target = qMax(0, index + 1 - rows); break;
    case Qt::Key_PageDown: target = qMin(count - 1, index + rows - 1); break;
    case Qt::Key_Up: target = qMax(0, index - 1); break;
    case Qt::Key_Down: target = qMin(count - 1, index + 1); break;
    // Other keys leave handled and close untouched for the form to decide.
    default: return;
    }
    list->setCurrentRow(target);
    handled = true;
    close = false;
}

void TdsCustomEdit::DropDownCalendar()
{
    auto* calendar = new TdsCalendar;
    TDateTime date;
    // Text that is not a date leaves the calendar on its own date.
    if (TryStrToDate(Text(), date, settings_))
        calendar->SetDate(date);
    calendar_ = calendar;
    newDropDown(calendar, &TdsCustomEdit::calendarMouse, &TdsCustomEdit::calendarKey);
}

void TdsCustomEdit::calendarMouse(TDropDownMessage& msg, bool&, bool& close)
{
    TdsCalendar* calendar = calendar_;
    // Clicks never close the calendar unless a day is taken; the month buttons are tested before
    // the day grid.
    close = false;
    if (!calendar)
        return;
    if (containsGlobal(calendar->NextButton(), msg.GlobalPos)) {
        calendar->NextMonth();
        return;
    }
    if (containsGlobal(calendar->PriorButton(), msg.GlobalPos)) {
        calendar->PriorMonth();
        return;
    }
    const QDate day = calendar->DateAt(calendar->mapFromGlobal(msg.GlobalPos));
    if (day.isValid())
        takeValue(FormatDateTime(editor_->Validator().DisplayFormat, FromQDate(day), settings_), close);
}

void TdsCustomEdit::calendarKey(TDropDownMessage& msg, bool& handled, bool& close)
{
    TdsCalendar* calendar = calendar_;
    if (!calendar)
        return;
    const bool ctrl = msg.Modifiers & Qt::ControlModifier;
    const QDate shown = calendar->ShownDate();
    switch (msg.Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        handled = true;
        // The picked date is written in the validator's display format, the same format used for
        // clicks.
        takeValue(FormatDateTime(editor_->Validator().DisplayFormat, calendar->Date(), settings_), close);
        return;
    // Only Enter marks the key as handled. PageUp moves forward and PageDown back, by a year with
    // Ctrl. The arrows move the shown date by a day or a week.
    case Qt::Key_Space: calendar->ShowToday(); return;
    case Qt::Key_PageUp: ctrl ? calendar->NextYear() : calendar->NextMonth(); return;
    case Qt::Key_PageDown: ctrl ? calendar->PriorYear() : calendar->PriorMonth(); return;
    case Qt::Key_Left: calendar->ChangeDate(false, true, shown, shown.addDays(-1)); return;
    case Qt::Key_Right: calendar->ChangeDate(false, true, shown, shown.addDays(1)); return;
    case Qt::Key_Up: calendar->ChangeDate(false, true, shown, shown.addDays(-7)); return;
    case Qt::Key_Down: calendar->ChangeDate(false, true, shown, shown.addDays(7)); return;
    default: return;
    }
}

void TdsCustomEdit::DropDownMonths()
{
    auto* months = new TdsMonths;
    months->setFixedWidth(206);
    months->SetSelectedShape(ssRectangle);
    TDateTime date;
    // A day of "01" is put in front so a month-only text can parse as a full date. On failure the
    // picker keeps its own month.
    if (TryStrToDate(QStringLiteral("01") + settings_.dateSeparator + Text(), date, settings_))
        months->SetDate(date);
    months_ = months;
    newDropDown(months, &TdsCustomEdit::monthsMouse, &TdsCustomEdit::monthsKey);
}

void TdsCustomEdit::monthsMouse(TDropDownMessage& msg, bool&, bool& close)
{
    TdsMonths* months = months_;
    close = false;
    if (!months)
        return;
    if (containsGlobal(months->NextButton(), msg.GlobalPos)) {
        months->NextMonth();
        return;
    }
    if (containsGlobal(months->PriorButton(), msg.GlobalPos)) {
        months->PriorMonth();
        return;
    }
    const int month = months->MonthAt(months->mapFromGlobal(msg.GlobalPos));
    // MonthAt gives 0 where no month lies under the point.
    if (month == 0)
        return;
    // The year comes from the shown month, and the day is always the first.
    const TDateTime first = EncodeDate(months->ShownMonth().year(), month, 1);
    takeValue(FormatDateTime(editor_->Validator().DisplayFormat, first, settings_), close);
}

// Enter takes the month and still reaches the field, which moves the focus on.
void TdsCustomEdit::monthsKey(TDropDownMessage& msg, bool& handled, bool& close)
{
    TdsMonths* months = months_;
    if (!months)
        return;
    const QDate shown = months->ShownMonth();
    // Handled by default; Enter and unknown keys clear it so the field still sees them. Unlike the
    // calendar, PageUp steps back here.
    handled = true;
    switch (msg.Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        handled = false;
        takeValue(FormatDateTime(editor_->Validator().DisplayFormat, months->Date(), settings_), close);
        return;
    case Qt::Key_Space: months->ShowThisMonthNow(); return;
    case Qt::Key_PageUp: months->PriorMonth(); return;
    case Qt::Key_PageDown: months->NextMonth(); return;
    case Qt::Key_Up: months->ChangeDate(shown, shown.addMonths(-1)); return;
    case Qt::Key_Down: months->ChangeDate(shown, shown.addMonths(1)); return;
    default: handled = false; return;
    }
}

void TdsCustomEdit::BrowseFile()
{
    // With no FileChooser, or a cancelled one, the text stays as it was.
    const QString chosen = FileChooser ? FileChooser(this, Text()) : QString();
    if (!chosen.isEmpty())
        SetText(chosen);
}

// The folder browser rooted at the field's folder when it names one.
void TdsCustomEdit::BrowseFolder()
{
    const QString text = Text();
    // The dialog starts at the text only when that text names an existing folder. The text changes
    // only when BrowseForFolder reports success.
    const QString root = !text.isEmpty() && QFileInfo(text).isDir() ? text : QString();
    QString folder = text;
    if (BrowseForFolder(LabelCaption(), root, folder, false))
        SetText(folder);
}

// Typing into a field with a free list of allowed values filters the list.
void TdsCustomEdit::filterDropDownList()
{
    // Typing opens the drop-down first when it is closed and the field can be modified.
    if (!IsDropDownShown() && CanModify())
        OpenDropDown();
    TdsListBox* list = listBox_;
    // The rest runs only when this field's own list drop-down is open, not another field's or a
    // calendar.
    if (!list || !DropDown() || DropDown()->DropDownOwner != this)
        return;
    const QString wanted = Text().toUpper();
    list->clear();
    // The list is rebuilt from all captions each time, so deleting characters brings rows back.
    // The match is a case-insensitive prefix: "br" keeps "Brown" and "bravo", and empty text keeps
    // everything.
    for (const QString& caption : Captions()) {
        if (caption.toUpper().startsWith(wanted))
            list->addItem(caption);
    }
    list->setCurrentRow(0);
    // When nothing matches the drop-down closes; otherwise it is shown again to fit the new rows.
    if (list->count() == 0)
        CloseDropDown();
    else
        ShowDropDown();
}

} // namespace vornal
