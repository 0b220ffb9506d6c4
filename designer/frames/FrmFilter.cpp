/*
 * Builds the filter frame: one row per prompted project variable, followed by a Refresh button.
 * Each row pairs a wrapping label with an editor chosen by FilterEditorKind: a date picker, a
 * combo box or a line edit. All of them sit on a panel inside a scroll area that scrolls only
 * vertically. ProjectChanged rebuilds the rows, LayOutRows places them whenever the scroll area
 * resizes, and Refresh passes what CommitChangedFilterEditors returns to the dashboard host. For
 * printing, each child that implements IFilterPrintable paints itself into its on-screen geometry,
 * scaled from the host's size to the page rectangle.
 */
#include "FrmFilter.h"

#include "ActionGuard.h"
#include "DashboardProject.h"
#include "DashboardVariables.h"
#include "FramePrint.h"
#include "dsMsgBox.h"
#include "dsPrinter.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStyle>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>

namespace vornal::desktop {

namespace {

// These are layout sizes in pixels: the first row's top, the step from one row to the next, the
// label and editor heights, and the Refresh button's size.
constexpr int kFirstRow = 8;
constexpr int kRowStep = 30;
constexpr int kLabelHeight = 17;
constexpr int kEditorHeight = 22;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 25;
constexpr int kNarrowestLabel = 100; // beside its editor
// Stands for "no date" in the date picker, shown as a blank; the first date
// the picker takes otherwise.
const QDate kNoDate(1752, 9, 14);

// The control's text in its font on one line from Rect's top-left corner,
// shortened with an ellipsis to Rect's width.
void PrintControlText(QPainter& Canvas, const QRect& Rect, const QWidget& Control, const QString& Text)
{
    // PrintFont converts the control's font using its vertical DPI. The metrics are taken on the
    // page device, so the ascent and the elision width are both in page units.
    Canvas.setFont(PrintFont(Control.font(), Control.logicalDpiY()));
    const QFontMetricsF metrics(Canvas.font(), Canvas.device());
    Canvas.drawText(QPointF(Rect.left(), Rect.top() + metrics.ascent()),
                    metrics.elidedText(Text, Qt::ElideRight, Rect.width()));
}

// The short date format of the settings ("/" standing for the date
// separator, "m" for the month) in the notation of Qt's date edit.
QString DateEditFormat(const FormatSettings& Settings)
{
    // For example, "dd/MM/yyyy" with separator "-" gives "dd-MM-yyyy", and "DD/mm/YYYY" gives
    // "dd/MM/yyyy" with the separator. Every letter other than m is lowered.
    QString format;
    for (QChar c : Settings.shortDateFormat) {
        if (c == u'/')
            format += Settings.dateSeparator;
        else if (c.toLower() == u'm')
            format += u'M';
        else
            format += c.toLower();
    }
    return format;
}

// The numbers of a date text, in their order.
QList<int> DateNumbers(const QString& Text)
{
    // The pattern is static so it is built once. For example, "12-5-7" gives [12, 5, 7].
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    QList<int> numbers;
    for (const QRegularExpressionMatch& m : digits.globalMatch(Text))
        numbers << m.captured().toInt();
    return numbers;
}

// The lines of a text wrapped within the width: at spaces, and a word longer
// than the width wherever the width ends.
QStringList WrappedLines(const QString& Text, const QFont& Font, int Width)
{
    QTextLayout layout(Text, Font);
    QTextOption option;
    // Lines break at word boundaries first, and inside a word only when that word alone is wider
    // than the line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Clamped to 1, so a zero or negative width still gives a positive line width.
        line.setLineWidth(std::max(Width, 1));
        // Each line is trimmed so the spaces it was broken at do not show.
        lines << Text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

} // namespace

void TDashboardLabel::PrintTo(QPainter& Canvas, const QRect& Rect)
{
    // Printed with the same alignment as on screen, in the font converted for the page.
    PrintWrappedText(Canvas, Rect, PrintFont(font(), logicalDpiY()), alignment(), text());
}

int TDashboardLabel::heightForWidth(int Width) const
{
    // Counts one font height per wrapped line, the same lines paintEvent draws, so LayOutRowsAt
    // can make a row taller for a long caption.
    return int(WrappedLines(text(), font(), Width).size()) * fontMetrics().height();
}

void TDashboardLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The custom paint replaces QLabel's own drawing, so the pen takes the palette colour of the
    // label's foreground role.
    painter.setPen(palette().color(foregroundRole()));
    const QFontMetrics metrics = fontMetrics();
    int y = 0;
    // Wrapped at the widget's current width, which LayOutRowsAt gave it after asking
    // heightForWidth at that width.
    for (const QString& line : WrappedLines(text(), font(), width())) {
        painter.drawText(QPoint(0, y + metrics.ascent()), line);
        y += metrics.height();
    }
}

TDashboardEdit::TDashboardEdit(TDashboardVariable* Variable, QWidget* parent)
    : QLineEdit(parent), TFilterEditorBase(Variable)
{
    ShowVariableValue();
}

void TDashboardEdit::PrintTo(QPainter& Canvas, const QRect& Rect)
{
    // Prints the edit's current text, shortened to Rect's width.
    PrintControlText(Canvas, Rect, *this, text());
}

TDashboardDatePicker::TDashboardDatePicker(TDashboardVariable* Variable, QWidget* parent)
    : QDateEdit(parent), TFilterEditorBase(Variable)
{
    setCalendarPopup(true);
    // Shown as the other dates of the designer; the value keeps the variables' form.
    const TDashboardVariables* variables = Variable->Variables();
    // Without the variables object, the default settings give the display format.
    setDisplayFormat(DateEditFormat(variables ? variables->Settings() : FormatSettings::defaults()));
    // kNoDate is also the minimum date, and QDateEdit shows specialValueText only at the minimum,
    // so kNoDate doubles as the blank.
    setMinimumDate(kNoDate);
    ShowVariableValue();
}

bool TDashboardDatePicker::ShowsNoDate() const
{
    // This also requires a special text. After SetValue with a valid date the special text is
    // empty, so kNoDate then counts as a real date.
    return !specialValueText().isEmpty() && date() == kNoDate;
}

QString TDashboardDatePicker::GetValue()
{
    const TDashboardVariable* variable = Variable();
    // Returns an empty string for no date, and also when the picker has no variable.
    return variable && !ShowsNoDate() ? FilterDateText(*variable, date()) : QString();
}

void TDashboardDatePicker::SetValue(const QString& Value)
{
    const TDashboardVariable* variable = Variable();
    if (!variable)
        return;
    const QDate date = FilterDateOfText(*variable, Value);
    // The blank only while the value is none: a user cannot choose it.
    setSpecialValueText(date.isValid() ? QString() : QStringLiteral(" "));
    // An invalid or unreadable value shows kNoDate, which the special text displays as a blank.
    setDate(date.isValid() ? date : kNoDate);
}

void TDashboardDatePicker::PrintTo(QPainter& Canvas, const QRect& Rect)
{
    // With no date it prints nothing, rather than the blank special text.
    PrintControlText(Canvas, Rect, *this, ShowsNoDate() ? QString() : text());
}

QValidator::State TDashboardDatePicker::validate(QString& Input, int& Pos) const
{
    const QString typed = Input;
    const QValidator::State state = QDateEdit::validate(Input, Pos);
    // Qt makes a day past the month's end the month's last day; that is
    // refused instead, keeping the date shown before.
    const QList<int> numbers = DateNumbers(typed);
    // Only an acceptable, complete three-number input whose numbers Qt changed is refused. For
    // example, day 31 typed in a 30-day month becomes 30, so the two number lists differ.
    if (state != QValidator::Acceptable || numbers.size() != 3 || numbers == DateNumbers(Input))
        return state;
    // The input reverts to the text of the date already held, or to the blank while none is shown.
    Input = ShowsNoDate() ? specialValueText() : textFromDateTime(dateTime());
    // Keeps the cursor inside the restored text.
    Pos = std::min(Pos, int(Input.size()));
    const TDashboardVariable* variable = Variable();
    const QString message = QStringLiteral("%1: '%2' is not a valid date")
                                .arg(variable ? FilterVariableTitle(*variable) : QString(), typed);
    // Shown once the typing has been handled.
    QTimer::singleShot(0, this, [message] { ShowError(message); });
    return state;
}

TDashboardCombo::TDashboardCombo(TDashboardVariable* Variable, QWidget* parent)
    : QComboBox(parent), TFilterEditorBase(Variable)
{
    setEditable(false);
    // allowed_ keeps the variable's own list, while choices_ is what the box shows, which SetValue
    // may extend with the current value.
    allowed_ = TFilterChoices::FromAllowed(*Variable->AllowedValues());
    choices_ = allowed_;
    addItems(choices_.Entries);
    ShowVariableValue();
}

QString TDashboardCombo::GetValue()
{
    // The selection is first passed through choices_.ReadIndex. The value is then read from the
    // same list that produced the visible entries.
    setCurrentIndex(choices_.ReadIndex(currentIndex()));
    return choices_.ValueAt(currentIndex(), currentText());
}

void TDashboardCombo::SetValue(const QString& Value)
{
    // A value outside the allowed list is added to the shown choices so it can still be selected.
    // The items are rebuilt only when that list actually differs.
    TFilterChoices shown = allowed_.Including(Value);
    if (shown != choices_) {
        choices_ = std::move(shown);
        clear();
        addItems(choices_.Entries);
    }
    setCurrentIndex(choices_.IndexOf(Value));
}

void TDashboardCombo::PrintTo(QPainter& Canvas, const QRect& Rect)
{
    // Prints the selected entry's text as it is shown.
    PrintControlText(Canvas, Rect, *this, currentText());
}

TFilterFrame::TFilterFrame(QWidget* parent) : TDashboardFrame(parent)
{
    // Created without a parent, because setWidget reparents it into the scroll area.
    MainPanel = new QWidget;
    MainPanel->setObjectName(QStringLiteral("MainPanel"));
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("MainScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not resizable: LayOutRows sizes MainPanel itself, and the area scrolls when the rows are
    // taller than it.
    scroll_->setWidgetResizable(false);
    scroll_->setWidget(MainPanel);
    scroll_->viewport()->setAutoFillBackground(false);
    MainPanel->setAutoFillBackground(false);
    // The frame watches the scroll area's resizes through eventFilter and lays the rows out again
    // at each one.
    scroll_->installEventFilter(this);
    SetView(scroll_);
}

QSize TFilterFrame::HostSize() const
{
    // Uses the panel's size when the frame sits in one; layout and printing both scale against it.
    return parentWidget() ? parentWidget()->size() : size();
}

bool TFilterFrame::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == scroll_ && Event->type() == QEvent::Resize)
        LayOutRows();
    return TDashboardFrame::eventFilter(Watched, Event);
}

