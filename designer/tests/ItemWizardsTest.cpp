// The gauge, pie, compare-four, bar, text, Url and filter wizards over a
// small SQLite file, driven page by page as a user would.
#include "DashboardBar.h"
#include "FWizardBar.h"
#include "FWizardCompare4.h"
#include "FWizardFilter.h"
#include "FWizardGauge.h"
#include "FWizardGrid.h"
#include "FWizardPie.h"
#include "FWizardText.h"
#include "FWizardUrl.h"
#include "FrmCompare4.h"
#include "ItemWizardFixture.h"
#include "dsColorButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <functional>

namespace vornal::desktop {
namespace {

using test::kItemWizardFields;

// Every test here reads table t through "select * from t order by id", so the first row shown is
// id 1 (big 10000000000, price 2.5, name Ann) and one Next moves to id 2 (big 20, price 40, name
// Bob).
class ItemWizards : public test::ItemWizardFixture {};

// Four wizards are each driven back to page 3 and forward to page 5 twice; the field lists must be
// rebuilt from the query each time, never appended to, and must keep the loaded name selected.
TEST_F(ItemWizards, FieldListsAreFilledAnewWithTheLoadedNameSelected)
{
    auto gauge = WizardOnPage<TGaugeWizardForm>(5, [](TGaugeWizardForm& w) {
        w.PresetField = "price";
        w.PresetField2 = "BIG"; // field names match in any case
        // "gone" is no column of t, so eField3 is expected to show no selection at all.
        w.PresetField3 = "gone";
    });
    auto compare = WizardOnPage<TCompare4WizardForm>(5, [](TCompare4WizardForm& w) {
        // The fourth slot repeats id; only slots 2 and 3 are checked for their selection below,
        // slots 1 and 4 only for their entries.
        w.PresetFields = {"id", "big", "price", "id"};
    });
    // The colour field list offers only integer columns, so "big" is a valid preset while "price"
    // would not be.
    auto grid = WizardOnPage<TGridWizardForm>(5, [](TGridWizardForm& w) { w.PresetColorField = "big"; });
    auto pie = WizardOnPage<TPieWizardForm>(5, [](TPieWizardForm& w) {
        w.PresetValues = "price";
        w.PresetLabels = "name";
    });
    // Round 0 checks the first fill after the presets; round 1 checks that a second fill leaves
    // exactly five entries and not ten.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (TWizardForm* wizard : std::initializer_list<TWizardForm*>{gauge.get(), compare.get(), grid.get(), pie.get()}) {
            // Leaving the field page and entering it again is what triggers the refill.
            BackTo(*wizard, 3);
            NextTo(*wizard, 5);
        }
        // Each list must hold the five columns once, in table order.
        for (QComboBox* list : {gauge->eField, gauge->eField2, gauge->eField3, compare->eField1, compare->eField4,
                                pie->eValues, pie->eLabels})
            EXPECT_EQ(Entries(list), kItemWizardFields) << list->objectName().toStdString();
        EXPECT_EQ(gauge->eField->currentText(), "price");
        EXPECT_EQ(gauge->eField2->currentText(), "big");
        EXPECT_EQ(gauge->eField3->currentIndex(), -1);
        EXPECT_EQ(compare->eField2->currentText(), "big");
        EXPECT_EQ(compare->eField3->currentText(), "price");
        // Both int and bigint count as integer here, so the list is id and big but not price.
        EXPECT_EQ(Entries(grid->eColorField), QStringList({"id", "big"})) << "only the integer fields";
        EXPECT_EQ(grid->eColorField->currentText(), "big");
        EXPECT_EQ(pie->eValues->currentText(), "price");
        EXPECT_EQ(pie->eLabels->currentText(), "name");
    }

