/*
 * Pie, bar, horizontal bar and line items are built as project text blocks that all query the
 * whole sales table, then loaded into a served project or a frame page. The tests check that each
 * frame serves a PNG of its frame size showing coloured data, and that the web ignores a bar's
 * label angle. They also check that a reload redraws a picture only when the rows change. An
 * unknown series field shows in the panel, an empty result still draws, and the items' settings
 * are read into ChartItemSettings.
 */
#include "FrameTestSupport.h"

#include "ChartItemSettings.h"
#include "DashboardHBar.h"
#include "DashboardLine.h"
#include "DashboardPie.h"
#include "WebDashboardBar.h"
#include "WebDashboardChart.h"
#include "WebDashboardPie.h"
#include "TestPaths.h"

#include <QDir>

using namespace vornal;
using namespace vornal::web;
using namespace vornal::web::test;

namespace {

// Every item uses this one statement, so a reload logs it once per item.
const QString kAll = QStringLiteral("SELECT * FROM sales");

// Extra lines are appended after the fixed values, labels, legend and explode settings, so a
// caller can add settings without repeating those.
QString PieItem(const QStringList& extra = {})
{
    return QueryItem(QStringLiteral("TDashboardPie"), QStringLiteral("Pie1"), kAll,
                     QStringList{QStringLiteral("Values = 'amount'"), QStringLiteral("Labels = 'region'"),
                                 QStringLiteral("Legend = True"), QStringLiteral("ExplodeBiggest = True")} +
                         extra);
}

// seriesField feeds the first series' values, so a test can name a field the rows lack.
// labelsAngle is written into the item so the web drawing can be compared across angles. The two
// series stand side by side, and the second is navy.
QString BarItem(const QString& name, const QString& seriesField, int labelsAngle)
{
    return QueryItem(QStringLiteral("TDashboardBar"), name, kAll,
                     {QStringLiteral("Legend = True"), QStringLiteral("XLabel = 'Region'"),
                      QStringLiteral("YLabel = 'Amount'"), QStringLiteral("LabelsAngle = %1").arg(labelsAngle),
                      QStringLiteral("Stack = mbSide")},
                     Series(QStringLiteral("TDashboardBarSeries"), name + QStringLiteral("S1"),
                            {QStringLiteral("YValues = '%1'").arg(seriesField), QStringLiteral("XLabels = 'region'"),
                             QStringLiteral("Title = 'Amount'")}) +
                         Series(QStringLiteral("TDashboardBarSeries"), name + QStringLiteral("S2"),
                                {QStringLiteral("YValues = 'units'"), QStringLiteral("XLabels = 'region'"),
                                 QStringLiteral("Title = 'Units'"), QStringLiteral("Color = clNavy")}));
}

// The labelling field region goes in YValues and the numbers in XValues. The settings test expects
// these turned into valueField amount and labelField region.
QString HBarItem()
{
    return QueryItem(QStringLiteral("TDashboardHBar"), QStringLiteral("HBar1"), kAll,
                     {QStringLiteral("ColorEach = True")},
                     Series(QStringLiteral("TDashboardHBarSeries"), QStringLiteral("S3"),
                            {QStringLiteral("YValues = 'region'"), QStringLiteral("XValues = 'amount'"),
                             QStringLiteral("Title = 'Sales'")}));
}

// The first series plots units over amount with region labels. The second plots amount over units
// without labels or a Color, so its colour stays invalid.
QString LineItem()
{
    return QueryItem(QStringLiteral("TDashboardLine"), QStringLiteral("Line1"), kAll,
                     {QStringLiteral("YLabel = 'Units'"), QStringLiteral("View3D = True")},
                     Series(QStringLiteral("TDashboardLineSeries"), QStringLiteral("S4"),
                            {QStringLiteral("YValues = 'units'"), QStringLiteral("XValues = 'amount'"),
                             QStringLiteral("XLabels = 'region'"), QStringLiteral("Title = 'Units'")}) +
                         Series(QStringLiteral("TDashboardLineSeries"), QStringLiteral("S5"),
                                {QStringLiteral("YValues = 'amount'"), QStringLiteral("XValues = 'units'"),
                                 QStringLiteral("Title = 'By units'")}));
}

// Pixels in strong colours: the palette's, not the gray background's.
int colouredPixels(const QImage& image)
{
    // Counts pixels whose HSV saturation, on Qt's 0 to 255 scale, is above 150.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += QColor(image.pixel(x, y)).hsvSaturation() > 150;
    return count;
}

// ChartServer opens a project through the server and fetches pictures by their source; ChartFrames
// loads a project into a page and reads pictures from its frames.
class ChartServer : public FrameServer {};
class ChartFrames : public FramePage {};

TEST_F(ChartServer, EveryChartKindServesAPictureOfItsFrameSize)
{
    // Items given no size take the default panel. Each expected picture is the panel width less 2
    // and height less 24, so the pie's 300 by 220 panel gives 298 by 196.
    const std::string id = open(FrameProject({}, {{PieItem(), 300, 220},
                                                  {BarItem(QStringLiteral("Bar1"), QStringLiteral("amount"), 0)},
                                                  {HBarItem(), 260, 200},
                                                  {LineItem(), 320, 240}}));
    const std::string html = page(id);
    // Pictures are saved under the build folder, which mkpath creates if missing.
    const QString folder = QStringLiteral(VORNAL_BINARY_DIR) + QStringLiteral("/webserver/frame-pictures/");
    QDir().mkpath(folder);
    struct Expected {
        const char* name;
        int width;
        int height;
    };
    for (const Expected& e :
         {Expected{"Dashboard1FrameIWChart", 298, 196}, Expected{"Dashboard2FrameIWChart", 298, 176},
          Expected{"Dashboard3FrameIWChart", 258, 176}, Expected{"Dashboard4FrameIWChart", 318, 216}}) {
        // An empty source means the page has no picture for that frame, and the page is printed to
        // help diagnose it.
        const std::string src = imageSource(html, e.name);
        ASSERT_FALSE(src.empty()) << e.name << "\n" << html;
        const auto [bytes, type] = fetch(src);
        EXPECT_EQ(type, "image/png") << e.name;
        QImage image;
        ASSERT_TRUE(image.loadFromData(bytes, "PNG")) << e.name;
        EXPECT_EQ(image.size(), QSize(e.width, e.height)) << e.name;
        // More than 200 strongly coloured pixels tells a chart with data from a gray, empty one.
        EXPECT_GT(colouredPixels(image), 200) << e.name << " shows no data";
        image.save(folder + QString::fromLatin1(e.name) + QStringLiteral(".png"));
    }
}

TEST_F(ChartFrames, TheWebKeepsTheBottomLabelsLevelWhateverTheItemsAngle)
{
    // Bar1 and Bar2 differ only in the angle, 45 against 0, so equal pictures show the web drew
    // the labels the same.
    load(FrameProject({}, {{BarItem(QStringLiteral("Bar1"), QStringLiteral("amount"), 45)},
                           {BarItem(QStringLiteral("Bar2"), QStringLiteral("amount"), 0)}}));
    render();
    const QImage tilted = picture(QStringLiteral("Dashboard1FrameIWChart"));
    const QImage level = picture(QStringLiteral("Dashboard2FrameIWChart"));
    ASSERT_FALSE(tilted.isNull());
    EXPECT_EQ(tilted, level);
}

TEST_F(ChartFrames, ARefreshDrawsTheSameSeriesAgainAndNoneOfTheLastDrawing)
{
    load(FrameProject({}, {{BarItem(QStringLiteral("Bar1"), QStringLiteral("amount"), 0)}, {PieItem()}}));
    render();
    const QImage bar = picture(QStringLiteral("Dashboard1FrameIWChart"));
    const QImage pie = picture(QStringLiteral("Dashboard2FrameIWChart"));
    // The encoded bytes themselves: the same buffer means the picture was not drawn again.
    const auto shownBytes = [this](int index) { return frame<TChartFrame>(index)->IWChart()->pictureBytes(); };
    const QByteArray barBytes = shownBytes(0);
    // Empties the log so the next check sees only the reload's queries.
    TakeQueryLog();

    EXPECT_TRUE(form_->Dashboard()->ReloadItems().isEmpty());
    // One query per item, two in all, joined with a bar; the first entry keeps its line end and
    // the trim drops the last one.
    EXPECT_EQ(TakeQueryLog().join(u'|').trimmed(), kAll + QStringLiteral("\r\n|") + kAll);
    render();
    EXPECT_EQ(picture(QStringLiteral("Dashboard1FrameIWChart")), bar);
    EXPECT_EQ(picture(QStringLiteral("Dashboard2FrameIWChart")), pie);
    // Data pointers are compared, not contents, so equality means the held buffer was reused
    // rather than encoded again.
    EXPECT_EQ(shownBytes(0).constData(), barBytes.constData()) << "the same rows painted again";

    // New rows draw a new picture.
    FakeTable fewer = SalesTable();
    // Dropping the last row changes the data, so both queries run again and the bar's picture and
    // bytes must differ.
    fewer.rows.removeLast();
    SetFakeTable(QStringLiteral("sales"), fewer);
    EXPECT_TRUE(form_->Dashboard()->ReloadItems().isEmpty());
    EXPECT_EQ(TakeQueryLog().size(), 2);
    render();
    EXPECT_NE(picture(QStringLiteral("Dashboard1FrameIWChart")), bar);
    EXPECT_NE(shownBytes(0), barBytes);
}

TEST_F(ChartFrames, ASeriesFieldTheRowsLackShowsInThePanel)
{
    // profit is a field the rows lack. Only the bar's label shows an error naming it, while the
    // pie on the same page loads and the page still renders.
    load(FrameProject({}, {{BarItem(QStringLiteral("Bar1"), QStringLiteral("profit"), 0)}, {PieItem()}}));
    TDashboardPanel* bar = panel(0);
    ASSERT_TRUE(bar && bar->frame());
    EXPECT_TRUE(bar->ErrorLabel()->isVisible());
    EXPECT_TRUE(bar->ErrorLabel()->text().contains(QStringLiteral("profit")))
        << bar->ErrorLabel()->text().toStdString();
    EXPECT_FALSE(panel(1)->ErrorLabel()->isVisible());
    EXPECT_NE(frame<TPieFrame>(1), nullptr);
    EXPECT_FALSE(render().empty());
}

TEST_F(ChartFrames, AnItemWithoutRowsDrawsAnEmptyChart)
{
    // The WHERE clause matches no row, yet no error shows and the chart draws at the default
    // frame's 298 by 176.
    load(FrameProject({}, {{QueryItem(QStringLiteral("TDashboardPie"), QStringLiteral("Pie1"),
                                      QStringLiteral("SELECT * FROM sales WHERE region = 'Nowhere'"),
                                      {QStringLiteral("Values = 'amount'"), QStringLiteral("Labels = 'region'")})}}));
    EXPECT_FALSE(panel(0)->ErrorLabel()->isVisible());
    render();
    const QImage image = picture(QStringLiteral("Dashboard1FrameIWChart"));
    EXPECT_EQ(image.size(), QSize(298, 176));
}

TEST_F(ChartFrames, SettingsComeFromTheItemsAndTheirSeries)
{
    load(FrameProject(
        {}, {{PieItem({QStringLiteral("HidePercent = 12.5"), QStringLiteral("LegendTextStyle = ltsLeftPercent")})},
             {HBarItem()},
             {LineItem()}}));
    // Pies are read by ReadPieSettings and the other kinds by ReadChartSettings.
    const ChartItemSettings pie = ReadPieSettings(*static_cast<TDashboardPie*>(panel(0)->Item()));
    EXPECT_EQ(pie.kind, ChartItemKind::Pie);
    EXPECT_EQ(pie.hidePercent, 12.5);
    EXPECT_TRUE(pie.explodeBiggest);
    EXPECT_EQ(pie.legendTextStyle, int(ltsLeftPercent));
    ASSERT_EQ(pie.series.size(), 1u);
    EXPECT_EQ(pie.series[0].valueField, QStringLiteral("amount"));
    EXPECT_EQ(pie.series[0].labelField, QStringLiteral("region"));

    // A horizontal bar's lengths come from XValues and its labels from YValues.
    const ChartItemSettings hbar = ReadChartSettings(*static_cast<TDashboardHBar*>(panel(1)->Item()));
    EXPECT_EQ(hbar.kind, ChartItemKind::HorizontalBar);
    EXPECT_TRUE(hbar.colorEach);
    EXPECT_EQ(hbar.stack, int(mbSide));
    ASSERT_EQ(hbar.series.size(), 1u);
    EXPECT_EQ(hbar.series[0].valueField, QStringLiteral("amount"));
    EXPECT_EQ(hbar.series[0].labelField, QStringLiteral("region"));
    // xField stays empty because XValues was taken as the values field.
    EXPECT_TRUE(hbar.series[0].xField.isEmpty());

    const ChartItemSettings line = ReadChartSettings(*static_cast<TDashboardLine*>(panel(2)->Item()));
    EXPECT_EQ(line.kind, ChartItemKind::Line);
    EXPECT_TRUE(line.view3D);
    EXPECT_EQ(line.yLabel, QStringLiteral("Units"));
    ASSERT_EQ(line.series.size(), 2u);
    EXPECT_EQ(line.series[0].labelField, QStringLiteral("region"));
    // The second series' XValues is units, so it becomes xField.
    EXPECT_EQ(line.series[1].xField, QStringLiteral("units"));
    EXPECT_FALSE(line.series[1].color.isValid());
}

} // namespace
