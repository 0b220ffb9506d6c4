// The query wizard and the chart wizard over a small SQLite file, driven page
// by page as a user would; message boxes answered by the headless backend.
#include "CalculatedFields.h"
#include "DashboardBar.h"
#include "FWizardChart.h"
#include "QueryDataSet.h"
#include "WizardFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

namespace vornal::desktop {
namespace {

// Ids 1 to 3, prices 2.5, 4.0 and 1.25 and names Ann, Bob and Cid are what the expected rows below
// rely on. The table other is there only for completion.
const char* kScript = R"(
create table t (id integer, price real, name text, sold date);
insert into t values (1, 2.5, 'Ann', '2024-01-05');
insert into t values (2, 4.0, 'Bob', '2024-02-10');
insert into t values (3, 1.25, 'Cid', '2024-03-15');
create table other (code text);
)";

class QueryWizardTest : public test::WizardFixture {
protected:
    // Gives the fixture the database contents to build from.
    QString Script() const override { return QString::fromLatin1(kScript); }

    // The variable's expression is its own name. The default expression is what the cases
    // substitute, such as 2022 for Year.
    void AddVariable(const QString& name, TVariableType type, const QString& defaultExpr)
    {
        TDashboardVariable* variable = Project().Variables()->Add();
        variable->SetVarName(name);
        variable->SetVarType(type);
        variable->SetDefaultExpr(defaultExpr);
        variable->SetExpression(name);
    }
};

TEST_F(QueryWizardTest, DatabasePageNeedsADatabaseThatConnects)
{
    {
        // With no database in the project the list is empty, so the second Next is refused on page
        // 2 with exactly one message.
        TConnectionWizardForm wizard;
        wizard.show();
        EXPECT_EQ(wizard.lblInfo->text(), " Define dashboard caption");
        wizard.btnNext->click();
        EXPECT_EQ(wizard.lblInfo->text(), " Select connection");
        EXPECT_EQ(wizard.eDatabase->count(), 0);
        wizard.btnNext->click();
        EXPECT_EQ(wizard.GetPageNo(), 2);
        EXPECT_EQ(Messages(), QStringList{"Select database."});
    }

    AddDatabase(QStringLiteral("Sales"), databaseFile);
    // A file in a missing folder is listed but cannot connect.
    AddDatabase(QStringLiteral("Broken"), dir.filePath(QStringLiteral("no/such/folder/x.db")));
    TConnectionWizardForm wizard;
    wizard.show();
    // Sorted; the first is selected on showing.
    EXPECT_EQ(wizard.eDatabase->itemText(0), "Broken");
    EXPECT_EQ(wizard.eDatabase->itemText(1), "Sales");
    EXPECT_EQ(wizard.eDatabase->currentText(), "Broken");
    // The first Next leaves the caption page. The second tries to connect to Broken, stays on page
    // 2 and shows a connection message that differs from the empty-choice one.
    wizard.btnNext->click();
    wizard.btnNext->click();
    EXPECT_EQ(wizard.GetPageNo(), 2);
    const QStringList messages = Messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_FALSE(messages[0].isEmpty());
    EXPECT_NE(messages[0], "Select database.");

    // Once Sales is chosen, the same click reaches the SQL page with no message.
    wizard.eDatabase->setCurrentText(QStringLiteral("Sales"));
    wizard.btnNext->click();
    EXPECT_EQ(wizard.GetPageNo(), 3);
    EXPECT_EQ(wizard.lblInfo->text(), " Define sql for the result set");
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(QueryWizardTest, TestRunsTheTextAsTheItemWould)
{
    AddDatabase(QStringLiteral("Sales"), databaseFile);
    // With 2022 for Year, %Year% - 2020 is 2, so ids 1 and 2 come back.
    AddVariable(QStringLiteral("Year"), vtInteger, QStringLiteral("2022"));
    AddVariable(QStringLiteral("Who"), vtString, QString());
    // A value holding a single quote must still come back whole from a quoted placeholder.
    Project().Variables()->FindVariable(QStringLiteral("Who"))->SetDefaultValue(Variant(QStringLiteral("O'Brien")));
    AddVariable(QStringLiteral("P"), vtInteger, QStringLiteral("1"));
    // Written bare, this becomes 2024-12-31, which the database reads as 2024 - 12 - 31 = 1981.
    AddVariable(QStringLiteral("AsOf"), vtDate, QStringLiteral("ENCODEDATE(2024; 12; 31)"));
    struct Case {
        const char* sql;
        QStringList rows;
    };
    // Each case is an SQL text and its expected grid rows, with columns separated by |. :P is 1,
    // so ":P or :P + 1" matches ids 1 and 2.
    const Case cases[] = {
        // Placeholders are case-sensitive: %year% stays as it is.
        {"select id, '%year%' as raw from t where id <= %Year% - 2020 order by id", {"1|%year%", "2|%year%"}},
        {"select '%Who%' as who", {"O'Brien"}},
        // A date goes in bare, as the manual warns: quoted it is a date, else a subtraction.
        {"select '%AsOf%' as d", {"2024-12-31"}},
        {"select %AsOf% as d", {"1981"}},
        // The same parameter twice is one parameter.
        {"select name from t where id = :P or id = :P + 1 order by id", {"Ann", "Bob"}},
    };
    // One wizard, opened on the SQL page with empty text, serves every case.
    auto wizard = OnSQLPage<TConnectionWizardForm>(QString());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        wizard->eSQL->setText(QString::fromLatin1(c.sql));
        // Test runs the text with the variables substituted. Any message would mean a failure.
        wizard->btnTest->click();
        EXPECT_EQ(Messages(), QStringList());
        ASSERT_NE(wizard->TestDataSet(), nullptr);
        EXPECT_TRUE(wizard->TestDataSet()->Active());
        EXPECT_EQ(GridRows(*wizard), c.rows);
    }
}

TEST_F(QueryWizardTest, AFailingTestKeepsTheSQLPage)
{
    AddDatabase(QStringLiteral("Sales"), databaseFile);
    struct Case {
        const char* sql;
        const char* messageStart;
    };
    const Case cases[] = {
        {"select id from t where id = :Q", "Variable Q doesn't exist."},
        {"select nope from t", "Error "},
    };
    // Each case gets a fresh wizard, so the message lists do not mix.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        auto wizard = OnSQLPage<TConnectionWizardForm>(QString::fromLatin1(c.sql));
        // Both Next and Previous run the SQL first. Each fails and stays on page 3, which gives
        // two identical messages. Q has no variable, and nope is no column.
        wizard->btnNext->click();
        EXPECT_EQ(wizard->GetPageNo(), 3);
        wizard->btnPrevious->click();
        EXPECT_EQ(wizard->GetPageNo(), 3);
        const QStringList messages = Messages();
        ASSERT_EQ(messages.size(), 2);
        EXPECT_TRUE(messages[0].startsWith(QString::fromLatin1(c.messageStart))) << messages[0].toStdString();
        EXPECT_EQ(messages[0], messages[1]);
    }
    auto wizard = OnSQLPage<TConnectionWizardForm>(QStringLiteral("select nope from t"));
    // Test reports the database error framed by "Error " and " executing " followed by the SQL.
    wizard->btnTest->click();
    const QString message = Messages().value(0);
    EXPECT_TRUE(message.startsWith("Error ")) << message.toStdString();
    EXPECT_TRUE(message.contains("nope")) << message.toStdString();
    EXPECT_TRUE(message.endsWith(" executing select nope from t")) << message.toStdString();
}

