// The item editors with a scripted user in place of the modal loop: what they
// copy into each kind's wizard and back, chart series on OK and Cancel, and
// a bad number that leaves the item as it was.
#include "ItemWizardFixture.h"

#include "ActionGuard.h"
#include "ComponentTextWriter.h"
#include "DashboardBar.h"
#include "DashboardCompare4.h"
#include "DashboardFilter.h"
#include "DashboardGauge.h"
#include "DashboardGrid.h"
#include "DashboardHBar.h"
#include "DashboardLine.h"
#include "DashboardPie.h"
#include "DashboardText.h"
#include "DashboardUrl.h"
#include "DashboardWizards.h"
#include "FEditSeries.h"
#include "FWizardChart.h"
#include "FWizardGauge.h"
#include "FWizardPie.h"
#include "ItemEditorCopies.h"
#include "ItemEditors.h"

#include <QLineEdit>
#include <QListWidget>

namespace vornal::desktop {
namespace {

// The SQL that NewItem gives every query item, which TheWizardStartsFromTheItem expects to see in
// the wizard.
constexpr const char* kSql = "select * from t order by id";

// Fixture that makes dashboard items as a loaded file would have them. Each test sets
// Editors().ShowModal to a scripted user in place of the modal loop.
class ItemEditors : public test::ItemWizardFixture {
protected:
    TItemEditors& Editors() { return *window->Editors(); }

    // An item of the class owned by the dashboard, as a file gives it, with
    // a caption, two description lines and, for a query kind, the database
    // "Sales", the SQL text and a calculated field.
    template <class T>
    T* NewItem()
    {
        // owned_ holds the item until the fixture is destroyed.
        auto* item = new T(window->Dashboard());
        owned_.emplace_back(item);
        // Names are counted after the emplace, so the first item is "Item1". The tests rely on
        // "Item1Series2" and "Caption of Item1".
        item->SetName(QStringLiteral("Item%1").arg(owned_.size()));
        item->SetProject(&Project());
        item->SetCaption(QStringLiteral("Caption of %1").arg(item->Name()));
        item->Description()->SetStrings({QStringLiteral("First"), QStringLiteral("Second line")});
        // Only dataset kinds take a database, SQL and a calculated field. Text, Url and the other
        // non-query kinds skip this.
        if (auto* query = dynamic_cast<TDashboardDataset*>(static_cast<TDashboardItem*>(item))) {
            query->SetDatabase(QStringLiteral("Sales"));
            query->SQL()->SetStrings({QString::fromLatin1(kSql)});
            TCalculatedField* field = query->CalculatedFields()->Add();
            field->SetFieldName(QStringLiteral("Twice"));
            field->SetDataType(ftFloat);
            field->SetExpression(QStringLiteral("[price] * 2"));
        }
        return item;
    }
    // A series of the chart owned by the dashboard, named as a file names it.
    TDashboardChartSeries* AddSeries(TDashboardChart* chart, const QString& y, const QString& x, const QString& labels,
                                     const QString& title, TColor color)
    {
        TDashboardChartSeries* series = chart->CreateSeries(window->Dashboard());
        // Counted before AddSeries, so the first series of "Item1" is "Item1Series1".
        series->SetName(chart->Name() + QStringLiteral("Series%1").arg(chart->Series().size() + 1));
        series->SetYValues(y);
        series->SetXValues(x);
        series->SetXLabels(labels);
        series->SetTitle(title);
        series->SetColor(color);
        chart->AddSeries(series);
        return series;
    }

    // Compares items through their written text. Lines starting with "Dpi = " are dropped so the
    // comparison does not depend on them.
    static QString Written(const TDashboardItem& item)
    {
        QStringList lines = WriteComponentText(item);
        lines.removeIf([](const QString& line) { return line.trimmed().startsWith(QStringLiteral("Dpi = ")); });
        return lines.join(u'\n');
    }

    // The user pages on with Next to the end and finishes; OK in the series editor.
    static int UserFinishes(QDialog& dialog)
    {
        // A series editor opened from a chart wizard is closed with OK.
        if (auto* series = dynamic_cast<TEditSeriesForm*>(&dialog)) {
            series->btnOkClick();
            return series->result();
        }
        // Any other dialog must be a wizard; the reference cast throws if it is not.
        auto& wizard = dynamic_cast<TWizardForm&>(dialog);
        wizard.show();
        // Next is clicked while the wizard stays open. The cap of 12 stops a page that refuses to
        // advance from looping forever, and the check below names that page.
        for (int step = 0; step < 12 && wizard.isVisible(); ++step)
            wizard.btnNext->click();
        EXPECT_FALSE(wizard.isVisible()) << "stuck on page " << wizard.GetPageNo();
        wizard.hide();
        return wizard.result();
    }

