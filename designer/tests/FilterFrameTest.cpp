// The desktop filter frame over a small SQLite table: the editors built from
// the project's variables, Refresh applying what each editor shows, the
// variables never left pointing at a freed editor, and the printed editors.
#include "FramesFixture.h"

#include "DashboardDataset.h"
#include "DashboardProject.h"
#include "DateTime.h"
#include "Format.h"
#include "QueryDataSet.h"
#include "FrmFilter.h"
#include "FrmText.h"
#include "PaintedTexts.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>

namespace vornal {
namespace {

using desktop::TDashboardCombo;
using desktop::TDashboardDatePicker;
using desktop::TDashboardEdit;
using desktop::TDashboardLabel;
using desktop::TFilterFrame;
using test::QueryItem;
using test::Variable;

QString FilterItem(const QString& name)
{
    // Form text of a filter item named name with caption "Filter", in the nested object/end layout
    // with CRLF line ends.
    return QStringLiteral("    object %1: TDashboardFilter\r\n      Caption = 'Filter'\r\n    end\r\n").arg(name);
}

// A grid of the regions the SQL text selects.
QString RegionGrid(const QString& name, const QString& sql)
{
    // A query item of the grid kind, so its dataset can be read back with FirstRegion.
    return QueryItem(QStringLiteral("TDashboardGrid"), name, sql);
}

QString StringVariable(const QString& name, const QString& defaultText, const QString& caption = {})
{
    // A prompted string variable with no allowed values. Its default text is written through
    // ComponentString, and the caption is optional.
    return Variable(name, QStringLiteral("vtString"), true, test::ComponentString(defaultText), {}, caption);
}

class FilterFrames : public test::FramesFixture {
protected:
    TDashboardVariable* VariableNamed(const QString& name)
    {
        // Looks a variable up by name in the open dashboard's project.
        return Dashboard().Project()->Variables()->VariableByName(name);
    }
    template <class T>
    T* Editor(int panel, const QString& name)
    {
        // Null when that panel's frame is not a filter frame. Otherwise the editor is found by
        // object name below MainPanel; findChild searches recursively by default.
        TFilterFrame* frame = FrameOf<TFilterFrame>(panel);
        return frame ? frame->MainPanel->findChild<T*>(name) : nullptr;
    }
    // The first region the grid of that panel shows.
    QString FirstRegion(int panel)
    {
        // Gives "<closed>" when the panel's item is not a dataset, or its dataset is missing or
        // inactive, so a failing comparison shows a readable value. Otherwise it moves to the
        // first row and reads the "region" field.
        auto* item = dynamic_cast<TDashboardDataset*>(Panel(panel)->Item());
        if (!item || !item->DataSet() || !item->DataSet()->Active())
            return QStringLiteral("<closed>");
        item->DataSet()->First();
        return item->DataSet()->FieldByName(QStringLiteral("region")).AsString();
    }
};

TEST_F(FilterFrames, EachPromptedVariableGetsALabelAndTheEditorOfItsKindOnce)
{
    // Five variables: Region prompted with a caption, Hidden not prompted, a second Region, a date
    // Day, and Shop whose allowed values are "value;text" pairs with a default of '3' that is not
    // among them.
    Open({{FilterItem(QStringLiteral("Filter1")), 300, 200}},
         {StringVariable(QStringLiteral("Region"), QStringLiteral("North"), QStringLiteral("Region:")),
          Variable(QStringLiteral("Hidden"), QStringLiteral("vtString"), false, QStringLiteral("'x'")),
          StringVariable(QStringLiteral("Region"), QStringLiteral("Again")),
          Variable(QStringLiteral("Day"), QStringLiteral("vtDate"), true, QStringLiteral("ENCODEDATE(2024; 3; 15)")),
          Variable(QStringLiteral("Shop"), QStringLiteral("vtString"), true, QStringLiteral("'3'"),
                   {QStringLiteral("1;One"), QStringLiteral("2;Two")})});
    TFilterFrame* frame = FrameOf<TFilterFrame>(0);
    ASSERT_NE(frame, nullptr);

    QStringList names;
    for (QObject* child : frame->MainPanel->children())
        names << child->objectName();
    // Hidden and the second Region get no row. Each editor kind follows the variable: an edit for
    // a string, a date picker for a date, a combo for allowed values. Names are the kind followed
    // by the variable name, with the Refresh button last.
    EXPECT_EQ(names, QStringList({"LabelRegion", "EditRegion", "LabelDay", "DatePickerDay", "LabelShop", "ComboShop",
                                  "RefreshButton"}));

    auto* label = Editor<TDashboardLabel>(0, QStringLiteral("LabelRegion"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Region:");
    // Label at x 10, 130 wide; its editor at x 150, also 130 wide. That fills a 300-wide panel up
    // to x 280.
    EXPECT_EQ(label->geometry().topLeft(), QPoint(10, 12));
    EXPECT_EQ(label->width(), 130);
    auto* region = Editor<TDashboardEdit>(0, QStringLiteral("EditRegion"));
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->text(), "North");
    EXPECT_EQ(region->GetCommittedValue(), "North");
    EXPECT_EQ(region->geometry(), QRect(150, 8, 130, region->height()));
    // The variable's FilterControl is the editor made for it, which is how Refresh and the panels
    // read the editor's value.
    EXPECT_EQ(VariableNamed(QStringLiteral("Region"))->FilterControl(), static_cast<IFilterControl*>(region));
    // Items(2) is the second Region (0 Region, 1 Hidden, 2 Region). It has no editor, so it has no
    // control.
    EXPECT_EQ(Dashboard().Project()->Variables()->Items(2)->FilterControl(), nullptr) << "the second Region";

    // Dates in the variables' form, whatever the locale writes; shown in the
    // settings' short date form, as the other dates of the designer.
    auto* day = Editor<TDashboardDatePicker>(0, QStringLiteral("DatePickerDay"));
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(day->date(), QDate(2024, 3, 15));
    // GetValue uses the day.month.year form of the variables, while the shown text uses the
    // settings' short date form, here "03/15/2024".
    EXPECT_EQ(day->GetValue(), "15.03.2024");
    const FormatSettings& settings = Dashboard().Project()->Variables()->Settings();
    EXPECT_EQ(day->text(), FormatDateTime(settings.shortDateFormat, EncodeDate(2024, 3, 15), settings));
    EXPECT_EQ(day->text(), "03/15/2024");
    EXPECT_TRUE(day->calendarPopup());
    day->SetValue(QStringLiteral("01.04.2024"));
    EXPECT_EQ(day->date(), QDate(2024, 4, 1));
    TDashboardVariable* dayVariable = VariableNamed(QStringLiteral("Day"));
    // SetValue changes only the picker; the variable still holds its default until a Refresh
    // applies it.
    EXPECT_EQ(dayVariable->ValueText(dayVariable->GetValue()), "15.03.2024") << "not before it is applied";
    // A value not in the day.month.year form throws EConvertError.
    EXPECT_THROW(day->SetValue(QStringLiteral("2024-04-01x")), EConvertError);
    // An empty value gives an empty GetValue back.
    day->SetValue(QString());
    EXPECT_EQ(day->GetValue(), QString());

    // Values paired with texts; a default that is no allowed value shows as
    // an entry of its own, first, and counts as unchanged.
    auto* shop = Editor<TDashboardCombo>(0, QStringLiteral("ComboShop"));
    ASSERT_NE(shop, nullptr);
    EXPECT_FALSE(shop->isEditable());
    // Three entries: the default "3" first, shown as its own value because no pair carries it,
    // then the texts of the two pairs.
    ASSERT_EQ(shop->count(), 3);
    EXPECT_EQ(shop->itemText(0), "3");
    EXPECT_EQ(shop->itemText(1), "One");
    EXPECT_EQ(shop->itemText(2), "Two");
    // Choices().Values runs parallel to the entries, so index i maps a shown text to its value.
    EXPECT_EQ(shop->Choices().Values, QStringList({"3", "1", "2"}));
    EXPECT_EQ(shop->currentIndex(), 0);
    EXPECT_EQ(shop->GetCommittedValue(), "3") << "the value the panels were read with";
    EXPECT_EQ(shop->GetValue(), "3");
    // Picking "2" shows its text "Two" and drops the extra default entry, leaving only the allowed
    // values.
    shop->SetValue(QStringLiteral("2"));
    EXPECT_EQ(shop->currentText(), "Two");
    EXPECT_EQ(shop->Choices().Values, QStringList({"1", "2"}));
    // It commits its value, not its text: once applied it counts as unchanged.
    shop->CommitValue();
    EXPECT_EQ(shop->GetCommittedValue(), "2");
    EXPECT_EQ(shop->GetValue(), shop->GetCommittedValue());

    auto* button = frame->RefreshButton;
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Refresh");
    // The rows start at y 8 and are 30 apart (8, 38, 68). The button takes the next row at y 98,
    // in the editor column.
    EXPECT_EQ(button->geometry(), QRect(150, 98, 90, 25));
}

TEST_F(FilterFrames, LongCaptionsWrapAndEveryControlStaysInsideANarrowPanel)
{
    const QString longCaption = QStringLiteral("Region of the orders that the grid beside shows");
    // Once at 150, too narrow for label and editor side by side, and once at 300.
    for (const int width : {150, 300}) {
        SCOPED_TRACE(width);
        Open({{FilterItem(QStringLiteral("Filter1")), width, 260}},
             {StringVariable(QStringLiteral("Region"), QStringLiteral("North"), longCaption),
              Variable(QStringLiteral("Shop"), QStringLiteral("vtString"), true, QStringLiteral("'1'"),
                       {QStringLiteral("1;One"), QStringLiteral("2;Two")}, QStringLiteral("Shop"))});
        TFilterFrame* frame = FrameOf<TFilterFrame>(0);
        ASSERT_NE(frame, nullptr);
        // The rows are laid out across the panel's width.
        const QRect panel(QPoint(0, 0), Panel(0)->size());
        QRect previous;
        for (QWidget* child : frame->MainPanel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const QRect box = child->geometry();
            EXPECT_TRUE(panel.contains(box)) << child->objectName().toStdString() << " at " << box.x() << "," << box.y()
                                             << " " << box.width() << "x" << box.height();
            // Each child is compared only with the one before it. This holds because the children
            // are checked in their stacking order down the panel.
            EXPECT_FALSE(box.intersects(previous)) << child->objectName().toStdString();
            if (auto* label = qobject_cast<TDashboardLabel*>(child)) {
                // heightForWidth gives the height that the caption needs once wrapped at the
                // label's current width.
                EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "the whole caption shows";
            }
            previous = box;
        }
        auto* label = Editor<TDashboardLabel>(0, QStringLiteral("LabelRegion"));
        ASSERT_NE(label, nullptr);
        // Taller than 20 pixels only if the long caption took more than one line.
        EXPECT_GT(label->height(), 20) << "wrapped";
    }
}

// Every row, then the button, inside the frame's scrolling view: nothing
// beyond its width, the rows one below the other.
void ExpectRowsInside(TFilterFrame* frame, int width)
{
    QRect previous;
    for (QWidget* child : frame->MainPanel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QRect box = child->geometry();
        EXPECT_GE(box.left(), 0) << child->objectName().toStdString();
        // QRect::right() is left + width - 1, so a box reaching the view's last column passes.
        EXPECT_LE(box.right(), width) << child->objectName().toStdString();
        EXPECT_FALSE(box.intersects(previous)) << child->objectName().toStdString();
        previous = box;
    }
}

TEST_F(FilterFrames, APanelMadeNarrowerLaysItsRowsOutAgainAndATallOneScrolls)
{
    QStringList variables;
    // Eight captioned rows in a panel 120 high: more than fit, so the frame must scroll.
    for (int i = 0; i < 8; ++i)
        variables << StringVariable(QStringLiteral("Var%1").arg(i), QStringLiteral("v%1").arg(i),
                                    QStringLiteral("Caption of variable %1").arg(i));
    Open({{FilterItem(QStringLiteral("Filter1")), 400, 120}}, variables);
    TFilterFrame* frame = FrameOf<TFilterFrame>(0);
    ASSERT_NE(frame, nullptr);

    for (const int width : {150, 400}) {
        SCOPED_TRACE(width);
        Panel(0)->resize(width, 120);
        // Lets the resize reach the frame so it can lay its rows out again before they are
        // measured.
        QCoreApplication::processEvents();
        // Inside what shows them: the frame, or its scrolling view.
        ExpectRowsInside(frame, frame->MainPanel->parentWidget()->width());
        auto* label = Editor<TDashboardLabel>(0, QStringLiteral("LabelVar0"));
        auto* edit = Editor<TDashboardEdit>(0, QStringLiteral("EditVar0"));
        ASSERT_NE(label, nullptr);
        ASSERT_NE(edit, nullptr);
        // At 150 the label stands above its editor; at 400 it stands beside it.
        if (width == 150)
            EXPECT_GE(edit->y(), label->geometry().bottom()) << "the label stands above its editor";
        else
            EXPECT_GT(edit->x(), label->geometry().right()) << "the label stands beside its editor";

        // Scrolled to its end the view shows the button.
        auto* scroll = frame->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr) << "the rows scroll in the frame";
        // A maximum above zero means the rows are taller than the view, so scrolling is possible.
        ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        // The button's rectangle in viewport coordinates, to check it is visible after scrolling
        // to the end.
        const QRect button(frame->RefreshButton->mapTo(scroll->viewport(), QPoint(0, 0)), frame->RefreshButton->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(button))
            << button.x() << "," << button.y() << " " << button.width() << "x" << button.height();
        // Scrolls back to the top so the next width starts from the same view.
        scroll->verticalScrollBar()->setValue(0);
    }
}

TEST_F(FilterFrames, AWordLongerThanItsLabelWrapsWholeInsideIt)
{
    // The first word cannot fit the label's width and must wrap inside it. Spaces are dropped
    // before the final comparison because line breaks may take them.
    const QString caption = QStringLiteral("Minimumorderamountofeverycustomerinthisregion and more");
    Open({{FilterItem(QStringLiteral("Filter1")), 300, 200}},
         {StringVariable(QStringLiteral("Amount"), QStringLiteral("150"), caption)});
    auto* label = Editor<TDashboardLabel>(0, QStringLiteral("LabelAmount"));
    ASSERT_NE(label, nullptr);
    // Paints the label into a recorder that keeps each painted text run with its place.
    const test::PaintedTexts texts =
        test::RecordTexts(label->size(), [&](QPainter& painter) { label->render(&painter); });
    ASSERT_GE(texts.size(), 2u) << "wrapped";
    QString shown;
    double bottom = 0;
    for (const test::PaintedText& text : texts) {
        const QRectF box = test::TextBox(text);
        // Half a pixel of slack for fractional text metrics at the label's edges.
        EXPECT_GE(box.left(), -0.5) << text.text.toStdString();
        EXPECT_LE(box.right(), label->width() + 0.5) << text.text.toStdString();
        // Each run starts at or below the bottom of the one before, so no line is drawn over
        // another.
        EXPECT_GE(box.top(), bottom - 0.5) << text.text.toStdString() << " over the line above";
        bottom = box.bottom();
        shown += text.text;
    }
    EXPECT_LE(bottom, label->height() + 0.5);
    // Every non-space character of the caption was painted, so nothing was cut off.
    EXPECT_EQ(shown.remove(u' '), QString(caption).remove(u' '));
}

TEST_F(FilterFrames, RefreshAppliesEveryChangedEditorAndGoesOnPastAFailingItem)
{
    // Panel 1 filters sales by A, and panel 2 reads from the table that B names. B set to "nosuch"
    // therefore breaks panel 2 alone, while C is used by no panel.
    Open({{FilterItem(QStringLiteral("Filter1")), 300, 200},
          {RegionGrid(QStringLiteral("ByRegion"), QStringLiteral("SELECT region FROM sales WHERE region = '%A%'"))},
          {RegionGrid(QStringLiteral("ByTable"), QStringLiteral("SELECT region FROM %B%"))}},
         {StringVariable(QStringLiteral("A"), QStringLiteral("North")),
          StringVariable(QStringLiteral("B"), QStringLiteral("sales")),
          StringVariable(QStringLiteral("C"), QStringLiteral("x"))});
    auto* a = Editor<TDashboardEdit>(0, QStringLiteral("EditA"));
    auto* b = Editor<TDashboardEdit>(0, QStringLiteral("EditB"));
    auto* c = Editor<TDashboardEdit>(0, QStringLiteral("EditC"));
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(FirstRegion(1), "North");

    // Nothing changed: nothing set.
    FrameOf<TFilterFrame>(0)->RefreshButton->click();
    EXPECT_TRUE(test::TakeMessages().isEmpty());
    for (const char* name : {"A", "B", "C"})
        EXPECT_TRUE(VariableNamed(QString::fromLatin1(name))->CurrentValue().isNull()) << name;

    a->setText(QStringLiteral("South"));
    b->setText(QStringLiteral("nosuch"));
    c->setText(QStringLiteral("y"));
    FrameOf<TFilterFrame>(0)->RefreshButton->click();
    const QStringList messages = test::TakeMessages();
    // One message, prefixed with the failing panel's name. The error shows on panel 2 only.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("ByTable: ")) << "names the panel: " << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("nosuch")) << messages[0].toStdString();
    ASSERT_NE(Panel(2)->ErrorLabel(), nullptr);
    EXPECT_TRUE(Panel(2)->ErrorLabel()->text().contains("nosuch"));
    EXPECT_EQ(Panel(1)->ErrorLabel(), nullptr);

    // A applied and panel 1 reloaded to South, even though panel 2 failed.
    EXPECT_EQ(VariableNamed(QStringLiteral("A"))->GetValueText(), "South");
    EXPECT_EQ(a->GetCommittedValue(), "South");
    EXPECT_EQ(FirstRegion(1), "South");
    EXPECT_EQ(b->GetCommittedValue(), "nosuch");
    // B and C are committed too: every changed editor applies, including C, which no panel reads.
    EXPECT_EQ(c->GetCommittedValue(), "y") << "every changed editor applies";
    EXPECT_EQ(VariableNamed(QStringLiteral("C"))->GetValueText(), "y");

    // Unchanged, the failed panel alone is tried again; mended, it shows its rows.
    b->setText(QStringLiteral("sales"));
    FrameOf<TFilterFrame>(0)->RefreshButton->click();
    EXPECT_TRUE(test::TakeMessages().isEmpty());
    EXPECT_EQ(Panel(2)->ErrorLabel(), nullptr);
    EXPECT_EQ(FirstRegion(2), "North");
}

// The grid reloaded for the first editor would read the second's text.
TEST_F(FilterFrames, ATextItsVariableRefusesStopsTheRefreshBeforeAnyEditorApplies)
{
    Open({{FilterItem(QStringLiteral("Filter1")), 300, 200},
          {RegionGrid(QStringLiteral("Others"),
                      QStringLiteral("SELECT region FROM sales WHERE region <> '%A%' ORDER BY region LIMIT %N%"))}},
         {StringVariable(QStringLiteral("A"), QStringLiteral("North")),
          Variable(QStringLiteral("N"), QStringLiteral("vtInteger"), true, QStringLiteral("2"))});
    auto* a = Editor<TDashboardEdit>(0, QStringLiteral("EditA"));
    auto* n = Editor<TDashboardEdit>(0, QStringLiteral("EditN"));
    ASSERT_TRUE(a && n);
    // The first region other than North. Setting A to it would change the grid's first row if A
    // were applied.
    const QString shown = FirstRegion(1);
    ASSERT_NE(shown, "<closed>");

    a->setText(shown);
    // "two" is refused by the integer variable N.
    n->setText(QStringLiteral("two"));
    FrameOf<TFilterFrame>(0)->RefreshButton->click();
    const QStringList messages = test::TakeMessages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("two")) << messages[0].toStdString();
    // The message is prefixed with the variable's name, not a panel's, because it fails before any
    // panel reloads.
    EXPECT_TRUE(messages[0].startsWith("N: ")) << "names the variable";
    EXPECT_TRUE(VariableNamed(QStringLiteral("A"))->CurrentValue().isNull());
    // A stays unset and its editor's committed value stays "North". The grid keeps its rows,
    // proving no editor applied.
    EXPECT_EQ(a->GetCommittedValue(), "North");
    EXPECT_EQ(FirstRegion(1), shown) << "the grid was not reloaded";