TEST_F(QueryWizardTest, FinishNeedsAnOpenTestDataSet)
{
    AddDatabase(QStringLiteral("Sales"), databaseFile);
    auto wizard = OnSQLPage<TConnectionWizardForm>(QStringLiteral("select * from t"));
    // A working query passes and reaches page 4, the last page. Next becomes Finish there, and the
    // grid shows all three rows.
    wizard->btnNext->click();
    EXPECT_EQ(wizard->GetPageNo(), 4);
    EXPECT_EQ(wizard->lblInfo->text(), " Define calculated fields");
    EXPECT_EQ(wizard->btnNext->text(), "&Finish");
    EXPECT_EQ(GridRows(*wizard).size(), 3);

    // With the test data set closed, Finish refuses with the parameters message and keeps the
    // wizard open. Reopening the data set lets Finish accept and hide it.
    wizard->TestDataSet()->Close();
    wizard->btnNext->click();
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(Messages(), QStringList{"All parameters are not yet defined."});

    wizard->TestDataSet()->Open();
    wizard->btnNext->click();
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
}

TEST_F(QueryWizardTest, CompletionListsTablesAndAfterADotTheFields)
{
    AddDatabase(QStringLiteral("Sales"), databaseFile);
    auto wizard = OnSQLPage<TConnectionWizardForm>(QString());
    // Tables come in no fixed order, so they are sorted before the comparison. Fields follow the
    // table's column order, and an unknown table yields nothing.
    QStringList tables = wizard->CompletionProposals(QStringLiteral("select * from "));
    tables.sort();
    EXPECT_EQ(tables, QStringList({"other", "t"}));
    EXPECT_EQ(wizard->CompletionProposals(QStringLiteral("select t.")), QStringList({"id", "price", "name", "sold"}));
    EXPECT_TRUE(wizard->CompletionProposals(QStringLiteral("select nosuch.")).isEmpty());

    // In the editor: after "t." the list opens with the fields.
    wizard->eSQL->setText(QStringLiteral("select t."));
    wizard->eSQL->setCursorPosition(0, 9);
    wizard->eSQL->ShowCompletion();
    EXPECT_EQ(wizard->eSQL->Proposals(), QStringList({"id", "price", "name", "sold"}));
}