    // Items made by NewItem, released with the fixture.
    std::vector<std::unique_ptr<TDashboardItem>> owned_;
};

TEST_F(ItemEditors, FinishingWithoutChangesWritesEveryKindAsItWas)
{
    struct Case {
        const char* kind;
        std::function<TDashboardItem*()> make;
    };
    // One case per item kind. Each lambda fills in settings that differ from the defaults, so a
    // setting lost or changed by the round trip shows up in the written text.
    const Case cases[] = {
        {"Grid",
         [&] {
             auto* grid = NewItem<TDashboardGrid>();
             // Every field, the calculated one too, has its column.
             const char* fields[] = {"id", "big", "price", "name", "sold", "Twice"};
             for (int i = 0; i < 6; ++i) {
                 TGridColumn* column = grid->Columns()->Add();
                 column->SetFieldName(QString::fromLatin1(fields[i]));
                 column->SetCaption(QStringLiteral("Column %1").arg(i));
                 column->SetWidth(60 + 10 * i);
                 // Column 3 ("name") is hidden.
                 column->SetVisible(i != 3);
                 column->SetAlignment(i < 3 ? taRightJustify : taLeftJustify); // as the wizard sets numbers
             }
             grid->Columns()->Items(2)->SetFormat(QStringLiteral("0.000"));
             grid->Columns()->Items(1)->SetColor(clYellow);
             grid->SetEvenColor(clAqua);
             grid->SetOddColor(clSilver);
             grid->SetColorField(QStringLiteral("id"));
             return grid;
         }},
        {"Gauge",
         [&] {
             auto* gauge = NewItem<TDashboardGauge>();
             gauge->SetField(QStringLiteral("price"));
             gauge->SetField2(QStringLiteral("id"));
             gauge->SetMin(-5);
             gauge->SetMax(50);
             gauge->SetColor1(clRed);
             gauge->SetColor2(clGreen);
             gauge->SetColor3(clBlue);
             return gauge;
         }},
        {"Pie",
         [&] {
             auto* pie = NewItem<TDashboardPie>();
             pie->SetValues(QStringLiteral("price"));
             pie->SetLabels(QStringLiteral("name"));
             pie->SetLegend(true);
             pie->SetExplodeBiggest(true);
             pie->SetView3D(true);
             pie->SetLegendTextStyle(ltsRightValue);
             pie->SetHidePercent(2.5);
             return pie;
         }},
        {"Bar",
         [&] {
             auto* bar = NewItem<TDashboardBar>();
             bar->SetLegend(true);
             bar->SetXLabel(QStringLiteral("Names"));
             bar->SetYLabel(QStringLiteral("Prices"));
             bar->SetColorEach(true);
             bar->SetStack(mbStacked);
             AddSeries(bar, QStringLiteral("price"), {}, QStringLiteral("name"), QStringLiteral("Price"), clTeal);
             AddSeries(bar, QStringLiteral("id"), {}, QStringLiteral("name"), QStringLiteral("Id"), clNone);
             return bar;
         }},
        {"HBar",
         [&] {
             auto* bar = NewItem<TDashboardHBar>();
             AddSeries(bar, QStringLiteral("name"), QStringLiteral("price"), {}, QStringLiteral("Price"), clMaroon);
             return bar;
         }},
        {"Line",
         [&] {
             auto* line = NewItem<TDashboardLine>();
             line->SetView3D(true);
             line->SetLegendTextStyle(ltsLeftValue);
             AddSeries(line, QStringLiteral("price"), QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("P"),
                       clNone);
             return line;
         }},
        {"Compare4",
         [&] {
             auto* compare = NewItem<TDashboardCompare4>();
             compare->SetField1(QStringLiteral("id"));
             compare->SetField2(QStringLiteral("big"));
             compare->SetField3(QStringLiteral("price"));
             compare->SetField4(QStringLiteral("id"));
             compare->SetColor1(clOlive);
             compare->SetColor2(clPurple);
             return compare;
         }},
        {"Text",
         [&] {
             auto* text = NewItem<TDashboardText>();
             text->SetText(QStringLiteral("<b>%name%</b>\r\nsecond"));
             return text;
         }},
        {"Url",
         [&] {
             auto* url = NewItem<TDashboardUrl>();
             url->SetUrl(QStringLiteral("http://example.com/page?a=1"));
             return url;
         }},
        {"Filter", [&] { return NewItem<TDashboardFilter>(); }},
    };
    Editors().ShowModal = UserFinishes;
    for (const Case& c : cases) {
        TDashboardItem* item = c.make();
        const QString before = Written(*item);
        // Copied before editing, because finishing replaces the series with new copies; only the
        // count is compared below.
        std::vector<TDashboardChartSeries*> oldSeries;
        if (auto* chart = dynamic_cast<TDashboardChart*>(item))
            oldSeries = chart->Series();
        EXPECT_TRUE(EditDashboardItem(item)) << c.kind;
        // Only the written text is compared, so unchanged settings must come back exactly, series
        // included.
        EXPECT_EQ(Written(*item).toStdString(), before.toStdString()) << c.kind;
        // A finished edit must not raise any message.
        EXPECT_TRUE(Messages().isEmpty()) << c.kind;
        if (auto* chart = dynamic_cast<TDashboardChart*>(item)) {
            ASSERT_EQ(chart->Series().size(), oldSeries.size()) << c.kind;
            for (TDashboardChartSeries* series : chart->Series())
                EXPECT_EQ(series->Owner(), item) << c.kind << ": new copies owned by the item";
        }
    }
}

TEST_F(ItemEditors, CancelKeepsTheSeriesAndOkTakesTheWizardsInItsOrder)
{
    auto* bar = NewItem<TDashboardBar>();
    TDashboardChartSeries* price = AddSeries(bar, QStringLiteral("price"), {}, QStringLiteral("name"),
                                             QStringLiteral("Price"), clTeal);
    TDashboardChartSeries* id = AddSeries(bar, QStringLiteral("id"), {}, QStringLiteral("name"), QStringLiteral("Id"),
                                          clNone);
    const QString before = Written(*bar);

    QStringList shown;
    Editors().ShowModal = [&](QDialog& dialog) {
        auto& wizard = dynamic_cast<TChartWizardForm&>(dialog);
        shown << wizard.windowTitle();
        // The wizard lists the item's series in order with their titles.
        for (int row = 0; row < wizard.SeriesCount(); ++row)
            shown << wizard.SeriesAt(row)->Name() + u' ' + wizard.SeriesAt(row)->Title();
        // The title change is made on the wizard's series. After Cancel, the item must keep the
        // same two pointers and the same text, so the item's series are untouched.
        wizard.SeriesAt(0)->SetTitle(QStringLiteral("Changed in the wizard"));
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(EditDashboardItem(bar));
    EXPECT_EQ(shown, QStringList({"Bar chart wizard", "Series1 Price", "Series2 Id"}));
    ASSERT_EQ(bar->Series(), std::vector<TDashboardChartSeries*>({price, id}));
    EXPECT_EQ(Written(*bar), before);

    // OK: the second series edited, the first deleted, a new one added.
    Editors().ShowModal = [&](QDialog& dialog) {
        if (auto* editor = dynamic_cast<TEditSeriesForm*>(&dialog)) {
            // The added series opens with an empty title, so it becomes "Added"; the existing one
            // becomes "Edited".
            editor->eTitle->setText(editor->eTitle->text().isEmpty() ? QStringLiteral("Added")
                                                                     : QStringLiteral("Edited"));
            editor->btnOkClick();
            return editor->result();
        }
        auto& wizard = dynamic_cast<TChartWizardForm&>(dialog);
        // Row 1 is the "Id" series, so it is edited first, before deletion shifts the rows.
        wizard.eSeries->setCurrentRow(1);
        wizard.btnEditSeriesClick();
        wizard.eSeries->setCurrentRow(0);
        // The queued Yes answers the delete confirmation, so "Price" at row 0 is removed.
        HeadlessMessageBoxes().queueAnswer(mrYes);
        wizard.btnDeleteSeriesClick();
        wizard.btnAddSeriesClick();
        return int(QDialog::Accepted);
    };
    EXPECT_TRUE(EditDashboardItem(bar));
    ASSERT_EQ(bar->Series().size(), 2u);
    TDashboardChartSeries* first = bar->Series()[0];
    TDashboardChartSeries* second = bar->Series()[1];
    // After the edit, delete and add, the edited "Id" series comes first and the added one second.
    EXPECT_EQ(first->Title(), "Edited");
    EXPECT_EQ(first->YValues(), "id");
    EXPECT_EQ(first->Name(), "Item1Series2") << "it keeps the name it was written with";
    EXPECT_EQ(second->Title(), "Added");
    // A series added in the wizard has no name.
    EXPECT_EQ(second->Name(), QString());
    for (TDashboardChartSeries* series : bar->Series()) {
        EXPECT_NE(dynamic_cast<TDashboardBarSeries*>(series), nullptr);
        EXPECT_EQ(series->Owner(), bar);
        EXPECT_EQ(series->Chart(), bar);
    }
    // The deleted series, "Item1Series1", no longer exists under the dashboard.
    EXPECT_EQ(window->Dashboard()->FindComponent(QStringLiteral("Item1Series1")), nullptr) << "the old ones are gone";
}

TEST_F(ItemEditors, TheWizardStartsFromTheItem)
{
    auto* gauge = NewItem<TDashboardGauge>();
    // Three database settings are checked: one not in the list, one in another case, and the
    // "Sales" that NewItem set.
    gauge->SetDatabase(QStringLiteral("Elsewhere"));
    gauge->SetMin(3);
    gauge->SetMax(40);
    gauge->SetField2(QStringLiteral("price"));
    auto* hbar = NewItem<TDashboardHBar>();
    hbar->SetDatabase(QStringLiteral("SALES"));
    auto* line = NewItem<TDashboardLine>();

    QStringList seen;
    // Each wizard is recorded as title, caption, database, SQL and calculated-field count, then
    // cancelled. Gauge wizards also record min, max and the second field.
    Editors().ShowModal = [&](QDialog& dialog) {
        auto& query = dynamic_cast<TConnectionWizardForm&>(dialog);
        seen << QStringLiteral("%1|%2|%3|%4|%5")
                    .arg(query.windowTitle(), query.eCaption->text(), query.eDatabase->currentText(),
                         query.eSQL->text())
                    .arg(query.CalculatedFields()->Count());
        if (auto* wizard = dynamic_cast<TGaugeWizardForm*>(&dialog))
            seen << wizard->eMin->text() + u' ' + wizard->eMax->text() + u' ' + wizard->PresetField2;
        return int(QDialog::Rejected);
    };
    for (TDashboardItem* item : std::initializer_list<TDashboardItem*>{gauge, hbar, line})
        EXPECT_FALSE(EditDashboardItem(item));
    // The expectations show "Elsewhere" leaving the database empty, "SALES" selecting "Sales", and
    // the one calculated field from NewItem reaching each wizard.
    EXPECT_EQ(seen, QStringList({"Gauge wizard|Caption of Item1||select * from t order by id|1", "3 40 price",
                                 "Horizontal bar chart wizard|Caption of Item2|Sales|select * from t order by id|1",
                                 "Line chart wizard|Caption of Item3|Sales|select * from t order by id|1"}));

    // A kind-specific editor given the wrong kind throws EInvalidCast.
    EXPECT_THROW(Editors().EditPie(gauge), EInvalidCast);
    EXPECT_THROW(Editors().EditBar(hbar), EInvalidCast);
}

TEST_F(ItemEditors, ANumberThatDoesNotConvertLeavesTheItemAsItWas)
{
    auto* gauge = NewItem<TDashboardGauge>();
    auto* pie = NewItem<TDashboardPie>();
    struct Case {
        TDashboardItem* item;
        std::function<void(QDialog&)> type;
        const char* message;
    };
    // Two non-numbers and one integer that is out of range, each typed into a wizard that is then
    // accepted.
    const Case cases[] = {
        {gauge, [](QDialog& d) { dynamic_cast<TGaugeWizardForm&>(d).eMax->setText(QStringLiteral("12x")); },
         "'12x' is not a valid integer value"},
        {gauge, [](QDialog& d) { dynamic_cast<TGaugeWizardForm&>(d).eMin->setText(QStringLiteral("99999999999")); },
         "'99999999999' is not a valid integer value"},
        {pie, [](QDialog& d) { dynamic_cast<TPieWizardForm&>(d).eHidePercent->setText(QStringLiteral("half")); },
         "'half' is not a valid floating point value"},
    };
    for (const Case& c : cases) {
        const QString before = Written(*c.item);
        // The caption and SQL are changed before the bad number is typed. The unchanged text
        // checked below shows that nothing is applied when one conversion fails.
        Editors().ShowModal = [&](QDialog& dialog) {
            auto& wizard = dynamic_cast<TConnectionWizardForm&>(dialog);
            wizard.eCaption->setText(QStringLiteral("Changed"));
            wizard.eSQL->setText(QStringLiteral("select 1"));
            c.type(dialog);
            return int(QDialog::Accepted);
        };
        // RunGuarded runs the edit so the conversion error ends up as the single text in
        // Messages() instead of ending the test.
        RunGuarded([&] { EditDashboardItem(c.item); });
        EXPECT_EQ(Messages(), QStringList({QString::fromLatin1(c.message)}));
        EXPECT_EQ(Written(*c.item), before) << c.message;
    }
}

} // namespace
} // namespace vornal::desktop