    // Delete clears a choice; the cleared choice and a changed one stay so
    // when the lists are filled again.
    gauge->eField2->setFocus();
    // keyClick sends the key to the widget itself, so the Delete reaches eField2 whichever widget
    // has focus.
    QTest::keyClick(gauge->eField2, Qt::Key_Delete);
    EXPECT_EQ(gauge->eField2->currentIndex(), -1);
    QTest::keyClick(grid->eColorField, Qt::Key_Delete);
    EXPECT_EQ(grid->eColorField->currentIndex(), -1);
    // The gauge's first list ignores Delete and keeps "price".
    QTest::keyClick(gauge->eField, Qt::Key_Delete);
    EXPECT_EQ(gauge->eField->currentText(), "price") << "Delete leaves the first list alone";
    // After refilling, the cleared eField2 stays at -1 instead of falling back to the preset
    // "big", and the user's "id" in eField3 replaces the preset "gone".
    gauge->eField3->setCurrentText("id");
    BackTo(*gauge, 3);
    NextTo(*gauge, 5);
    EXPECT_EQ(gauge->eField2->currentIndex(), -1);
    EXPECT_EQ(gauge->eField3->currentText(), "id");

    // The pie's lists are filled on entering page 5, also from page 6.
    pie->eValues->setCurrentText("big");
    // Coming back to page 5 from page 6 also refills; the user's "big" must win over the preset
    // "price".
    NextTo(*pie, 6);
    BackTo(*pie, 5);
    EXPECT_EQ(Entries(pie->eValues), kItemWizardFields);
    EXPECT_EQ(pie->eValues->currentText(), "big");
}

