/*
 * Opens dashboard items of the pie, bar, horizontal bar, line and gauge kinds in the frames
 * fixture's panels. It checks what each desktop frame draws, painting and printing alike. Items
 * are written as component text through QueryItem and Series, with helpers for each kind. Most
 * checks compare grabbed or printed pixels with the test::WebTwin picture of the same item. Others
 * read recorded painted texts, or pixels set apart from a known background.
 */
#include "FakeConnection.h"
#include "FramesFixture.h"
#include "PaintedTexts.h"

#include "DashboardBar.h"
#include "FrmBar.h"
#include "FrmGauge.h"
#include "FrmHBar.h"
#include "FrmLine.h"
#include "FrmPie.h"
#include "ItemEditors.h"
#include "PaintKit.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPainter>

namespace vornal {
namespace {

using desktop::TChartFrame;
using test::ComponentString;
using test::QueryItem;
using test::Series;

// A pie over the given query, with amount as values and region as labels; extra lines are appended
// to the item.
QString PieItem(const QString& sql, const QStringList& extra = {})
{
    return QueryItem(QStringLiteral("TDashboardPie"), QStringLiteral("Pie1"), sql,
                     QStringList{QStringLiteral("Values = 'amount'"), QStringLiteral("Labels = 'region'")} + extra);
}

// A bar with two side-by-side series over sales. The first series' Y field can be swapped, which
// lets a test name a missing field. The second series shows units in navy.
QString BarItem(const QString& name, const QStringList& extra, const QString& yValues = QStringLiteral("amount"))
{
    return QueryItem(QStringLiteral("TDashboardBar"), name, QStringLiteral("SELECT * FROM sales"),
                     QStringList{QStringLiteral("Stack = mbSide")} + extra,
                     Series(QStringLiteral("TDashboardBarSeries"), name + QStringLiteral("S1"),
                            {QStringLiteral("YValues = ") + ComponentString(yValues),
                             QStringLiteral("XLabels = 'region'"), QStringLiteral("Title = 'Amount'")}) +
                         Series(QStringLiteral("TDashboardBarSeries"), name + QStringLiteral("S2"),
                                {QStringLiteral("YValues = 'units'"), QStringLiteral("XLabels = 'region'"),
                                 QStringLiteral("Title = 'Units'"), QStringLiteral("Color = clNavy")}));
}

// A horizontal bar with region on the Y side and amount on the X side, one colour per bar and a
// legend.
QString HBarItem()
{
    return QueryItem(QStringLiteral("TDashboardHBar"), QStringLiteral("HBar1"), QStringLiteral("SELECT * FROM sales"),
                     {QStringLiteral("ColorEach = True"), QStringLiteral("Legend = True")},
                     Series(QStringLiteral("TDashboardHBarSeries"), QStringLiteral("HBar1S1"),
                            {QStringLiteral("YValues = 'region'"), QStringLiteral("XValues = 'amount'"),
                             QStringLiteral("Title = 'Sales'")}));
}

// A line item whose one series takes the caller's lines plus the title 'Trend'.
QString LineItem(const QString& name, const QString& sql, const QStringList& seriesLines,
                 const QStringList& extra = {})
{
    return QueryItem(QStringLiteral("TDashboardLine"), name, sql, extra,
                     Series(QStringLiteral("TDashboardLineSeries"), name + QStringLiteral("S1"),
                            seriesLines + QStringList{QStringLiteral("Title = 'Trend'")}));
}

// A gauge with the caller's field lines, a maximum of 200 and three fixed colours.
QString GaugeItem(const QString& name, const QStringList& fields)
{
    return QueryItem(QStringLiteral("TDashboardGauge"), name, QStringLiteral("SELECT * FROM sales"),
                     fields + QStringList{QStringLiteral("Max = 200"), QStringLiteral("Color1 = clBlue"),
                                          QStringLiteral("Color2 = clGreen"), QStringLiteral("Color3 = clFuchsia")});
}

// The view that shows the frame's picture: the chart or the gauge.
QWidget* ViewOf(desktop::TDashboardFrame* frame)
{
    // Any other frame kind gives null, which every caller asserts against.
    if (auto* chart = dynamic_cast<TChartFrame*>(frame))
        return chart->Chart1;
    if (auto* gauge = dynamic_cast<desktop::TGaugeFrame*>(frame))
        return gauge->Gauge1;
    return nullptr;
}

// What the frame prints into a rectangle of the view's size at the top left
// of a white image of that size.
QImage Printed(desktop::TDashboardFrame* frame, QSize size)
{
    // The white fill matches the background the web picture is compared against.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    frame->PrintTo(painter, QRect(QPoint(0, 0), size));
    return image;
}

// The smallest rectangle holding every pixel that is not the background.
QRect Drawn(const QImage& image, QRgb background)
{
    // A null QRect united with a pixel becomes that pixel's rectangle. An image of background only
    // stays null and compares equal to QRect().
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Pixels in strong colours: the palette's, not the gray background's.
int ColouredPixels(const QImage& image)
{
    // Saturation runs from 0 to 255, and white, gray and black all have 0, so only palette colours
    // pass 150. Each passing pixel adds 1 as a bool.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += QColor(image.pixel(x, y)).hsvSaturation() > 150;
    return count;
}

test::PaintedTexts TextsOf(desktop::TChartView* view)
{
    // Records every text the view draws when painted at its own size.
    return test::RecordTexts(view->size(), [&](QPainter& painter) { view->Draw(painter, view->rect()); });
}

bool IsNumber(const QString& text)
{
    bool ok = false;
    // Grouping commas are removed first, so "1,200" reads as 1200. The copy leaves the caller's
    // text untouched.
    QString(text).remove(u',').toDouble(&ok);
    return ok;
}

class ChartFrames : public test::FramesFixture {};

// Opens one item of each kind. For each panel, both the grabbed view and the printed frame must
// equal the web picture pixel for pixel.
TEST_F(ChartFrames, TheDesktopDrawsTheWebsPictureOfTheSameItem)
{
    Open({{PieItem(QStringLiteral("SELECT * FROM sales"),
                   {QStringLiteral("Legend = True"), QStringLiteral("ExplodeBiggest = True")}),
           300, 220},
          {BarItem(QStringLiteral("Bar1"), {QStringLiteral("Legend = True"), QStringLiteral("YLabel = 'Amount'"),
                                            QStringLiteral("XLabel = 'Region'")})},
          {HBarItem(), 260, 200},
          {LineItem(QStringLiteral("Line1"), QStringLiteral("SELECT * FROM sales"),
                    {QStringLiteral("YValues = 'units'"), QStringLiteral("XValues = 'amount'")},
                    {QStringLiteral("YLabel = 'Units'"), QStringLiteral("View3D = True")}),
           320, 240},
          {GaugeItem(QStringLiteral("Gauge1"), {QStringLiteral("Field = 'amount'"), QStringLiteral("Field2 = 'units'")}),
           240, 240}});
    // 5 is the number of items passed to Open.
    for (int i = 0; i < 5; ++i) {
        desktop::TDashboardPanel* panel = Panel(i);
        ASSERT_NE(panel, nullptr);
        SCOPED_TRACE(panel->Item()->ClassName().toStdString());
        // No error label means the item's data was drawn.
        EXPECT_EQ(panel->ErrorLabel(), nullptr);
        QWidget* view = ViewOf(panel->Frame());
        ASSERT_NE(view, nullptr);
        ASSERT_FALSE(view->size().isEmpty());
        // The view fills the panel below the title bar, within the panel's border.
        const QRect inPanel(view->mapTo(panel, QPoint(0, 0)), view->size());
        // The 8 and 16 pixels leave room for the panel's border around the view.
        EXPECT_GE(inPanel.bottom(), panel->height() - 8);
        EXPECT_GE(inPanel.width(), panel->width() - 16);
        const QImage web = test::WebTwin(*panel->Item(), view->size()).Picture();
        ASSERT_EQ(web.size(), view->size());
        // Without data, both pictures could be empty and equal, so the picture must hold more than
        // 200 coloured pixels.
        EXPECT_GT(ColouredPixels(web), 200) << "the picture shows no data";
        EXPECT_EQ(test::DifferingPixels(test::Grabbed(view), web), 0);
        EXPECT_EQ(test::DifferingPixels(Printed(panel->Frame(), view->size()), web), 0);

        // A larger panel draws the picture at its new size.
        panel->resize(panel->size() + QSize(60, 30));
        // Lets the resize reach the view before it is grabbed.
        QCoreApplication::processEvents();
        // The web picture is built again at the view's new size.
        EXPECT_EQ(test::DifferingPixels(test::Grabbed(view), test::WebTwin(*panel->Item(), view->size()).Picture()), 0);
    }
}

TEST_F(ChartFrames, PrintingDrawsIntoTheRectangleAndNothingIntoAnEmptyOne)
{
    Open({{BarItem(QStringLiteral("Bar1"), {})},
          {GaugeItem(QStringLiteral("Gauge1"), {QStringLiteral("Field = 'amount'")}), 200, 200}});
    // A green page, so that a white chart background counts as drawn.
    const QRgb paper = qRgb(10, 200, 10);
    auto print = [&](desktop::TDashboardFrame* frame, QRect rect) {
        QImage page(QSize(700, 700), QImage::Format_RGB32);
        page.fill(paper);
        QPainter painter(&page);
        frame->PrintTo(painter, rect);
        return page;
    };
    for (int i = 0; i < 2; ++i) {
        desktop::TDashboardFrame* frame = Panel(i)->Frame();
        SCOPED_TRACE(frame->metaObject()->className());
        // Zero width, zero height and a negative width each leave the page untouched.
        for (const QRect& empty : {QRect(20, 20, 0, 100), QRect(20, 20, 100, 0), QRect(20, 20, -5, 10)})
            EXPECT_EQ(Drawn(print(frame, empty), paper), QRect());
        // Everything drawn lies within the rectangle; a chart fills it.
        const QRect rect(30, 40, 400, 300);
        const QRect drawn = Drawn(print(frame, rect), paper);
        EXPECT_TRUE(rect.contains(drawn));
        // Only the chart, panel 0, fills the rectangle exactly; the gauge may leave a margin.
        if (i == 0) {
            EXPECT_EQ(drawn, rect);
        }
    }
    // The gauge scales into the rectangle with the view's proportions:
    // twice the rectangle, twice the dial; a wider one keeps the dial round
    // and centres it.
    desktop::TDashboardFrame* gauge = Panel(1)->Frame();
    const QSize view = ViewOf(gauge)->size();
    const QRect single = Drawn(print(gauge, QRect(QPoint(0, 0), view)), paper);
    const QRect twice = Drawn(print(gauge, QRect(QPoint(0, 0), view * 2)), paper);
    EXPECT_NEAR(twice.width(), 2 * single.width(), 2);
    EXPECT_NEAR(twice.height(), 2 * single.height(), 2);
    const QRect wide = Drawn(print(gauge, QRect(0, 0, 2 * view.width(), view.height())), paper);
    EXPECT_NEAR(wide.width(), single.width(), 2);
    EXPECT_NEAR(wide.height(), single.height(), 2);
    // In a rectangle twice the view's width, a centred dial has its centre at x equal to the
    // view's width.
    EXPECT_NEAR(wide.center().x(), view.width(), 2);

    // A view without height paints nothing and the window goes on.
    ViewOf(Panel(0)->Frame())->resize(100, 0);
    EXPECT_FALSE(form->grab().isNull());
}

// With LabelsAngle 90 the desktop draws "North" once, turned by 90; with 0 it draws it level. The
// web picture of the turned item equals the desktop's level one.
TEST_F(ChartFrames, ABarTurnsItsBottomLabelsByTheItemsAngleWhereTheWebKeepsThemLevel)
{
    Open({{BarItem(QStringLiteral("Upright"), {QStringLiteral("LabelsAngle = 90")})},
          {BarItem(QStringLiteral("Level"), {QStringLiteral("LabelsAngle = 0")})}});
    auto* upright = FrameOf<desktop::TBarFrame>(0);
    auto* level = FrameOf<desktop::TBarFrame>(1);
    ASSERT_TRUE(upright && level);
    const test::PaintedTexts turned = test::TextsSaying(TextsOf(upright->Chart1), QStringLiteral("North"));
    const test::PaintedTexts flat = test::TextsSaying(TextsOf(level->Chart1), QStringLiteral("North"));
    ASSERT_EQ(turned.size(), 1u);
    ASSERT_EQ(flat.size(), 1u);
    EXPECT_EQ(turned[0].angle, 90);
    EXPECT_EQ(flat[0].angle, 0);

    // The web draws the upright item as the desktop draws the level one.
    const QImage uprightView = test::Grabbed(upright->Chart1);
    const QImage levelView = test::Grabbed(level->Chart1);
    // More than 100 differing pixels show that the turning is really drawn.
    EXPECT_GT(test::DifferingPixels(uprightView, levelView), 100);
    EXPECT_EQ(test::DifferingPixels(test::WebTwin(*upright->Item(), upright->Chart1->size()).Picture(), levelView), 0);
}

TEST_F(ChartFrames, ALinePlacesItsPointsByXValuesAndNamesThemByXLabels)
{
    // x 1, 2 and 10 with y 10, 30 and 20: the line peaks at B.
    Open({{LineItem(QStringLiteral("Line1"), QStringLiteral("SELECT * FROM trend"),
                    {QStringLiteral("YValues = 'y'"), QStringLiteral("XValues = 'x'"), QStringLiteral("XLabels = 'name'")}),
           360, 240}});
    auto* frame = FrameOf<desktop::TLineFrame>(0);
    ASSERT_NE(frame, nullptr);
    const test::PaintedTexts texts = TextsOf(frame->Chart1);
    // X positions of the labels A, B and C, in that order.
    std::array<double, 3> at{};
    for (int i = 0; i < 3; ++i) {
        const auto found = test::TextsSaying(texts, QString(QChar(u'A' + i)));
        ASSERT_EQ(found.size(), 1u) << char('A' + i);
        at[size_t(i)] = found[0].at.x();
    }
    // (2 − 1) / (10 − 1) gives 1/9: B stands a ninth of the way from A to C.
    EXPECT_NEAR((at[1] - at[0]) / (at[2] - at[0]), 1.0 / 9, 0.04) << "the names stand at the X values";

    // Where the line peaks, as a share of its width: at B's X value on the
    // desktop, in B's slot (the middle) on the web.
    auto peak = [](const QImage& image) {
        QRect line;
        QPoint top(0, image.height());
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 90 && c.blue() < 90) {
                    line |= QRect(x, y, 1, 1);
                    if (y < top.y())
                        top = QPoint(x, y);
                }
            }
        return line.width() > 1 ? double(top.x() - line.left()) / (line.width() - 1) : -1.0;
    };
    EXPECT_NEAR(peak(test::Grabbed(frame->Chart1)), 1.0 / 9, 0.04);
    // The web places the points in equal slots, so B's peak sits in the middle at 0.5.
    EXPECT_NEAR(peak(test::WebTwin(*frame->Item(), frame->Chart1->size()).Picture()), 0.5, 0.04);
}

// Each item's settings must show in what is drawn: the pie's HidePercent, the bar's value axis
// with YLabel, an empty bar's legend settings, and the gauge's extra needle.
TEST_F(ChartFrames, TheDescriptionsFollowTheItems)
{
    Open({{PieItem(QStringLiteral("SELECT name AS region, share AS amount FROM shares"),
                   {QStringLiteral("HidePercent = 10")})},
          {BarItem(QStringLiteral("NoAxis"), {})},
          {BarItem(QStringLiteral("Axis"), {QStringLiteral("YLabel = 'Amount'")})},
          {QueryItem(QStringLiteral("TDashboardBar"), QStringLiteral("Empty"), QStringLiteral("SELECT * FROM sales"),
                     {QStringLiteral("Legend = True"), QStringLiteral("LegendTextStyle = ltsRightPercent")})},
          {GaugeItem(QStringLiteral("Gauge1"), {QStringLiteral("Field = 'amount'"), QStringLiteral("Field3 = 'units'")})}});
    // Every item opened without an error.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(Panel(i)->ErrorLabel(), nullptr) << i;

    // 5 and 5 lie below 10 % of 100: only the biggest slice keeps its label.
    const test::PaintedTexts pie = TextsOf(FrameOf<desktop::TPieFrame>(0)->Chart1);
    EXPECT_TRUE(test::TextsSaying(pie, QStringLiteral("A")).empty());
    EXPECT_TRUE(test::TextsSaying(pie, QStringLiteral("B")).empty());
    EXPECT_EQ(test::TextsSaying(pie, QStringLiteral("C")).size(), 1u);

    // The value axis shows only with its title.
    auto numbers = [](const test::PaintedTexts& texts) {
        // Counts the painted texts that read as numbers.
        return std::count_if(texts.begin(), texts.end(),
                             [](const test::PaintedText& t) { return IsNumber(t.text); });
    };
    // Without YLabel, no axis numbers are painted.
    EXPECT_EQ(numbers(TextsOf(FrameOf<desktop::TBarFrame>(1)->Chart1)), 0);
    const test::PaintedTexts axis = TextsOf(FrameOf<desktop::TBarFrame>(2)->Chart1);
    EXPECT_GE(numbers(axis), 3);
    EXPECT_EQ(test::TextsSaying(axis, QStringLiteral("Amount")).size(), 1u);

    // Without series: the empty chart with the item's legend settings.
    auto* empty = FrameOf<desktop::TBarFrame>(3);
    EXPECT_TRUE(empty->Chart1->Picture().series.empty());
    EXPECT_TRUE(empty->Chart1->Picture().legend.visible);
    EXPECT_EQ(empty->Chart1->Picture().legend.textStyle, ltsRightPercent);
    // An empty chart has no coloured pixel at all.
    EXPECT_EQ(ColouredPixels(test::Grabbed(empty->Chart1)), 0);

    // Field2 empty and Field3 set: one extra needle, in Color3.
    const GaugeDescription& gauge = FrameOf<desktop::TGaugeFrame>(4)->Gauge1->Picture();
    ASSERT_EQ(gauge.needles.size(), 2u);
    EXPECT_EQ(gauge.needles[1].value, 12);
    // (255, 0, 255) is clFuchsia, the Color3 of GaugeItem.
    EXPECT_EQ(gauge.needles[1].color, QColor(255, 0, 255));
    // The gauge view is disabled.
    EXPECT_FALSE(FrameOf<desktop::TGaugeFrame>(4)->Gauge1->isEnabled()) << "the gauge takes no input";
}

// Each refresh replaces the series instead of adding to them: two series and the same picture
// after each of two refreshes. Deleting a region's row then leaves 3 points, and the picture
// changes to match the web's.
TEST_F(ChartFrames, ARefreshDrawsTheItemsSeriesOnceAndTheNewRows)
{
    Open({{BarItem(QStringLiteral("Bar1"), {QStringLiteral("Legend = True")})}});
    auto* frame = FrameOf<desktop::TBarFrame>(0);
    const QImage first = test::Grabbed(frame->Chart1);
    for (int i = 0; i < 2; ++i) {
        Panel(0)->Refresh();
        ASSERT_EQ(Panel(0)->ErrorLabel(), nullptr);
        ASSERT_EQ(frame->Chart1->Picture().series.size(), 2u);
        EXPECT_EQ(test::DifferingPixels(test::Grabbed(frame->Chart1), first), 0);
    }
    // The delete goes to the same file the panels query, so the next refresh reads the smaller
    // table.
    test::CreateDatabaseFile(databaseFile, QStringLiteral("DELETE FROM sales WHERE region = 'West'"));
    Panel(0)->Refresh();
    EXPECT_EQ(frame->Chart1->Picture().series[0].points.size(), 3u);
    const QImage fewer = test::Grabbed(frame->Chart1);
    EXPECT_GT(test::DifferingPixels(fewer, first), 100);
    EXPECT_EQ(test::DifferingPixels(fewer, test::WebTwin(*frame->Item(), frame->Chart1->size()).Picture()), 0);
}

// A bar whose Y field is missing, a gauge whose Field2 is missing, and a gauge whose field holds
// text. Each shows an error naming the field, and the region case names it quoted. The frame stays
// in place.
TEST_F(ChartFrames, AFieldTheRowsLackOrAValueThatIsNoNumberShowsInItsPanel)
{
    Open({{BarItem(QStringLiteral("Bar1"), {}, QStringLiteral("profit"))},
          {GaugeItem(QStringLiteral("Gauge1"), {QStringLiteral("Field = 'amount'"), QStringLiteral("Field2 = 'speed'")})},
          {GaugeItem(QStringLiteral("Gauge2"), {QStringLiteral("Field = 'region'")})},
          {PieItem(QStringLiteral("SELECT * FROM sales"))}});
    struct Expected {
        int panel;
        QString message;
    };
    for (const Expected& e : {Expected{0, QStringLiteral("profit")}, Expected{1, QStringLiteral("speed")},
                              Expected{2, QStringLiteral("'region'")}}) {
        QLabel* error = Panel(e.panel)->ErrorLabel();
        ASSERT_NE(error, nullptr) << e.panel;
        EXPECT_TRUE(error->text().contains(e.message)) << error->text().toStdString();
        EXPECT_NE(Panel(e.panel)->Frame(), nullptr);
    }
    // The pie over the same rows draws without error.
    EXPECT_EQ(Panel(3)->ErrorLabel(), nullptr);
    // Nothing of a failed drawing shows: no series, no needles.
    EXPECT_TRUE(FrameOf<desktop::TBarFrame>(0)->Chart1->Picture().series.empty());
    EXPECT_TRUE(FrameOf<desktop::TGaugeFrame>(1)->Gauge1->Picture().needles.empty());
    // The failed drawing keeps the item's Max of 200 even without needles.
    EXPECT_EQ(FrameOf<desktop::TGaugeFrame>(1)->Gauge1->Picture().max, 200);

    // The window paints on, also after a refresh that fails again.
    EXPECT_FALSE(form->grab().isNull());
    Panel(0)->Refresh();
    ASSERT_NE(Panel(0)->ErrorLabel(), nullptr);
    EXPECT_FALSE(form->grab().isNull());
    EXPECT_TRUE(form->isVisible());
}

// Two scales: a reading of 120.5 beyond a maximum of 100, and a scale whose minimum equals its
// maximum. Both must still print the whole value "120.5".
TEST_F(ChartFrames, AGaugeValueOutsideItsScaleReadsInFull)
{
    auto gauge = [](const QString& name, int min, int max) {
        return QueryItem(QStringLiteral("TDashboardGauge"), name, QStringLiteral("SELECT * FROM sales"),
                         {QStringLiteral("Field = 'amount'"), QStringLiteral("Min = %1").arg(min),
                          QStringLiteral("Max = %1").arg(max)});
    };
    Open({{gauge(QStringLiteral("Beyond"), 0, 100), 240, 240}, {gauge(QStringLiteral("Flat"), 50, 50), 240, 240}});
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Panel(i)->ErrorLabel(), nullptr);
        desktop::TGaugeView* view = FrameOf<desktop::TGaugeFrame>(i)->Gauge1;
        const test::PaintedTexts texts =
            test::RecordTexts(view->size(), [&](QPainter& painter) { view->Draw(painter, view->rect()); });
        EXPECT_EQ(test::TextsSaying(texts, QStringLiteral("120.5")).size(), 1u) << i;
    }
}

