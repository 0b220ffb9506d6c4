// The edit field's drop-downs offscreen: the time list, allowed values, the
// calendar, the month picker and the folder browser.
#include "WidgetTestSupport.h"
#include "dsCalendar.h"
#include "dsDropDownForm3.h"
#include "dsEdit.h"
#include "dsListBox.h"
#include "dsMonths.h"
#include "dsMsgBox.h"

#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace vornal {
namespace {

using namespace vornal::test;

// Counts the presses that reach it.
class TPressTarget : public QWidget {
public:
    using QWidget::QWidget;
    // Read by the failed time-list test to show that a later press is not swallowed by a leftover
    // popup.
    int Presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++Presses; }
};

// Day-first settings with '.' as the separator, so dates read and write as "15.03.2026" and months
// as "05.2026".
FormatSettings dayFirst()
{
    FormatSettings fs;
    fs.dateSeparator = u'.';
    fs.shortDateFormat = QStringLiteral("dd.mm.yyyy");
    return fs;
}

// The fixture is a 300×300 window holding the edit under test, a second edit that receives focus
// moves, and a press target. The edit has a fixed clock and a count of its selections.
struct DropDownFixture : ::testing::Test {
    DropDownFixture()
    {
        window.resize(300, 300);
        // The layout is parented to the window, so the widgets added to it are freed with the
        // window.
        auto* layout = new QVBoxLayout(&window);
        edit = new TdsEdit;
        edit->setObjectName(QStringLiteral("Field"));
        next = new TdsEdit;
        target = new TPressTarget;
        target->setMinimumHeight(60);
        layout->addWidget(edit);
        layout->addWidget(next);
        layout->addWidget(target);
        // A fixed 2026-03-15 14:45 keeps anything taken from the edit's clock repeatable, such as
        // the empty-text time row.
        edit->Clock = [] { return EncodeDate(2026, 3, 15) + EncodeTime(14, 45, 0, 0); };
        edit->OnSelect = [this](TdsCustomEdit*) { ++selects; };
        // The window is shown and activated so that key presses and focus behave offscreen.
        showActive(&window);
        edit->Editor()->setFocus();
        // Message boxes recorded by earlier tests are cleared, so each test counts only its own.
        HeadlessMessageBoxes().clear();
    }
    // Closes any drop-down still open so it cannot affect the next test.
    ~DropDownFixture() override { CloseDropDown(); }

    // In these tests F5 opens the edit's drop-down for the current input type.
    void open() { key(edit->Editor(), Qt::Key_F5); }
    void typeText(const QString& text)
    {
        // Each character is sent as the key code of its uppercase form, with the original
        // character as the event text.
        for (QChar c : text)
            key(edit->Editor(), int(c.toUpper().unicode()), Qt::NoModifier, QString(c));
    }
    // The row under a point just inside the top-left corner is the first visible row.
    int topRow(TdsListBox* list) const { return list->indexAt(QPoint(2, 1)).row(); }

    QWidget window;
    TdsEdit* edit;
    TdsEdit* next;
    TPressTarget* target;
    int selects = 0;
};

TEST_F(DropDownFixture, TimeListStartsAtTheHalfHourOfTheText)
{
    edit->SetInputType(itTime);
    struct Case {
        QString text;
        int row;
    } cases[] = {{"10:30", 20}, {"10:31", 21}, {"00:00", 0}, {"", 29}, {"23:59", 47}};
    for (const Case& c : cases) {
        edit->SetText(c.text);
        open();
        ASSERT_TRUE(IsDropDownShown()) << c.text.toStdString();
        TdsListBox* list = edit->DropDownListBox();
        ASSERT_EQ(list->count(), 48);
        EXPECT_EQ(list->item(21)->text(), QStringLiteral("10:30"));
        EXPECT_EQ(list->currentRow(), c.row) << c.text.toStdString();
        // A row near the end cannot be scrolled to the top of the list, so only rows under 41 are
        // checked there.
        if (c.row < 41) {
            EXPECT_EQ(topRow(list), c.row) << c.text.toStdString();
        }
        // The popup sits at the edit's bottom-left corner in global coordinates.
        EXPECT_EQ(DropDown()->pos(), edit->mapToGlobal(QPoint(0, edit->height())));
        CloseDropDown();
    }
}