// The gauge draws the selected fields of the current row and, on bad input, leaves the last drawn
// picture as it was.
TEST_F(ItemWizards, GaugePreviewShowsTheCurrentRowAndKeepsItsPictureOnErrors)
{
    auto wizard = WizardOnPage<TGaugeWizardForm>(5, [](TGaugeWizardForm& w) { w.PresetField = "price"; });
    // The gauge wizard has five steps, so page 5 is the last one.
    EXPECT_EQ(wizard->windowTitle(), "Gauge wizard (step 5 of 5)");
    EXPECT_EQ(wizard->eColor1->SelectedColor(), clWhite);
    // The gauge is square and as wide as its panel.
    EXPECT_EQ(wizard->Gauge1->height(), wizard->Gauge1->width());
    EXPECT_EQ(wizard->Gauge1->width(), wizard->Panel6->width());
    // Picture() is what the preview drew last: one needle for price on row 1, value 2.5, in red,
    // on the default range 0 to 100.
    const GaugeDescription& first = wizard->Gauge1->Picture();
    ASSERT_EQ(first.needles.size(), 1u);
    EXPECT_EQ(first.needles[0].value, 2.5);
    EXPECT_EQ(first.needles[0].color, QColor(Qt::red));
    EXPECT_EQ(first.min, 0);
    EXPECT_EQ(first.max, 100);

    // On row 2 the three fields give needles 40 (price), 20 (big) and 2 (id), coloured red, green
    // (0,128,0) and yellow.
    wizard->TestDataSet()->Next();
    wizard->eField2->setCurrentText("big");
    wizard->eField3->setCurrentText("id");
    const GaugeDescription& second = wizard->Gauge1->Picture();
    ASSERT_EQ(second.needles.size(), 3u);
    EXPECT_EQ(second.needles[0].value, 40.0);
    EXPECT_EQ(second.needles[1].value, 20.0);
    EXPECT_EQ(second.needles[1].color, QColor(0, 128, 0));
    EXPECT_EQ(second.needles[2].value, 2.0);
    EXPECT_EQ(second.needles[2].color, QColor(255, 255, 0));

    wizard->eMin->setText("-50");
    // setText alone does not emit editingFinished, so the signal is raised by hand for the new
    // minimum to be applied.
    emit wizard->eMin->editingFinished();
    EXPECT_EQ(wizard->Gauge1->Picture().min, -50);
    // A copy, because Picture() returns a reference that the next redraw would change.
    const GaugeDescription before = wizard->Gauge1->Picture();
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // The second case sets eMin back to "0" without editingFinished, so only the switch to the
    // text column "name" triggers a redraw, which must fail and keep min -50.
    const Case cases[] = {
        {"a text no integer", [&] { wizard->eMin->setText("abc"); emit wizard->eMin->editingFinished(); }},
        {"a text field", [&] { wizard->eMin->setText("0"); wizard->eField->setCurrentText("name"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(wizard->Gauge1->Picture(), before);
    }
    // Messages() holds the message boxes the fixture caught; preview failures must add none.
    EXPECT_TRUE(Messages().isEmpty()) << "preview errors are not shown";

    // Finish checks both numbers and stays on the page.
    wizard->eField->setCurrentText("price");
    struct Bad {
        QLineEdit* edit;
        const char* text;
        const char* message;
    };
    // Each row sets one edit to a bad value after eMin and eMax are reset to 0 and 100;
    // 99999999999 is past the 32-bit limit 2147483647, and 1.5 is no integer.
    const Bad bad[] = {
        {wizard->eMin, "abc", "'abc' is not a valid integer value"},
        {wizard->eMax, "99999999999", "'99999999999' is not a valid integer value"},
        {wizard->eMax, "1.5", "'1.5' is not a valid integer value"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.text);
        wizard->eMin->setText("0");
        wizard->eMax->setText("100");
        b.edit->setText(QString::fromLatin1(b.text));
        // On the last page btnNext finishes; a refused finish keeps the wizard shown on page 5
        // with exactly the one message for that value.
        wizard->btnNext->click();
        EXPECT_TRUE(wizard->isVisible());
        EXPECT_EQ(wizard->GetPageNo(), 5);
        EXPECT_EQ(Messages(), QStringList{QString::fromLatin1(b.message)});
    }
    // With eMin 0 and eMax 250 both valid, Finish hides the wizard with Accepted.
    wizard->eMax->setText("250");
    wizard->btnNext->click();
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
}

TEST_F(ItemWizards, PiePreviewFollowsTheFieldsAndOptions)
{
    auto wizard = WizardOnPage<TPieWizardForm>(5, [](TPieWizardForm& w) {
        w.PresetValues = "price";
        w.PresetLabels = "name";
        // Legend style ordinal 3 is set before the wizard is shown and must reach the preview as
        // ltsLeftPercent.
        w.eLegendStyle->SetOrdinal(3);
    });
    // Chart1 moves between tabs: under tabChart on page 5, under tabChartOptions on page 6.
    EXPECT_TRUE(wizard->tabChart->isAncestorOf(wizard->Chart1));
    const ChartDescription& chart = wizard->Chart1->Picture();
    EXPECT_EQ(chart.kind, ChartKind::Pie);
    ASSERT_EQ(chart.series.size(), 1u);
    // One point per row of t; point 1 is row 2, Bob with price 40.
    ASSERT_EQ(chart.series[0].points.size(), 3u);
    EXPECT_EQ(chart.series[0].points[1].value, 40.0);
    EXPECT_EQ(chart.series[0].points[1].label, "Bob");
    EXPECT_TRUE(chart.legend.visible);
    EXPECT_EQ(chart.legend.textStyle, ltsLeftPercent);
    EXPECT_EQ(chart.explodeBiggest, 0);

    NextTo(*wizard, 6);
    EXPECT_TRUE(wizard->tabChartOptions->isAncestorOf(wizard->Chart1));
    // Explode biggest sets the picture's explodeBiggest to 20 when checked and back to 0 when
    // unchecked.
    wizard->cbExplodeBiggest->setChecked(true);
    EXPECT_EQ(wizard->Chart1->Picture().explodeBiggest, 20);
    wizard->cb3D->setChecked(true);
    wizard->cbLegend->setChecked(false);
    EXPECT_TRUE(wizard->Chart1->Picture().view3D);
    EXPECT_FALSE(wizard->Chart1->Picture().legend.visible);
    wizard->cbExplodeBiggest->setChecked(false);
    EXPECT_EQ(wizard->Chart1->Picture().explodeBiggest, 0);
    // The hide percentage takes no part in the preview.
    const ChartDescription before = wizard->Chart1->Picture();
    // eHidePercent is not read by PreviewChart, so even an explicit redraw leaves the picture
    // equal to the copy.
    wizard->eHidePercent->setText("50");
    wizard->PreviewChart();
    EXPECT_EQ(wizard->Chart1->Picture(), before);

    BackTo(*wizard, 5);
    EXPECT_TRUE(wizard->tabChart->isAncestorOf(wizard->Chart1));
    // An unknown field keeps the last picture; an empty values field instead draws an empty series
    // list; neither shows a message.
    wizard->eValues->setCurrentText("nosuch");
    EXPECT_EQ(wizard->Chart1->Picture().series.size(), 1u) << "an error keeps the picture";
    wizard->eValues->setCurrentIndex(-1);
    wizard->eValues->setEditText(QString());
    EXPECT_TRUE(wizard->Chart1->Picture().series.empty()) << "no values, no series";
    EXPECT_TRUE(Messages().isEmpty());

    wizard->eValues->setCurrentText("price");
    // A bad hide percentage blocks Finish with a float message, and the failed finish leaves the
    // legend style at 3; "2.5" is then accepted.
    NextTo(*wizard, 6);
    wizard->eHidePercent->setText("x");
    wizard->btnNext->click();
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(Messages(), QStringList{"'x' is not a valid floating point value"});
    EXPECT_EQ(wizard->eLegendStyle->Ordinal(), 3);
    wizard->eHidePercent->setText("2.5");
    wizard->btnNext->click();
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
}

TEST_F(ItemWizards, PieRefusesFinishWithoutAValuesField)
{
    // Without a preset the values list is empty on page 6, so Finish has to send the user back to
    // page 5.
    auto wizard = WizardOnPage<TPieWizardForm>(6);
    ASSERT_TRUE(wizard->eValues->currentText().isEmpty());
    wizard->btnNext->click();
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(Messages(), QStringList{"Select the values field."});
    EXPECT_EQ(wizard->GetPageNo(), 5) << "back where the field is chosen";
    wizard->eValues->setCurrentText("price");
    NextTo(*wizard, 6);
    wizard->btnNext->click();
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
}

TEST_F(ItemWizards, ChoiceListsKeepALoadedValueTheyLack)
{
    // Neither wizard is shown; the lists are filled when the forms are built.
    TPieWizardForm pie;
    TBarWizardForm bar;
    struct Case {
        TOrdinalComboBox* list;
        int loaded;
        int index; // shown
    };
    // Each case loads an ordinal and expects the shown index: values the list lacks show -1,
    // present ones their own index, and Ordinal() always returns what was loaded.
    const Case cases[] = {
        {bar.eStack, mbSelfStack, -1}, {bar.eStack, mbStacked100, 3}, {bar.eStack, -1, -1},
        {pie.eLegendStyle, 10, -1},    {pie.eLegendStyle, 9, 9},     {bar.eLegendStyle, 42, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list->objectName().toStdString() + " " + std::to_string(c.loaded));
        c.list->SetOrdinal(c.loaded);
        EXPECT_EQ(c.list->currentIndex(), c.index);
        EXPECT_EQ(c.list->Ordinal(), c.loaded);
    }
    // The stack list has five entries, the last being "Side all".
    EXPECT_EQ(bar.eStack->count(), 5);
    EXPECT_EQ(bar.eStack->itemText(4), "Side all");
}

TEST_F(ItemWizards, BarStackAndColourEachReachThePreviewAndComeBack)
{
    // Both wizards edit the same item through SetChart.
    TDashboardBar item;
    auto wizard = WizardOnPage<TBarWizardForm>(5, [&](TBarWizardForm& w) {
        w.SetChart(&item);
        w.eStack->SetOrdinal(mbSelfStack);
        // EditSeries is given a lambda that sets the Y values to price and accepts, so Add series
        // opens no dialog.
        w.EditSeries = [](TDashboardChartSeries* series, TDataSet*) {
            series->SetYValues("price");
            return true;
        };
    });
    // Adding the series redraws the chart, which must carry mbSelfStack even though eStack shows
    // no entry for it.
    wizard->btnAddSeries->click();
    EXPECT_EQ(wizard->Chart1->Picture().stack, mbSelfStack);
    NextTo(*wizard, 6);
    wizard->btnNext->click();
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    // The ordinal is unchanged after Finish.
    EXPECT_EQ(wizard->eStack->Ordinal(), mbSelfStack);

    auto again = WizardOnPage<TBarWizardForm>(5, [&](TBarWizardForm& w) {
        w.SetChart(&item);
        w.eStack->SetOrdinal(mbSelfStack);
        w.EditSeries = [](TDashboardChartSeries* series, TDataSet*) {
            series->SetYValues("price");
            return true;
        };
    });
    again->btnAddSeries->click();
    // Choosing "Stacked" by its text maps to mbStacked and redraws at once.
    again->eStack->setCurrentText("Stacked");
    EXPECT_EQ(again->eStack->Ordinal(), mbStacked);
    EXPECT_EQ(again->Chart1->Picture().stack, mbStacked);
    NextTo(*again, 6);
    ASSERT_EQ(again->Chart1->Picture().series.size(), 1u);
    EXPECT_FALSE(again->Chart1->Picture().series[0].colorEach);
    // Colour each, on the options page, toggles colorEach of the single series.
    again->cbColorEach->setChecked(true);
    EXPECT_TRUE(again->Chart1->Picture().series[0].colorEach);
    // eStack lives on the first tab, cbColorEach on the options tab.
    EXPECT_TRUE(again->tabChart->isAncestorOf(again->eStack));
    EXPECT_TRUE(again->tabChartOptions->isAncestorOf(again->cbColorEach));
}

TEST_F(ItemWizards, CompareFourShowsAChangedFieldAtOnce)
{
    auto wizard = WizardOnPage<TCompare4WizardForm>(5, [](TCompare4WizardForm& w) {
        w.PresetFields = {"id", "big", "price", "id"};
    });
    EXPECT_EQ(wizard->eColor1->SelectedColor(), clRed);
    // The display label is changed on the test data set after loading; captions come from display
    // labels, so only price gets the new caption.
    wizard->TestDataSet()->FindField("price")->SetDisplayLabel("Price of it");
    const Compare4Description& shown = wizard->Compare4Values1->Picture();
    // Row 1 for id, big, price, id gives 1, 10000000000, 2.5 and 1.
    EXPECT_EQ(shown.values, (std::array<double, 4>{1, 1e10, 2.5, 1}));
    EXPECT_EQ(shown.color1, QColor(Qt::red));

    // On row 2 with slot 4 switched to price the values are 2, 20, 40 and 40, drawn without any
    // other step.
    wizard->TestDataSet()->Next();
    wizard->eField4->setCurrentText("price");
    const Compare4Description& changed = wizard->Compare4Values1->Picture();
    EXPECT_EQ(changed.values, (std::array<double, 4>{2, 20, 40, 40}));
    EXPECT_EQ(changed.captions[3], "Price of it");
    EXPECT_EQ(changed.captions[0], "id");

    // Switching slot 1 to the text column "name" fails, so values and captions stay as they were,
    // and no message is shown.
    wizard->eField1->setCurrentText("name");
    EXPECT_EQ(wizard->Compare4Values1->Picture().values, changed.values) << "a text keeps the picture";
    EXPECT_EQ(wizard->Compare4Values1->Picture().captions, changed.captions);
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(ItemWizards, TextPreviewShowsTheHtml)
{
    // The preview shows the HTML as rich text in a fixed 300 by 300 area, with %name% left as
    // typed.
    auto wizard = WizardOnPage<TTextWizardForm>(5, [](TTextWizardForm& w) { w.eText->setText("<b>start</b>"); });
    EXPECT_EQ(wizard->eText->Mode(), TCodeEditorMode::HTML);
    EXPECT_EQ(wizard->HTMLabel1->geometry(), QRect(16, 273, 300, 300));
    EXPECT_EQ(wizard->HTMLabel1->text(), "<b>start</b>");
    EXPECT_EQ(wizard->HTMLabel1->textFormat(), Qt::RichText);
    wizard->eText->setText("<i>%name%</i>");
    EXPECT_EQ(wizard->HTMLabel1->text(), "<i>%name%</i>");
}

TEST_F(ItemWizards, EveryPageAfterTheCalculatedFieldsIsHeadedByItsOwnStep)
{
    // The headings of pages 5 to Last of a wizard of the kind.
    auto headings = [this]<class TWizard>(TWizard*, int last) {
        // The null pointer passed in only selects TWizard; a fresh wizard is driven to page 5 and
        // lblInfo is read on each page up to last.
        auto wizard = WizardOnPage<TWizard>(5);
        QStringList seen{wizard->lblInfo->text()};
        for (int page = 6; page <= last; ++page) {
            NextTo(*wizard, page);
            seen << wizard->lblInfo->text();
        }
        return seen;
    };
    struct Case {
        const char* kind;
        std::function<QStringList()> run;
        QStringList expected;
    } cases[] = {
        {"bar", [&] { return headings((TBarWizardForm*)nullptr, 6); }, {" Define series", " Chart options"}},
        {"pie", [&] { return headings((TPieWizardForm*)nullptr, 6); }, {" Define values and labels", " Chart options"}},
        {"gauge", [&] { return headings((TGaugeWizardForm*)nullptr, 5); }, {" Define gauge values"}},
        {"compare", [&] { return headings((TCompare4WizardForm*)nullptr, 5); }, {" Define values to compare"}},
        {"text", [&] { return headings((TTextWizardForm*)nullptr, 5); }, {" Define text"}},
        {"grid", [&] { return headings((TGridWizardForm*)nullptr, 6); },
         {" Define column captions and formats", " Color options"}},
    };
    // Expected headings keep their leading space.
    for (const Case& c : cases)
        EXPECT_EQ(c.run(), c.expected) << c.kind;
}

TEST_F(ItemWizards, UrlAndFilterWizards)
{
    TUrlWizardForm url;
    url.show();
    // The Url wizard has two steps: page 2 shows eUrl on tabUrl and turns Next into Finish.
    EXPECT_EQ(url.windowTitle(), "Url wizard (step 1 of 2)");
    EXPECT_EQ(url.lblInfo->text(), " Define dashboard caption");
    url.btnNext->click();
    EXPECT_TRUE(url.tabUrl->isAncestorOf(url.eUrl));
    EXPECT_EQ(url.btnNext->text(), "&Finish");
    url.btnNext->click();
    EXPECT_EQ(url.result(), QDialog::Accepted);

    // The filter wizard has one step, so its Next is Finish from the start.
    TFilterWizardForm filter;
    filter.show();
    EXPECT_EQ(filter.windowTitle(), "Filter wizard (step 1 of 1)");
    EXPECT_EQ(filter.btnNext->text(), "&Finish");
    EXPECT_TRUE(filter.eCaption->isVisible());
    // Alt+N, as on every other first page, goes on: here it finishes and types nothing.
    QApplication::setActiveWindow(&filter);
    filter.eCaption->setFocus();
    QTest::keyClick(filter.eCaption, Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(filter.eCaption->text(), "");
    EXPECT_EQ(filter.result(), QDialog::Accepted);
    EXPECT_FALSE(filter.isVisible());

    // Where Next is the button's own letter, it moves on once.
    TUrlWizardForm again;
    again.show();
    QApplication::setActiveWindow(&again);
    // On the Url wizard Alt+N moves on exactly once, to page 2, waiting up to 10 seconds; the
    // wizard stays open and nothing is typed.
    QTest::keyClick(again.eCaption, Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return again.GetPageNo() == 2; }, 10000));
    EXPECT_TRUE(again.isVisible());
    EXPECT_EQ(again.eCaption->text(), "");
}

} // namespace
} // namespace vornal::desktop