TEST_F(QueryWizardTest, DeletingACalculatedFieldAsksAndKeepsTheRow)
{
    TConnectionWizardForm wizard;
    // All three fields share one expression, so their rows differ only by name.
    for (const char* name : {"Total", "Tax", "Net"}) {
        TCalculatedField* field = wizard.CalculatedFields()->Add();
        field->SetFieldName(QString::fromLatin1(name));
        field->SetExpression(QStringLiteral("[price] * 2"));
    }
    wizard.show();
    ASSERT_EQ(wizard.eCalcFields->topLevelItemCount(), 3);
    EXPECT_EQ(wizard.eCalcFields->topLevelItem(1)->text(1), "[price] * 2");
    EXPECT_EQ(wizard.eCalcFields->headerItem()->text(0), "Field");
    EXPECT_EQ(wizard.eCalcFields->columnWidth(0), 150);
    // Row 1 is Tax, the middle field.
    wizard.eCalcFields->setCurrentItem(wizard.eCalcFields->topLevelItem(1));

    // The answer is queued before the question is asked. No keeps all three fields, and the
    // question names the selected field.
    HeadlessMessageBoxes().queueAnswer(mrNo);
    wizard.btnDeleteCalc->click();
    EXPECT_EQ(wizard.CalculatedFields()->Count(), 3);
    EXPECT_EQ(Messages(), QStringList{"Delete Tax?"});

    HeadlessMessageBoxes().queueAnswer(mrYes);
    // After Yes, Tax is gone and Net moves up to row 1. Row 1 stays current, so the selection
    // keeps its position.
    wizard.btnDeleteCalc->click();
    ASSERT_EQ(wizard.CalculatedFields()->Count(), 2);
    EXPECT_EQ(wizard.eCalcFields->topLevelItem(1)->text(0), "Net");
    EXPECT_EQ(wizard.eCalcFields->currentItem(), wizard.eCalcFields->topLevelItem(1));
}

class ChartWizardTest : public QueryWizardTest {
protected:
    // The series editor is replaced by a lambda that counts its calls, binds price as Y and name
    // as X, and returns editAnswer. The two Nexts pass the calculated fields and reach the series
    // page, page 5.
    std::unique_ptr<TChartWizardForm> ChartWizard()
    {
        AddDatabase(QStringLiteral("Sales"), databaseFile);
        auto wizard = OnSQLPage<TChartWizardForm>(QStringLiteral("select * from t order by id"));
        wizard->SetChart(&bar);
        wizard->EditSeries = [this](TDashboardChartSeries* series, TDataSet* data) {
            ++edits;
            EXPECT_NE(data, nullptr);
            series->SetYValues(QStringLiteral("price"));
            series->SetXLabels(QStringLiteral("name"));
            return editAnswer;
        };
        wizard->btnNext->click();
        wizard->btnNext->click();
        EXPECT_EQ(wizard->GetPageNo(), 5);
        return wizard;
    }
    static QStringList Entries(const TChartWizardForm& wizard)
    {
        QStringList names;
        for (int i = 0; i < wizard.eSeries->count(); ++i)
            names.append(wizard.eSeries->item(i)->text());
        return names;
    }

    // Held by the fixture, so it outlives any wizard a test holds.
    TDashboardBar bar;
    int edits = 0;
    bool editAnswer = true;
};