    n->setText(QStringLiteral("1"));
    FrameOf<TFilterFrame>(0)->RefreshButton->click();
    EXPECT_TRUE(test::TakeMessages().isEmpty());
    // With a valid N both apply; the grid now excludes the old first region, so its first row
    // differs.
    EXPECT_NE(FirstRegion(1), shown) << "both applied";
}

// Qt's date edit would make 31 February the 29th without a word.
TEST_F(FilterFrames, ATypedDateThatDoesNotExistIsRefusedByNameAndThePreviousDateStays)
{
    Open({{FilterItem(QStringLiteral("Filter1")), 300, 120}},
         {Variable(QStringLiteral("Day"), QStringLiteral("vtDate"), true, QStringLiteral("ENCODEDATE(2024; 1; 31)"), {},
                   QStringLiteral("Order day:"))});
    // Each case starts from 31.01.2024. "02" typed into the month alone gives 02/31/2024; 04/31
    // does not exist; 02/29/2023 falls in a year with no 29 February; 02/29/2024 and 12/31/2024
    // are accepted.
    struct Case {
        const char* typed;
        bool monthOnly; // typed into the month of the shown date, else over the whole text
        const char* shown;
        const char* message; // empty: none
    } cases[] = {
        {"02", true, "01/31/2024", "Order day: '02/31/2024' is not a valid date"},
        {"04/31/2024", false, "01/31/2024", "Order day: '04/31/2024' is not a valid date"},
        {"02/29/2023", false, "01/31/2024", "Order day: '02/29/2023' is not a valid date"},
        {"02/29/2024", false, "02/29/2024", ""},
        {"12/31/2024", false, "12/31/2024", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto* day = Editor<TDashboardDatePicker>(0, QStringLiteral("DatePickerDay"));
        ASSERT_NE(day, nullptr);
        // Reset before each case, so a refused date must leave 01/31/2024 shown.
        day->SetValue(QStringLiteral("31.01.2024"));
        day->setFocus();
        auto* line = day->findChild<QLineEdit*>();
        ASSERT_NE(line, nullptr);
        if (c.monthOnly) {
            day->setSelectedSection(QDateTimeEdit::MonthSection);
            // Typed key by key into the selected month section, as a user would.
            QTest::keyClicks(day, QString::fromLatin1(c.typed));
        } else {
            line->selectAll();
            // The whole text is replaced at once through the picker's line edit.
            line->insert(QString::fromLatin1(c.typed));
        }
        // Lets the picker finish checking the text and show any message before the results are
        // read.
        QCoreApplication::processEvents();
        EXPECT_EQ(day->text(), c.shown);
        const QStringList messages = test::TakeMessages();
        // An empty message text in a case means no message at all.
        EXPECT_EQ(messages, *c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList());

        // Refresh applies what is shown: the date typed, or the one kept.
        FrameOf<TFilterFrame>(0)->Refresh();
        EXPECT_EQ(VariableNamed(QStringLiteral("Day"))->GetValueText(), day->GetValue());
        EXPECT_EQ(day->GetCommittedValue(), day->GetValue());
    }
}

// Both panels hold Region and Units; after each Refresh, in either panel,
// every editor and every panel shows the values applied.
TEST_F(FilterFrames, TwoFilterPanelsShowTheValuesAppliedAfterEveryRefresh)
{
    // Two filter panels over the same two variables. The grid echoes :Region and :Units and has a
    // description naming both. The text panel counts the sales rows matching both.
    Open({{FilterItem(QStringLiteral("FilterA")), 300, 120},
          {FilterItem(QStringLiteral("FilterB")), 300, 120},
          {QueryItem(QStringLiteral("TDashboardGrid"), QStringLiteral("Applied"),
                     QStringLiteral("SELECT :Region AS region, :Units AS units"),
                     {QStringLiteral("Description.Strings = (\r\n        'Region %Region%, units %Units%')")})},
          {QueryItem(QStringLiteral("TDashboardText"), QStringLiteral("Summary"),
                     QStringLiteral("SELECT count(*) AS n FROM sales WHERE region = '%Region%' AND units >= %Units%"),
                     {QStringLiteral("Text = 'In %Region% from %Units%: %n%'")})}},
         {Variable(QStringLiteral("Region"), QStringLiteral("vtString"), true, QStringLiteral("'North'"),
                   {QStringLiteral("North"), QStringLiteral("South"), QStringLiteral("East")}, QStringLiteral("Region")),
          Variable(QStringLiteral("Units"), QStringLiteral("vtInteger"), true, QStringLiteral("12"), {},
                   QStringLiteral("Units"))});
    TFilterFrame* frames[] = {FrameOf<TFilterFrame>(0), FrameOf<TFilterFrame>(1)};
    ASSERT_TRUE(frames[0] && frames[1]);
    // Looked up on each call, so each read goes through the editor that panel currently holds.
    const auto region = [&](int panel) { return Editor<TDashboardCombo>(panel, QStringLiteral("ComboRegion")); };
    const auto units = [&](int panel) { return Editor<TDashboardEdit>(panel, QStringLiteral("EditUnits")); };
    // What each filter panel's editors and each other panel show, as one text.
    const auto shown = [&] {
        QStringList texts;
        for (int panel : {0, 1})
            texts << region(panel)->currentText() + u'/' + units(panel)->text();
        auto* grid = dynamic_cast<TDashboardDataset*>(Panel(2)->Item());
        grid->DataSet()->First();
        texts << grid->DataSet()->FieldByName(QStringLiteral("region")).AsString() + u'/'
                     + grid->DataSet()->FieldByName(QStringLiteral("units")).AsString();
        texts << FrameOf<desktop::TDashboardFrame>(2)->lblDescription->text();
        texts << FrameOf<desktop::TTextFrame>(3)->HTMLabel1->text();
        return texts.join(QStringLiteral(" | "));
    };
    // Both filter panels' editors, the grid's row, the description and the text, each filled with
    // the same region and units. The text also holds the row count.
    const auto expected = [](const char* region, const char* units, int rows) {
        return QStringLiteral("%1/%2 | %1/%2 | %1/%2 | Region %1, units %2 | In %1 from %2: %3")
            .arg(QString::fromLatin1(region), QString::fromLatin1(units))
            .arg(rows);
    };
    // Before any Refresh, everything shows the defaults North and 12, with one matching row.
    ASSERT_EQ(shown(), expected("North", "12", 1));

    struct Step {
        int panel;
        const char* region; // chosen there, or null
        const char* units;  // typed there, or null
        const char* shownRegion;
        const char* shownUnits;
        int rows;
    };
    // Each step changes editors in one panel and refreshes from that panel. The last step
    // refreshes panel 1 with nothing changed, and everything must stay as it was.
    const Step steps[] = {
        {0, "South", nullptr, "South", "12", 0},
        {1, nullptr, "8", "South", "8", 1},
        {1, "North", nullptr, "North", "8", 1},
        {0, "East", "1", "East", "1", 1},
        {1, nullptr, nullptr, "East", "1", 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "panel " << step.panel << " " << (step.region ? step.region : "-") << " "
                                        << (step.units ? step.units : "-"));
        if (step.region)
            region(step.panel)->setCurrentText(QString::fromLatin1(step.region));
        if (step.units)
            units(step.panel)->setText(QString::fromLatin1(step.units));
        frames[step.panel]->RefreshButton->click();
        EXPECT_TRUE(test::TakeMessages().isEmpty());
        EXPECT_EQ(shown(), expected(step.shownRegion, step.shownUnits, step.rows));
    }

    // A text typed in one panel and not applied gives way to the value a
    // Refresh of the other applies.
    units(1)->setText(QStringLiteral("4"));
    // Panel 1's typed "4" is never applied. Panel 0's Refresh applies South with Units still 1,
    // and both panels then show "1".
    region(0)->setCurrentText(QStringLiteral("South"));
    frames[0]->RefreshButton->click();
    EXPECT_EQ(shown(), expected("South", "1", 1));
}

// Region's default is no allowed value: the combo shows it, and it counts as
// changed only once the user picks another entry.
TEST_F(FilterFrames, ADefaultOutsideTheAllowedValuesStaysUntilTheUserChangesIt)
{
    // Region's default 'All' is not among the allowed values, so the combo shows it as an entry of
    // its own.
    Open({{FilterItem(QStringLiteral("Filter1")), 300, 120},
          {RegionGrid(QStringLiteral("Chosen"), QStringLiteral("SELECT :Region AS region, :Units AS units"))}},
         {Variable(QStringLiteral("Region"), QStringLiteral("vtString"), true, QStringLiteral("'All'"),
                   {QStringLiteral("North"), QStringLiteral("South"), QStringLiteral("East")},
                   QStringLiteral("Sales region:")),
          Variable(QStringLiteral("Units"), QStringLiteral("vtInteger"), true, QStringLiteral("12"))});
    auto* region = Editor<TDashboardCombo>(0, QStringLiteral("ComboRegion"));
    auto* units = Editor<TDashboardEdit>(0, QStringLiteral("EditUnits"));
    ASSERT_TRUE(region && units);
    EXPECT_EQ(region->currentText(), "All");
    // Four entries: All, then North, South and East.
    EXPECT_EQ(region->count(), 4);
    const auto gridShows = [&] {
        auto* grid = dynamic_cast<TDashboardDataset*>(Panel(1)->Item());
        grid->DataSet()->First();
        return grid->DataSet()->FieldByName(QStringLiteral("region")).AsString() + u'/'
            + grid->DataSet()->FieldByName(QStringLiteral("units")).AsString();
    };
    EXPECT_EQ(gridShows(), "All/12");

    // Spaces around the number: the integer variable takes 7, and the editor then shows the number
    // as taken.
    units->setText(QStringLiteral(" 7 "));
    FrameOf<TFilterFrame>(0)->RefreshButton->click();
    EXPECT_EQ(test::TakeMessages(), QStringList());
    EXPECT_EQ(gridShows(), "All/7");
    // Region's combo still shows its unchanged default, so Refresh leaves Region unset.
    EXPECT_TRUE(VariableNamed(QStringLiteral("Region"))->CurrentValue().isNull()) << "Region was not set";
    EXPECT_EQ(region->currentText(), "All");
    EXPECT_EQ(units->text(), "7") << "the number as the variable took it";

    region->setCurrentText(QStringLiteral("East"));
    FrameOf<TFilterFrame>(0)->RefreshButton->click();
    EXPECT_EQ(test::TakeMessages(), QStringList());
    EXPECT_EQ(gridShows(), "East/7");
    // Once East is applied, the default entry is removed and three entries remain.
    EXPECT_EQ(region->count(), 3) << "the value no longer applied is no longer offered";
}

// A date variable has no empty value: its picker offers no blank, so an
// emptied field blocks no Refresh of the other fields.
TEST_F(FilterFrames, AnEmptiedDateFieldShowsTheDateAgainAndTheOtherFieldsApply)
{
    Open({{FilterItem(QStringLiteral("Filter1")), 300, 120}},
         {Variable(QStringLiteral("Day"), QStringLiteral("vtDate"), true, QStringLiteral("ENCODEDATE(2024; 3; 15)"), {},
                   QStringLiteral("As of:")),
          Variable(QStringLiteral("Units"), QStringLiteral("vtInteger"), true, QStringLiteral("12"))});
    auto* day = Editor<TDashboardDatePicker>(0, QStringLiteral("DatePickerDay"));
    auto* units = Editor<TDashboardEdit>(0, QStringLiteral("EditUnits"));
    ASSERT_TRUE(day && units);
    auto* line = day->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    // Three ways to empty the picker: Delete over the selected text, Space over it, and thirty
    // PageDowns on the year section.
    for (const auto& empty : std::initializer_list<std::function<void()>>{
             [&] {
                 line->selectAll();
                 QTest::keyClick(line, Qt::Key_Delete);
             },
             [&] {
                 line->selectAll();
                 QTest::keyClick(line, Qt::Key_Space);
             },
             [&] {
                 // Years down past the first date there is.
                 day->setSelectedSection(QDateTimeEdit::YearSection);
                 for (int i = 0; i < 30; ++i)
                     QTest::keyClick(day, Qt::Key_PageDown);
             }}) {
        // Reset before each round, so every round empties the same date.
        day->SetValue(QStringLiteral("15.03.2024"));
        day->setFocus();
        empty();
        // Tab moves the focus away, so the picker finishes the edit before it is read.
        QTest::keyClick(day, Qt::Key_Tab);
        QCoreApplication::processEvents();
        EXPECT_FALSE(day->GetValue().isEmpty()) << "shows " << day->text().toStdString();
        // Alternates between 7 and 8 so every round has a changed editor for Refresh to apply.
        units->setText(units->text() == "7" ? QStringLiteral("8") : QStringLiteral("7"));
        FrameOf<TFilterFrame>(0)->RefreshButton->click();
        EXPECT_EQ(test::TakeMessages(), QStringList());
        EXPECT_EQ(VariableNamed(QStringLiteral("Units"))->GetValueText(), units->text());
        // Day gets whatever date the picker shows again.
        EXPECT_EQ(VariableNamed(QStringLiteral("Day"))->GetValueText(), day->GetValue());
    }
}

TEST_F(FilterFrames, NoVariableKeepsAFreedEditor)
{
    Open({{FilterItem(QStringLiteral("Filter1")), 300, 120},
          {RegionGrid(QStringLiteral("ByRegion"), QStringLiteral("SELECT region FROM sales WHERE region = '%Region%'"))}},
         {StringVariable(QStringLiteral("Region"), QStringLiteral("North")),
          StringVariable(QStringLiteral("Gone"), QStringLiteral("x"))});
    TDashboardVariable* region = VariableNamed(QStringLiteral("Region"));
    // "West" is typed but never applied.
    Editor<TDashboardEdit>(0, QStringLiteral("EditRegion"))->setText(QStringLiteral("West"));

    // Rebuilt: the variable reads the new editor, which shows the default again.
    Dashboard().NotifyProjectChanged();
    auto* rebuilt = Editor<TDashboardEdit>(0, QStringLiteral("EditRegion"));
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(region->FilterControl(), static_cast<IFilterControl*>(rebuilt));
    EXPECT_EQ(region->GetValueText(), "North");

    // A variable deleted under its editor: the editors are rebuilt without it.
    Dashboard().Project()->Variables()->Delete(1);
    Dashboard().NotifyProjectChanged();
    EXPECT_EQ(Editor<TDashboardEdit>(0, QStringLiteral("EditGone")), nullptr);

    // Deleting the filter panel clears Region's FilterControl. Panel(0) is then the former panel
    // 1, the grid.
    Dashboard().DeletePanel(Panel(0));
    EXPECT_EQ(region->FilterControl(), nullptr);
    // The grid reloads with Region read without an editor. It gets the default North, and no error
    // label appears.
    Panel(0)->Refresh();
    EXPECT_EQ(Panel(0)->ErrorLabel(), nullptr);
    EXPECT_EQ(FirstRegion(0), "North");
}

TEST_F(FilterFrames, PrintToWritesTheLabelsAndEditorsScaledAndLeavesOutTheButton)
{
    Open({{FilterItem(QStringLiteral("Filter1")), 300, 200}},
         {StringVariable(QStringLiteral("Region"), QStringLiteral("North"), QStringLiteral("Region:")),
          Variable(QStringLiteral("Shop"), QStringLiteral("vtString"), true, QStringLiteral("'2'"),
                   {QStringLiteral("1;One"), QStringLiteral("2;Two")}, QStringLiteral("Shop:")),
          Variable(QStringLiteral("Day"), QStringLiteral("vtDate"), true, QStringLiteral("ENCODEDATE(2024; 3; 15)"),
                   {}, QStringLiteral("Day:"))});
    TFilterFrame* frame = FrameOf<TFilterFrame>(0);
    ASSERT_NE(frame, nullptr);
    // The panel is 300 by 200, the size the printed coordinates are scaled from.
    ASSERT_EQ(frame->parentWidget()->size(), QSize(300, 200));

    // Twice the panel's size, placed at (40, 20).
    const test::PaintedTexts texts =
        test::RecordTexts(QSize(700, 440), [&](QPainter& canvas) { frame->PrintTo(canvas, QRect(40, 20, 600, 400)); });
    struct Expected {
        const char* text;
        int left;
        int top;
    };
    // Each expected place is 40 + 2 × x and 20 + 2 × y of its screen geometry: labels at (10, 12 +
    // 30k) and editors at (150, 8 + 30k) for rows k = 0, 1, 2.
    for (const Expected& e : {Expected{"Region:", 40 + 2 * 10, 20 + 2 * 12}, Expected{"North", 40 + 2 * 150, 20 + 2 * 8},
                              Expected{"Shop:", 40 + 2 * 10, 20 + 2 * 42}, Expected{"Two", 40 + 2 * 150, 20 + 2 * 38},
                              // The date as the screen shows it.
                              Expected{"Day:", 40 + 2 * 10, 20 + 2 * 72}, Expected{"03/15/2024", 40 + 2 * 150, 20 + 2 * 68}}) {
        const test::PaintedTexts found = test::TextsSaying(texts, QString::fromLatin1(e.text));
        ASSERT_EQ(found.size(), 1u) << e.text;
        EXPECT_EQ(found[0].at.x(), e.left) << e.text;
        // The baseline, one ascent below the cell's top.
        EXPECT_GT(found[0].at.y(), e.top) << e.text;
        EXPECT_LT(found[0].at.y(), e.top + 20) << e.text;
    }
    EXPECT_TRUE(test::TextsSaying(texts, QStringLiteral("Refresh")).empty());
    // Exactly six texts: three captions and three values. The button, the combo's other entries
    // and any other text are left out.
    EXPECT_EQ(texts.size(), 6u);
}

} // namespace
} // namespace vornal
