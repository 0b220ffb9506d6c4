#include "FrmFilter.h"

#include "ActionGuard.h"
#include "DashboardProject.h"
#include "DashboardVariables.h"
#include "FramePrint.h"
#include "dsMsgBox.h"
#include "dsPrinter.h"

#include <QFontMetricsF>

#include <algorithm>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

namespace vornal::desktop {

namespace {

constexpr int kFirstRow = 8;
constexpr int kRowStep = 30;
constexpr int kLabelHeight = 17;
constexpr int kEditorHeight = 22;
constexpr int kButtonWidth = 90;
constexpr int kNarrowestLabel = 100; // beside its editor
// Stands for "no date" in the date picker, shown as a blank.
const QDate kNoDate(1752, 9, 14);

// The control's text in its font on one line from Rect's top-left corner,
// shortened with an ellipsis to Rect's width.
void PrintControlText(QPainter& Canvas, const QRect& Rect, const QWidget& Control, const QString& Text)
{
    Canvas.setFont(PrintFont(Control.font(), Control.logicalDpiY()));
    const QFontMetricsF metrics(Canvas.font(), Canvas.device());
    Canvas.drawText(QPointF(Rect.left(), Rect.top() + metrics.ascent()),
                    metrics.elidedText(Text, Qt::ElideRight, Rect.width()));
}

// The short date format of the settings ("/" standing for the date
// separator, "m" for the month) in the notation of Qt's date edit.
QString DateEditFormat(const FormatSettings& Settings)
{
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
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    QList<int> numbers;
    for (const QRegularExpressionMatch& m : digits.globalMatch(Text))
        numbers << m.captured().toInt();
    return numbers;
}

} // namespace

void TDashboardLabel::PrintTo(QPainter& Canvas, const QRect& Rect)
{
    PrintWrappedText(Canvas, Rect, PrintFont(font(), logicalDpiY()), alignment(), text());
}

TDashboardEdit::TDashboardEdit(TDashboardVariable* Variable, QWidget* parent)
    : QLineEdit(parent), TFilterEditorBase(Variable)
{
    ShowVariableValue();
}

void TDashboardEdit::PrintTo(QPainter& Canvas, const QRect& Rect)
{
    PrintControlText(Canvas, Rect, *this, text());
}

TDashboardDatePicker::TDashboardDatePicker(TDashboardVariable* Variable, QWidget* parent)
    : QDateEdit(parent), TFilterEditorBase(Variable)
{
    setCalendarPopup(true);
    // Shown as the other dates of the designer; the value keeps the variables' form.
    const TDashboardVariables* variables = Variable->Variables();
    setDisplayFormat(DateEditFormat(variables ? variables->Settings() : FormatSettings::defaults()));
    setMinimumDate(kNoDate);
    setSpecialValueText(QStringLiteral(" "));
    ShowVariableValue();
}

QString TDashboardDatePicker::GetValue()
{
    const TDashboardVariable* variable = Variable();
    return variable && date() != kNoDate ? FilterDateText(*variable, date()) : QString();
}

void TDashboardDatePicker::SetValue(const QString& Value)
{
    const TDashboardVariable* variable = Variable();
    if (!variable)
        return;
    const QDate date = FilterDateOfText(*variable, Value);
    setDate(date.isValid() ? date : kNoDate);
}

void TDashboardDatePicker::PrintTo(QPainter& Canvas, const QRect& Rect)
{
    PrintControlText(Canvas, Rect, *this, date() == kNoDate ? QString() : text());
}

QValidator::State TDashboardDatePicker::validate(QString& Input, int& Pos) const
{
    const QString typed = Input;
    const QValidator::State state = QDateEdit::validate(Input, Pos);
    // Qt makes a day past the month's end the month's last day; that is
    // refused instead, keeping the date shown before.
    const QList<int> numbers = DateNumbers(typed);
    if (state != QValidator::Acceptable || numbers.size() != 3 || numbers == DateNumbers(Input))
        return state;
    Input = date() == kNoDate ? specialValueText() : textFromDateTime(dateTime());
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
    choices_ = TFilterChoices::FromAllowed(*Variable->AllowedValues());
    addItems(choices_.Entries);
    ShowVariableValue();
}

QString TDashboardCombo::GetValue()
{
    setCurrentIndex(choices_.ReadIndex(currentIndex()));
    return choices_.ValueAt(currentIndex(), currentText());
}

void TDashboardCombo::SetValue(const QString& Value)
{
    setCurrentIndex(choices_.IndexOf(Value));
}

void TDashboardCombo::PrintTo(QPainter& Canvas, const QRect& Rect)
{
    PrintControlText(Canvas, Rect, *this, currentText());
}

TFilterFrame::TFilterFrame(QWidget* parent) : TDashboardFrame(parent)
{
    MainPanel = new QWidget;
    MainPanel->setObjectName(QStringLiteral("MainPanel"));
    SetView(MainPanel);
}

QSize TFilterFrame::HostSize() const
{
    return parentWidget() ? parentWidget()->size() : size();
}

void TFilterFrame::ProjectChanged(TDashboardProject* Project)
{
    // Last first; each editor lets go of its variable as it goes.
    const QObjectList children = MainPanel->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        delete *it;
    RefreshButton = nullptr;

    int y = kFirstRow;
    const int w = HostSize().width();
    // Labels beside their editors; in a frame too narrow for that, each label
    // above its editor across the frame. A long caption wraps and the rest of
    // the row moves down for it.
    const bool stacked = w / 2 - 20 < kNarrowestLabel;
    const int labelWidth = stacked ? w - 20 : w / 2 - 20;
    const int editorLeft = stacked ? 10 : w / 2;
    const int editorWidth = stacked ? w - 20 : w / 2 - 20;
    if (Project)
        for (TDashboardVariable* variable : PromptedVariables(*Project->Variables())) {
            auto* label = new TDashboardLabel(variable->LabelCaption(), MainPanel);
            label->setObjectName(QStringLiteral("Label") + variable->VarName());
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            const int labelHeight = std::max(kLabelHeight, label->heightForWidth(std::max(1, labelWidth)));
            label->setGeometry(10, y + 4, labelWidth, labelHeight);
            const int editorTop = stacked ? y + 4 + labelHeight + 2 : y;

            const TFilterEditorKind kind = FilterEditorKind(*variable);
            QWidget* control = nullptr;
            TFilterEditorBase* editor = nullptr;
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
            control->setGeometry(editorLeft, editorTop, std::max(1, editorWidth), kEditorHeight);
            editor->BindVariable();
            y = std::max(y + kRowStep, std::max(y + 4 + labelHeight, editorTop + kEditorHeight) + kRowStep - kEditorHeight);
        }

    RefreshButton = new QPushButton(QStringLiteral("Refresh"), MainPanel);
    RefreshButton->setObjectName(QStringLiteral("RefreshButton"));
    // Under the editors, and inside a narrow frame.
    RefreshButton->setGeometry(editorLeft, y, std::max(1, std::min(kButtonWidth, w - 10 - editorLeft)), 25);
    connect(RefreshButton, &QPushButton::clicked, this, [this] { RunGuarded([this] { Refresh(); }); });
    for (QWidget* child : MainPanel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->show();
}

void TFilterFrame::Refresh()
{
    std::vector<TFilterEditorBase*> editors;
    for (QWidget* child : MainPanel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (auto* editor = dynamic_cast<TFilterEditorBase*>(child))
            editors.push_back(editor);
    ApplyVariables(CommitChangedFilterEditors(editors));
}

void TFilterFrame::PrintTo(QPainter& Canvas, const QRect& Rect)
{
    const QSize host = HostSize();
    if (host.width() <= 0 || host.height() <= 0)
        return;
    const double scaleX = double(Rect.width()) / host.width();
    const double scaleY = double(Rect.height()) / host.height();
    Canvas.save();
    Canvas.setBrush(Qt::NoBrush);
    for (QWidget* child : MainPanel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        auto* printable = dynamic_cast<IFilterPrintable*>(child);
        if (!printable)
            continue;
        const QRect bounds = child->geometry();
        printable->PrintTo(Canvas, QRect(Rect.left() + qRound(scaleX * bounds.x()),
                                         Rect.top() + qRound(scaleY * bounds.y()), qRound(scaleX * bounds.width()),
                                         qRound(scaleY * bounds.height())));
    }
    Canvas.restore();
}

} // namespace vornal::desktop