void TFilterFrame::ProjectChanged(TDashboardProject* Project)
{
    // Last first; each editor lets go of its variable as it goes.
    const QObjectList children = MainPanel->children();
    // Cleared first, so a layout pass during the deletions stops at the null RefreshButton instead
    // of reaching deleted widgets.
    rows_.clear();
    RefreshButton = nullptr;
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        delete *it;

    // With no project, only the Refresh button is created.
    if (Project)
        for (TDashboardVariable* variable : PromptedVariables(*Project->Variables())) {
            auto* label = new TDashboardLabel(variable->LabelCaption(), MainPanel);
            label->setObjectName(QStringLiteral("Label") + variable->VarName());
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);

            const TFilterEditorKind kind = FilterEditorKind(*variable);
            QWidget* control = nullptr;
            TFilterEditorBase* editor = nullptr;
            // Keeps the new editor both as a widget, for geometry and naming, and as its
            // filter-editor base, for binding.
            auto make = [&](auto* made) {
                control = made;
                editor = made;
            };
            switch (kind) {
            case TFilterEditorKind::DatePicker: make(new TDashboardDatePicker(variable, MainPanel)); break;
            case TFilterEditorKind::Combo: make(new TDashboardCombo(variable, MainPanel)); break;
            case TFilterEditorKind::Edit: make(new TDashboardEdit(variable, MainPanel)); break;
            }
            control->setObjectName(FilterEditorName(kind, variable->VarName()));
            editor->BindVariable();
            // rows_ keeps the order PromptedVariables gave, which is the top-to-bottom layout
            // order.
            rows_.emplace_back(label, control);
        }

    RefreshButton = new QPushButton(QStringLiteral("Refresh"), MainPanel);
    RefreshButton->setObjectName(QStringLiteral("RefreshButton"));
    connect(RefreshButton, &QPushButton::clicked, this, [this] { RunGuarded([this] { Refresh(); }); });
    LayOutRows();
    // Widgets created under an already visible parent stay hidden until shown explicitly.
    for (QWidget* child : MainPanel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->show();
}