TEST_F(ChartFrames, ACancelledEditorAddsAndChangesNothingAndAConfirmedOneAddsAPanel)
{
    Open({{BarItem(QStringLiteral("Bar1"), {})}});
    int answer = QDialog::Rejected;
    // The editor's modal run is replaced by one that returns answer at once.
    form->Editors()->ShowModal = [&](QDialog&) { return answer; };
    // A rejected editor adds no item and returns null.
    EXPECT_EQ(form->AddDashboardItem(TDashboardBar::StaticClassInfo()), nullptr);
    EXPECT_EQ(Dashboard().DesktopPanels().size(), 1u);
    Panel(0)->EditItem();
    // Editing with a rejected editor leaves the dashboard unmodified and keeps the frame.
    EXPECT_FALSE(Dashboard().Modified());
    EXPECT_NE(FrameOf<desktop::TBarFrame>(0), nullptr);

    answer = QDialog::Accepted;
    // An accepted editor adds a panel with a bar frame and marks the dashboard modified.
    desktop::TDashboardPanel* added = form->AddDashboardItem(TDashboardBar::StaticClassInfo());
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(Dashboard().DesktopPanels().size(), 2u);
    EXPECT_NE(dynamic_cast<desktop::TBarFrame*>(added->Frame()), nullptr);
    EXPECT_TRUE(Dashboard().Modified());
}