TEST_F(ChartWizardTest, NewSeriesTakeTheSmallestFreeNumber)
{
    auto wizard = ChartWizard();
    EXPECT_EQ(wizard->windowTitle(), "Chart wizard (step 5 of 6)");
    // Each Add opens the editor once. Every series gets three points from the three rows, and the
    // second point is Bob's price, 4.0.
    for (int i = 0; i < 3; ++i)
        wizard->btnAddSeries->click();
    EXPECT_EQ(Entries(*wizard), QStringList({"Series1", "Series2", "Series3"}));
    ASSERT_EQ(wizard->Chart1->Picture().series.size(), 3u);
    EXPECT_EQ(wizard->Chart1->Picture().series[0].points.size(), 3u);
    EXPECT_EQ(wizard->Chart1->Picture().series[0].points[1].value, 4.0);

    // Row 1 is Series2. No keeps it and Yes removes it, and each time the question is the only
    // message.
    wizard->eSeries->setCurrentRow(1);
    HeadlessMessageBoxes().queueAnswer(mrNo);
    wizard->btnDeleteSeries->click();
    EXPECT_EQ(Entries(*wizard), QStringList({"Series1", "Series2", "Series3"}));
    EXPECT_EQ(Messages(), QStringList{"Delete Series2?"});
    HeadlessMessageBoxes().queueAnswer(mrYes);
    wizard->btnDeleteSeries->click();
    EXPECT_EQ(Entries(*wizard), QStringList({"Series1", "Series3"}));
    EXPECT_EQ(Messages(), QStringList{"Delete Series2?"});
    EXPECT_EQ(wizard->Chart1->Picture().series.size(), 2u);

    // The smallest free number is 2 again, and the new series is appended at the end of the list.
    wizard->btnAddSeries->click();
    EXPECT_EQ(Entries(*wizard), QStringList({"Series1", "Series3", "Series2"}));
    // The editor's Cancel frees the new series: its name stays free.
    editAnswer = false;
    // Cancel in Series4's editor frees the series. That gives 3 + 1 + 1 = 5 editor calls in all.
    wizard->btnAddSeries->click();
    EXPECT_EQ(wizard->eSeries->count(), 3);
    EXPECT_EQ(wizard->SeriesOwner()->FindComponent(u"Series4"), nullptr);
    EXPECT_EQ(edits, 5);

    // Without a selection the buttons do nothing.
    wizard->eSeries->setCurrentItem(nullptr);
    ASSERT_EQ(wizard->eSeries->currentRow(), -1);
    wizard->btnEditSeries->click();
    wizard->btnDeleteSeries->click();
    // Neither button opened the editor or asked anything, so edits stays at 5.
    EXPECT_EQ(edits, 5);
    EXPECT_EQ(Messages(), QStringList());
}

TEST_F(ChartWizardTest, OptionsReachThePreview)
{
    auto wizard = ChartWizard();
    wizard->btnAddSeries->click();
    // Page 6 moves the same preview chart into the options tab.
    wizard->btnNext->click();
    EXPECT_EQ(wizard->GetPageNo(), 6);
    EXPECT_TRUE(wizard->tabChartOptions->isAncestorOf(wizard->Chart1));
    const ChartDescription& chart = wizard->Chart1->Picture();
    EXPECT_TRUE(chart.legend.visible);
    // The left axis is hidden while the Y label is empty. Setting the label shows the axis, and
    // clearing it hides the axis again.
    EXPECT_FALSE(chart.leftAxis.visible);
    EXPECT_FALSE(chart.view3D);

    wizard->eYLabel->setText(QStringLiteral("Price"));
    wizard->eXLabel->setText(QStringLiteral("Customer"));
    wizard->cbLegend->setChecked(false);
    // Index 3 of the legend style list stands for ltsLeftPercent. Every option reaches the preview
    // at once, with no extra click.
    wizard->eLegendStyle->setCurrentIndex(3);
    wizard->cb3D->setChecked(true);
    const ChartDescription& changed = wizard->Chart1->Picture();
    EXPECT_TRUE(changed.leftAxis.visible);
    EXPECT_EQ(changed.leftAxis.title, "Price");
    EXPECT_EQ(changed.bottomAxis.title, "Customer");
    EXPECT_FALSE(changed.legend.visible);
    EXPECT_EQ(changed.legend.textStyle, ltsLeftPercent);
    EXPECT_TRUE(changed.view3D);
    EXPECT_EQ(wizard->eLegendStyle->itemText(9), "X and percent");

    wizard->eYLabel->clear();
    EXPECT_FALSE(wizard->Chart1->Picture().leftAxis.visible);
    // Going back returns the preview to the chart tab.
    wizard->btnPrevious->click();
    EXPECT_TRUE(wizard->tabChart->isAncestorOf(wizard->Chart1));
}

} // namespace
} // namespace vornal::desktop