TEST_F(DropDownFixture, TimeListKeys)
{
    edit->SetInputType(itTime);
    edit->SetText(QStringLiteral("00:00"));
    open();
    TdsListBox* list = edit->DropDownListBox();
    struct Step {
        int key;
        int row;
    } steps[] = {{Qt::Key_PageDown, 6}, {Qt::Key_PageDown, 12}, {Qt::Key_Down, 13}, {Qt::Key_PageUp, 7},
                 {Qt::Key_Up, 6},       {Qt::Key_PageUp, 0},    {Qt::Key_Up, 0}};
    for (const Step& s : steps) {
        key(edit->Editor(), s.key);
        EXPECT_EQ(list->currentRow(), s.row) << s.key;
    }
    // Moving through the list leaves the text alone until an item is taken.
    EXPECT_EQ(edit->Text(), QStringLiteral("00:00"));
    key(edit->Editor(), Qt::Key_Down);
    // Return takes row 1, "00:30": OnSelect fires once, the popup closes and focus stays in the
    // edit.
    key(edit->Editor(), Qt::Key_Return);
    EXPECT_EQ(edit->Text(), QStringLiteral("00:30"));
    EXPECT_EQ(selects, 1);
    EXPECT_TRUE(edit->Editor()->hasFocus());
    EXPECT_FALSE(IsDropDownShown());
}

TEST_F(DropDownFixture, FailedTimeListShowsTheErrorAndLeavesNothingBehind)
{
    edit->SetInputType(itTime);
    edit->SetText(QStringLiteral("half past"));
    open();
    // Text that is not a time opens no popup, shows exactly one message and keeps the typed text.
    EXPECT_FALSE(IsDropDownShown());
    ASSERT_EQ(HeadlessMessageBoxes().calls().size(), 1);
    EXPECT_EQ(edit->Text(), QStringLiteral("half past"));
    // This press reaches the target, so no popup or mouse grab is left behind.
    press(target, QPoint(5, 5));
    EXPECT_EQ(target->Presses, 1);
}

TEST_F(DropDownFixture, AllowedValuesListTakesAClickedItem)
{
    QStringList values;
    for (int i = 0; i < 30; ++i)
        values << QStringLiteral("Value %1").arg(i, 2, 10, QLatin1Char('0'));
    edit->SetAllowedValues(values);
    edit->SetText(QStringLiteral("Value 03"));
    open();
    ASSERT_TRUE(IsDropDownShown());
    TdsListBox* list = edit->DropDownListBox();
    EXPECT_EQ(list->currentRow(), 3);
    // The popup list is as wide as the edit.
    EXPECT_EQ(list->width(), edit->width());

    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    // Pressing near the bottom of the list's own scroll bar scrolls it without closing the popup.
    press(bar, QPoint(bar->width() / 2, bar->height() - 20));
    release(bar, QPoint(bar->width() / 2, bar->height() - 20));
    EXPECT_TRUE(IsDropDownShown());
    EXPECT_GT(bar->value(), 0);

    // The test clicks whatever item is now at the top, so it does not depend on how far the list
    // scrolled.
    QListWidgetItem* item = list->itemAt(QPoint(5, 5));
    const QString text = item->text();
    press(list->viewport(), list->visualItemRect(item).center());
    // Text and OnSelect are already set on the press itself.
    EXPECT_EQ(edit->Text(), text);
    EXPECT_EQ(selects, 1);
    // The popup closes on a later event cycle, so events are processed before checking that it is
    // hidden.
    QApplication::processEvents();
    EXPECT_FALSE(IsDropDownShown());
}

TEST_F(DropDownFixture, TypingFiltersTheFreeList)
{
    edit->SetAllowedValues({"Koper", "Kranj", "Piran"});
    // Typing filters by prefix regardless of case: "k" leaves Koper and Kranj, and "kx" matches
    // nothing, which closes the popup.
    typeText(QStringLiteral("k"));
    ASSERT_TRUE(IsDropDownShown());
    TdsListBox* list = edit->DropDownListBox();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Kranj"));
    typeText(QStringLiteral("x"));
    QApplication::processEvents();
    EXPECT_FALSE(IsDropDownShown());
}