// Rows of (label, amount) as a query.
QString Rows(const std::vector<std::pair<QString, double>>& rows)
{
    // For instance {("A", 5)} gives "SELECT column1 AS region, column2 AS amount FROM (VALUES
    // ('A', 5))".
    QStringList values;
    for (const auto& [label, amount] : rows)
        values << QStringLiteral("('%1', %2)").arg(label).arg(amount);
    return QStringLiteral("SELECT column1 AS region, column2 AS amount FROM (VALUES %1)").arg(values.join(u','));
}

// Three pies with HidePercent 2. Every label above it must be drawn once, whole, inside the view,
// and overlapping no other label. In the second case the total is 66635, and 2 % is 1332.7: Lakes
// (200) is hidden and Islands (1400) shown. In the third case the total is 15300 and the limit
// 306: Bells (100) is hidden and Socks (400) shown.
TEST_F(ChartFrames, PieMarksAboveHidePercentShowWholeApartFromEachOtherInsideTheView)
{
    struct Case {
        const char* what;
        std::vector<std::pair<QString, double>> slices;
        QStringList hidden; // below HidePercent 2
    } cases[] = {
        {"a long mark on one side moves the pie aside",
         {{"Accessories and spare parts", 30}, {"Bikes", 50}, {"Clothing", 20}}, {}},
        {"marks of neighbouring slivers stand one above the other",
         {{"North", 20602}, {"South", 17116}, {"East", 13867}, {"West", 8315}, {"Central", 3635}, {"Islands", 1400},
          {"Coast", 1500}, {"Lakes", 200}},
         {"Lakes"}},
        {"many marks on both sides",
         {{"Accessories", 700}, {"Bikes", 9000}, {"Clothing", 1500}, {"Components", 2500}, {"Helmets", 600},
          {"Gloves", 500}, {"Socks", 400}, {"Bells", 100}},
         {"Bells"}},
    };
    QList<test::TestPanel> panels;
    for (const Case& c : cases)
        panels.push_back({QueryItem(QStringLiteral("TDashboardPie"), QStringLiteral("Pie%1").arg(panels.size() + 1),
                                    Rows(c.slices),
                                    {QStringLiteral("Values = 'amount'"), QStringLiteral("Labels = 'region'"),
                                     QStringLiteral("HidePercent = 2")}),
                          390, 300});
    Open(panels);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        auto* view = FrameOf<desktop::TPieFrame>(i)->Chart1;
        const test::PaintedTexts texts = TextsOf(view);
        std::vector<QRectF> boxes;
        for (const auto& [label, amount] : c.slices) {
            const test::PaintedTexts found = test::TextsSaying(texts, label);
            // A shown label appears exactly once; a hidden one not at all.
            ASSERT_EQ(found.size(), c.hidden.contains(label) ? 0u : 1u) << label.toStdString();
            if (found.empty())
                continue;
            const QRectF box = test::TextBox(found[0]);
            EXPECT_TRUE(QRectF(view->rect()).contains(box)) << label.toStdString();
            for (const QRectF& other : boxes)
                EXPECT_FALSE(box.intersects(other)) << label.toStdString();
            boxes.push_back(box);
        }
        // Every painted text is one of the checked labels: no shortened form or other text was
        // drawn.
        EXPECT_EQ(boxes.size(), texts.size()) << "nothing shortened or else";
    }
}