void TFilterFrame::LayOutRows()
{
    // There is nothing to place before ProjectChanged has built the rows.
    if (!RefreshButton)
        return;
    int width = HostSize().width();
    int height = LayOutRowsAt(width);
    // When the rows do not fit, the vertical scroll bar takes width, so the rows are laid out
    // again narrower. For example, a 300-wide host with a 16-pixel bar is laid out again at 284,
    // which can change the wrapping and the height.
    if (height > scroll_->height()) {
        // Across what the view shows beside its scroll bar, once its frame has placed it.
        if (scroll_->testAttribute(Qt::WA_Resized))
            width = std::min(width, scroll_->width());
        // Kept at 1 or more so the layout width never reaches zero.
        width = std::max(width - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_), 1);
        height = LayOutRowsAt(width);
    }
    MainPanel->resize(width, height);
}

int TFilterFrame::LayOutRowsAt(int w)
{
    // Labels beside their editors; in a frame too narrow for that, each label
    // above its editor across the frame. A long caption wraps and the rest of
    // the row moves down for it.
    const bool stacked = w / 2 - 20 < kNarrowestLabel;
    const int labelWidth = stacked ? w - 20 : w / 2 - 20;
    const int editorLeft = stacked ? 10 : w / 2;
    const int editorWidth = stacked ? w - 20 : w / 2 - 20;
    int y = kFirstRow;
    for (const auto& [label, control] : rows_) {
        const int labelHeight = std::max(kLabelHeight, label->heightForWidth(std::max(1, labelWidth)));
        label->setGeometry(10, y + 4, std::max(1, labelWidth), labelHeight);
        const int editorTop = stacked ? y + 4 + labelHeight + 2 : y;
        control->setGeometry(editorLeft, editorTop, std::max(1, editorWidth), kEditorHeight);
        // The next row starts at least kRowStep lower. It starts further down when a wrapped label
        // or a stacked editor ends lower, leaving kRowStep - kEditorHeight = 8 below whichever
        // ends last. For example, at y = 8 a side-by-side label 34 high ends at 46, so y becomes
        // max(38, 46 + 8) = 54.
        y = std::max(y + kRowStep, std::max(y + 4 + labelHeight, editorTop + kEditorHeight) + kRowStep - kEditorHeight);
    }
    // Under the editors, and inside a narrow frame.
    RefreshButton->setGeometry(editorLeft, y, std::max(1, std::min(kButtonWidth, w - 10 - editorLeft)), kButtonHeight);
    // The total height adds a bottom margin equal to kFirstRow, and LayOutRows compares it with
    // the scroll area's height.
    return y + kButtonHeight + kFirstRow;
}

