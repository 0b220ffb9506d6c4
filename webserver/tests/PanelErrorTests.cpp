// A panel whose item fails says so in its own error label, as high as the
// message, above its frame; a filter refresh goes on past a failing panel.
#include "FrameTestSupport.h"

#include "DashboardServerSettings.h"
#include "WebDashboardGrid.h"

using namespace vornal;
using namespace vornal::web;
using namespace vornal::web::test;

namespace {

// Grids without columns: every field shows.
QString GridItem(const QString& name, const QString& sql)
{
    return QueryItem(QStringLiteral("TDashboardGrid"), name, sql, {});
}

QString FilterItem()
{
    return QStringLiteral("    object Filter: TDashboardFilter\r\n      Caption = 'Filter'\r\n    end\r\n");
}

class PanelErrors : public FramePage {
protected:
    QList<QStringList> rows(int panelIndex) const
    {
        QList<QStringList> cells;
        for (const GridRow& row : frame<TGridFrame>(panelIndex)->DataGrid()->rows())
            cells << row.cells;
        return cells;
    }
    // The frame starts below the caption and the shown error.
    void expectFrameBelowTheLabels(int panelIndex) const
    {
        TDashboardPanel* p = panel(panelIndex);
        const int error = p->ErrorLabel()->isVisible() ? p->ErrorLabel()->height() : 0;
        EXPECT_EQ(p->frame()->top(), p->TopLabel()->height() + p->DescriptionLabel()->height() + error + 3);
        EXPECT_EQ(p->frame()->top() + p->frame()->height(), p->Height() - 1);
    }
};

TEST_F(PanelErrors, TheLabelTakesTheMessagesLinesAndTheFrameMovesBelowIt)
{
    load(FrameProject({}, {{GridItem(QStringLiteral("Grid1"), QStringLiteral("SELECT region FROM sales")), 300, 260}}));
    TDashboardPanel* p = panel(0);
    EXPECT_FALSE(p->ErrorLabel()->isVisible());
    expectFrameBelowTheLabels(0);

    struct Case {
        QString message;
        int minimumHeight;
    };
    const QString lines = QStringLiteral("Dynamic SQL Error\nSQL error code = -204\nTable unknown\nNO_SUCH_TABLE");
    for (const Case& c : {Case{QStringLiteral("one line"), 20}, Case{lines, 4 * 13},
                          Case{QString(200, u'x').replace(u'x', QStringLiteral("word ")), 5 * 13}}) {
        p->ShowError(c.message);
        EXPECT_TRUE(p->ErrorLabel()->isVisible());
        EXPECT_GE(p->ErrorLabel()->height(), c.minimumHeight) << c.message.toStdString();
        expectFrameBelowTheLabels(0);
    }
    EXPECT_GT(panel(0)->ErrorLabel()->height(), 20);

    // A file below the server folder is named relative to it.
    p->ShowError(QStringLiteral("The file %1cubes/sales.cub cannot be opened.").arg(GetServerFolder()));
    EXPECT_EQ(p->ErrorLabel()->text(), QStringLiteral("The file cubes/sales.cub cannot be opened."));
}

TEST_F(PanelErrors, ARefreshGoesOnPastAFailingPanelAndTheNextOneTriesItAgain)
{
    // JSON of the name fails for a plain name; the other grid follows the name.
    const QStringList variables = {
        Variable(QStringLiteral("Name"), QStringLiteral("vtString"), true, QStringLiteral("'1'"), {},
                 QStringLiteral("Name:"))};
    load(FrameProject(variables,
                      {{FilterItem(), 300, 120},
                       {QueryItem(QStringLiteral("TDashboardGrid"), QStringLiteral("Parsed"),
                                  QStringLiteral("SELECT json(:Name) AS Doc"),
                                  {QStringLiteral("Description.Strings = ('Document %Name%')")}),
                        300, 200},
                       {GridItem(QStringLiteral("Regions"),
                                 QStringLiteral("SELECT region FROM sales WHERE region = :Name OR :Name = '1'")),
                        300, 200}}));
    EXPECT_EQ(rows(1), QList<QStringList>({{"1"}}));
    EXPECT_EQ(rows(2).size(), 4);

    const QString message = refreshFilter(0, QStringLiteral("EditName"), QStringLiteral("North"));
    EXPECT_TRUE(message.startsWith(QStringLiteral("Parsed: "))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("JSON"), Qt::CaseInsensitive)) << message.toStdString();
    // The failing panel says so and shows no rows; the other one has the new rows.
    EXPECT_TRUE(panel(1)->ErrorLabel()->isVisible());
    EXPECT_EQ(QStringLiteral("Parsed: ") + panel(1)->ErrorLabel()->text(), message);
    EXPECT_TRUE(rows(1).isEmpty());
    EXPECT_EQ(panel(1)->DescriptionLabel()->text(), QStringLiteral("Document North")) << "of the values applied";
    expectFrameBelowTheLabels(1);
    EXPECT_FALSE(panel(2)->ErrorLabel()->isVisible());
    EXPECT_EQ(rows(2), QList<QStringList>({{"North"}}));

    // Refresh again without a change: the failed panel is tried again.
    EXPECT_EQ(refreshFilter(0, QStringLiteral("EditName"), QStringLiteral("North")), message);

    EXPECT_EQ(refreshFilter(0, QStringLiteral("EditName"), QStringLiteral("2")), QString());
    EXPECT_FALSE(panel(1)->ErrorLabel()->isVisible());
    expectFrameBelowTheLabels(1);
    EXPECT_EQ(rows(1), QList<QStringList>({{"2"}}));
    EXPECT_TRUE(rows(2).isEmpty());
}

// A value that holds a placeholder is shown as it is; a variable that cannot
// give its value says why in its place.
TEST_F(PanelErrors, ADescriptionShowsEachValueOnceAndAFailingVariableInItsPlace)
{
    const QStringList variables = {
        Variable(QStringLiteral("Code"), QStringLiteral("vtString"), false, QStringLiteral("'%Name%'")),
        Variable(QStringLiteral("Name"), QStringLiteral("vtString"), true, QStringLiteral("'1'")),
        Variable(QStringLiteral("Broken"), QStringLiteral("vtInteger"), false,
                 QStringLiteral("SQLVALUE('Stock'; 'SELECT 1')"))};
    load(FrameProject(variables,
                      {{QueryItem(QStringLiteral("TDashboardGrid"), QStringLiteral("Parsed"),
                                  QStringLiteral("SELECT :Name AS Doc"),
                                  {QStringLiteral("Description.Strings = ('D %Code% / %Name% / %Broken%')")}),
                        300, 200}}));
    EXPECT_EQ(panel(0)->DescriptionLabel()->text(),
              QStringLiteral("D %Name% / 1 / [Can't find database \"Stock\".]"));
}

} // namespace