// Bars with upright labels, one per month. Shown labels stand at least a line height apart. 40
// months thin them to every second label. The narrow case packs them close to that minimum.
TEST_F(ChartFrames, UprightBottomLabelsStandALineHeightApartAndAreThinnedOnlyBelowThat)
{
    struct Case {
        int months;
        bool legend;
        int shownEvery;
        bool narrow; // slots narrower than a line height and the gap level labels keep
    } cases[] = {{12, false, 1, false}, {16, true, 1, true}, {12, true, 1, false}, {40, true, 2, false}};
    QList<test::TestPanel> panels;
    const QStringList names = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::vector<QStringList> labels;
    for (const Case& c : cases) {
        std::vector<std::pair<QString, double>> rows;
        labels.emplace_back();
        for (int m = 0; m < c.months; ++m) {
            // Labels run "Jan 2020", "Feb 2020" and so on, and the year moves on every 12 months.
            labels.back() << QStringLiteral("%1 %2").arg(names[m % 12]).arg(2020 + m / 12);
            rows.emplace_back(labels.back().back(), 10 + m);
        }
        const QString name = QStringLiteral("Months%1").arg(panels.size() + 1);
        panels.push_back({QueryItem(QStringLiteral("TDashboardBar"), name, Rows(rows),
                                    {QStringLiteral("LabelsAngle = 90"), QStringLiteral("Legend = %1").arg(c.legend ? "True" : "False")},
                                    Series(QStringLiteral("TDashboardBarSeries"), name + QStringLiteral("S1"),
                                           {QStringLiteral("YValues = 'amount'"), QStringLiteral("XLabels = 'region'")})),
                          390, 300});
    }
    Open(panels);
    // The line height of the font the checks take for the labels.
    const double lineHeight = QFontMetricsF(paintkit::font(1, 11)).height();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(QStringLiteral("%1 months, legend %2").arg(c.months).arg(c.legend).toStdString());
        // The legend names the points too, level.
        test::PaintedTexts texts = TextsOf(FrameOf<desktop::TBarFrame>(i)->Chart1);
        // Level texts, such as the legend's, are dropped, leaving the upright labels.
        std::erase_if(texts, [](const test::PaintedText& t) { return t.angle != 90; });
        std::vector<double> at;
        for (int m = 0; m < c.months; ++m) {
            const test::PaintedTexts found = test::TextsSaying(texts, labels[size_t(i)][m]);
            // Label m is drawn only when m is a multiple of shownEvery.
            ASSERT_EQ(found.size(), m % c.shownEvery == 0 ? 1u : 0u) << labels[size_t(i)][m].toStdString();
            if (!found.empty())
                at.push_back(found[0].at.x());
        }
        for (size_t k = 1; k < at.size(); ++k)
            EXPECT_GE(at[k] - at[k - 1], lineHeight - 0.01);
        if (c.narrow) {
            // Slots here are narrower than the level gap, yet labels sit less than 4 pixels above
            // the minimum spacing.
            EXPECT_LT(at[1] - at[0], lineHeight + 4);
        }
    }
}

} // namespace
} // namespace vornal