void TFilterFrame::Refresh()
{
    std::vector<TFilterEditorBase*> editors;
    // The editors are gathered from MainPanel's direct children, not from rows_. ApplyVariables
    // does nothing when the frame sits in no dashboard.
    for (QWidget* child : MainPanel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (auto* editor = dynamic_cast<TFilterEditorBase*>(child))
            editors.push_back(editor);
    ApplyVariables(CommitChangedFilterEditors(editors));
}

void TFilterFrame::PrintTo(QPainter& Canvas, const QRect& Rect)
{
    const QSize host = HostSize();
    // A host without area gives nothing to scale against.
    if (host.width() <= 0 || host.height() <= 0)
        return;
    // Separate X and Y scales map the host onto Rect. For example, a 400x200 host printed into
    // 800x300 gives 2 and 1.5, so the controls stretch unevenly.
    const double scaleX = double(Rect.width()) / host.width();
    const double scaleY = double(Rect.height()) / host.height();
    Canvas.save();
    Canvas.setBrush(Qt::NoBrush);
    for (QWidget* child : MainPanel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        auto* printable = dynamic_cast<IFilterPrintable*>(child);
        if (!printable)
            continue;
        // The geometry is in MainPanel's coordinates and is scaled into the page like the host's
        // size.
        const QRect bounds = child->geometry();
        printable->PrintTo(Canvas, QRect(Rect.left() + qRound(scaleX * bounds.x()),
                                         Rect.top() + qRound(scaleY * bounds.y()), qRound(scaleX * bounds.width()),
                                         qRound(scaleY * bounds.height())));
    }
    Canvas.restore();
}

} // namespace vornal::desktop
