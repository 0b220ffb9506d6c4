// The series editor over a query of the small SQLite file: which fields each
// list offers, what OK stores and Cancel does not, and the horizontal bar's
// series, which has no labels.
#include "DashboardBar.h"
#include "DashboardHBar.h"
#include "FEditSeries.h"
#include "ItemWizardFixture.h"
#include "dsColorButton.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace vornal::desktop {
namespace {

// SetUp connects the "Sales" database of the item-wizard project and opens "select * from t", so
// each test has an open data set whose fields the form can list.
class SeriesEditor : public test::ItemWizardFixture {
protected:
    void SetUp() override
    {
        ItemWizardFixture::SetUp();
        TDashboardDatabase* database = Project().Databases()->DatabaseByName("Sales");
        database->Connect();
        // The fixture owns the query through a unique pointer, and each test only lends it to the
        // form.
        data = database->RequireConnection()->OpenQuery(QStringLiteral("select * from t"), {});
        data->Open();
    }
    // Every series starts from these values, which is what the Cancel case compares against.
    static void Fill(TDashboardChartSeries& series)
    {
        series.SetYValues("price");
        series.SetXValues("id");
        series.SetXLabels("name");
        series.SetTitle("Sales");
        series.SetColor(clRed);
    }
    static QString Describe(const TDashboardChartSeries& s)
    {
        // The colour is written as a number, so clRed appears as 255 in the expected strings.
        return QStringList({s.YValues(), s.XValues(), s.XLabels(), s.Title(), QString::number(s.Color())}).join('|');
    }

    std::unique_ptr<TQueryDataSet> data;
};

TEST_F(SeriesEditor, ValueListsOfferTheNumericFieldsOnly)
{
    TEditSeriesForm form;
    form.SetDataSet(data.get());
    EXPECT_EQ(form.windowTitle(), "Edit series");
    // The value lists hold only numeric fields, while the label list offers every field, text ones
    // included.
    EXPECT_EQ(Entries(form.eYValues), QStringList({"id", "big", "price"}));
    EXPECT_EQ(Entries(form.eXValues), QStringList({"id", "big", "price"}));
    EXPECT_EQ(Entries(form.eXLabels), test::kItemWizardFields);
    EXPECT_TRUE(form.eColor->ShowNoColor());
    EXPECT_EQ(form.btnOk->text(), "&OK");
    EXPECT_TRUE(form.btnOk->isDefault());
    EXPECT_EQ(form.btnCancel->text(), "&Cancel");
}

TEST_F(SeriesEditor, OkStoresAndCancelKeepsTheSeries)
{
    struct Case {
        const char* what;
        bool ok;
        const char* after;
    };
    // Both cases make the same edits and leave the colour alone. After OK the edits are stored and
    // the colour stays 255. After Cancel the series is exactly as Fill left it.
    const Case cases[] = {
        {"OK", true, "big|price|sold|Units|255"},
        {"Cancel", false, "price|id|name|Sales|255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDashboardBarSeries series;
        Fill(series);
        TEditSeriesForm form;
        form.SetDataSet(data.get());
        form.LoadSeries(&series);
        EXPECT_EQ(form.eYValues->currentText(), "price");
        EXPECT_EQ(form.eXLabels->currentText(), "name");
        EXPECT_EQ(form.eTitle->text(), "Sales");
        EXPECT_EQ(form.eColor->SelectedColor(), clRed);
        form.eYValues->setCurrentText("big");
        form.eXValues->setCurrentText("price");
        form.eXLabels->setCurrentText("sold");
        form.eTitle->setText("Units");
        (c.ok ? form.btnOk : form.btnCancel)->click();
        EXPECT_EQ(form.result(), c.ok ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(Describe(series), QString::fromLatin1(c.after));
    }
}

TEST_F(SeriesEditor, AHorizontalBarSeriesHasNoLabelsAndKeepsItsOwn)
{
    TDashboardHBarSeries series;
    Fill(series);
    TEditSeriesForm form;
    form.SetDataSet(data.get());
    form.LoadSeries(&series);
    // Showing the form is needed because isVisible stays false for a widget that was never shown,
    // hidden or not.
    form.show();
    EXPECT_FALSE(form.eXLabels->isVisible());
    EXPECT_FALSE(form.lblXLabels->isVisible());
    EXPECT_TRUE(form.eXValues->isVisible());
    form.eXLabels->setCurrentText("sold");
    form.eYValues->setCurrentText("id");
    form.btnOk->click();
    // The label field keeps "name" even though the hidden list was set to "sold", because the
    // hidden list is not stored. The Y value takes the new "id".
    EXPECT_EQ(Describe(series), "id|id|name|Sales|255");

    // A bar series shows them.
    TDashboardBarSeries bar;
    form.LoadSeries(&bar);
    // isHidden checks that loading a bar series cleared the hidden flag that the horizontal series
    // set on this same form.
    EXPECT_FALSE(form.eXLabels->isHidden());
    EXPECT_FALSE(form.lblXLabels->isHidden());
}

} // namespace
} // namespace vornal::desktop