TEST_F(DropDownFixture, CalendarTakesDaysAndKeepsTheFocusOnEnter)
{
    edit->SetFormatSettings(dayFirst());
    edit->SetInputType(itDate);
    // Text that is not a date opens the calendar on the system's current date, not on the edit's
    // clock.
    edit->SetText(QStringLiteral("not a date"));
    open();
    ASSERT_TRUE(IsDropDownShown());
    TdsCalendar* calendar = edit->DropDownCalendarControl();
    EXPECT_EQ(calendar->ShownDate(), QDate::currentDate());
    CloseDropDown();

    edit->SetText(QStringLiteral("15.03.2026"));
    open();
    calendar = edit->DropDownCalendarControl();
    EXPECT_EQ(calendar->ShownDate(), QDate(2026, 3, 15));
    key(edit->Editor(), Qt::Key_PageUp);
    // From 15.03.2026, PageUp moves one month forward and Right one day, giving 16.04.2026; the
    // next button then adds a month without closing the popup.
    key(edit->Editor(), Qt::Key_Right);
    EXPECT_EQ(calendar->ShownDate(), QDate(2026, 4, 16));
    QToolButton* nextButton = calendar->NextButton();
    press(nextButton, nextButton->rect().center());
    EXPECT_EQ(calendar->ShownDate(), QDate(2026, 5, 16));
    EXPECT_TRUE(IsDropDownShown());

    // Return writes the day-first text and, unlike in the month picker, keeps focus in the edit.
    key(edit->Editor(), Qt::Key_Return);
    EXPECT_EQ(edit->Text(), QStringLiteral("16.05.2026"));
    EXPECT_TRUE(edit->Editor()->hasFocus());
    QApplication::processEvents();
    EXPECT_FALSE(IsDropDownShown());

    open();
    calendar = edit->DropDownCalendarControl();
    QWidget* grid = calendar->findChild<QTableView*>()->viewport();
    // CellRect is in calendar coordinates, so it is mapped into the table viewport before pressing
    // the day.
    press(grid, grid->mapFrom(calendar, calendar->CellRect(QDate(2026, 5, 20)).center()));
    EXPECT_EQ(edit->Text(), QStringLiteral("20.05.2026"));
}

TEST_F(DropDownFixture, MonthPickerEnterMovesTheFocusOn)
{
    edit->SetFormatSettings(dayFirst());
    edit->SetInputType(itMonth);
    edit->SetText(QStringLiteral("05.2026"));
    open();
    ASSERT_TRUE(IsDropDownShown());
    TdsMonths* months = edit->DropDownMonthsControl();
    EXPECT_EQ(months->ShownMonth(), QDate(2026, 5, 1));
    // Expects 14 rows of 22 pixels.
    EXPECT_EQ(months->height(), 14 * 22);
    key(edit->Editor(), Qt::Key_Down);
    // Down moves one month and PageDown one year: 05.2026, then 06.2026, then 06.2027.
    key(edit->Editor(), Qt::Key_PageDown);
    EXPECT_EQ(months->ShownMonth(), QDate(2027, 6, 1));
    key(edit->Editor(), Qt::Key_Return);
    EXPECT_EQ(edit->Text(), QStringLiteral("06.2027"));
    // Unlike in the calendar, Return here moves focus on to the next edit.
    EXPECT_TRUE(next->Editor()->hasFocus());

    edit->Editor()->setFocus();
    open();
    months = edit->DropDownMonthsControl();
    // MonthRect(2) gives month 02 while keeping the shown year 2027.
    press(months, months->MonthRect(2).center());
    EXPECT_EQ(edit->Text(), QStringLiteral("02.2027"));
}

// Records what the folder browser is asked.
class TRecordingBoxes : public THeadlessMessageBoxes {
public:
    // Records every title and root. With a root it answers root + "/chosen" and reports
    // acceptance; with an empty root it leaves Folder unchanged and reports a cancel.
    bool browseForFolder(const QString& Title, const QString& Root, QString& Folder, bool) override
    {
        titles << Title;
        roots << Root;
        Folder = Root.isEmpty() ? Folder : Root + QStringLiteral("/chosen");
        return !Root.isEmpty();
    }
    QStringList titles;
    QStringList roots;
};

TEST_F(DropDownFixture, FolderBrowserRootedAtTheFieldsFolder)
{
    TRecordingBoxes boxes;
    // The recorder answers the edit's folder browsing and is removed again before the expectations
    // run.
    SetMessageBoxes(&boxes);
    QTemporaryDir dir;
    edit->SetInputType(itFolder);
    edit->SetLabelCaption(QStringLiteral("Output"));
    // The current text becomes the browser's root, so the answer is the temporary folder plus
    // "/chosen".
    edit->SetText(dir.path());
    open();
    EXPECT_EQ(edit->Text(), dir.path() + QStringLiteral("/chosen"));
    // Empty text gives an empty root, so the recorder cancels and the text stays empty.
    edit->SetText(QString());
    open();
    SetMessageBoxes(nullptr);
    EXPECT_EQ(boxes.roots, QStringList({dir.path(), QString()}));
    // The label caption is used as the dialog title both times.
    EXPECT_EQ(boxes.titles, QStringList({"Output", "Output"}));
    EXPECT_EQ(edit->Text(), QString());

    edit->SetInputType(itFile);
    // File inputs ask FileChooser, which here turns "report" into "report.txt".
    edit->FileChooser = [](QWidget*, const QString& name) { return name + QStringLiteral(".txt"); };
    edit->SetText(QStringLiteral("report"));
    open();
    EXPECT_EQ(edit->Text(), QStringLiteral("report.txt"));
}

} // namespace
} // namespace vornal
