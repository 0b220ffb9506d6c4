// Writes one picture of each kind into the build folder (chart-samples/) for a
// person to look at, and checks that each is a readable PNG of the asked size.
#include "ChartPainter.h"
#include "Compare4Painter.h"
#include "GaugePainter.h"
#include "ImageProbe.h"
#include "PaintKit.h"
#include "NonFinite.h"
#include "PngEncoder.h"

#include <gtest/gtest.h>

#include <QFile>

#include <limits>

using namespace vornal;

namespace {

using vornal::test::kNaN;

ChartSeries monthly(const QString& title, std::vector<double> values)
{
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    ChartSeries s;
    s.title = title;
    for (size_t i = 0; i < values.size(); ++i)
        s.points.push_back({values[i], kNaN, months[i % 12], {}, false});
    return s;
}

void writeSample(const QString& name, const QByteArray& png, QSize size)
{
    ASSERT_FALSE(png.isEmpty()) << name.toStdString();
    QImage back;
    ASSERT_TRUE(back.loadFromData(png, "PNG")) << name.toStdString();
    EXPECT_EQ(back.size(), size);
    QFile file(test::samplePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(png);
}

} // namespace

TEST(SampleImages, OneOfEachKind)
{
    const QSize size(560, 360);

    ChartDescription bar;
    bar.kind = ChartKind::Bar;
    bar.legend.visible = true;
    bar.leftAxis.title = "Revenue (k)";
    bar.bottomAxis.title = "Month";
    bar.series = {monthly("North", {120, 135, 150, 90, 170, 185}), monthly("South", {80, 95, 60, 110, 130, 125}),
                  monthly("West", {40, 55, 70, 65, 60, -20})};
    writeSample("bar.png", renderChartPng(bar, size), size);

    ChartDescription stacked = bar;
    stacked.stack = mbStacked;
    stacked.view3D = true;
    stacked.series[2].points[5].value = 20;
    stacked.bottomAxis.labelAngle = 45;
    stacked.title = "Revenue by region";
    writeSample("bar-stacked-3d.png", renderChartPng(stacked, size), size);

    ChartDescription hbar;
    hbar.kind = ChartKind::HorizontalBar;
    hbar.leftAxis.title = "Product";
    hbar.bottomAxis.title = "Units sold";
    hbar.series.push_back({});
    hbar.series[0].colorEach = true;
    hbar.series[0].marksVisible = true;
    for (auto [label, value] : std::vector<std::pair<QString, double>>{
             {"Office chairs", 1240}, {"Desks", 860}, {"Monitors", 1530}, {"Keyboards", 2210}, {"Lamps", 415}})
        hbar.series[0].points.push_back({value, kNaN, label, {}, false});
    writeSample("hbar.png", renderChartPng(hbar, size), size);

    ChartDescription line;
    line.kind = ChartKind::Line;
    line.legend.visible = true;
    line.legend.position = LegendPosition::Bottom;
    line.leftAxis.title = "Orders";
    line.series = {monthly("2023", {310, 290, 350, 420, 400, 460, 480, 455, 500, 530, 610, 640}),
                   monthly("2024", {330, 340, 390, kNaN, 470, 520, 560, 540, 590, 620, 700, 730})};
    writeSample("line.png", renderChartPng(line, size), size);

    ChartDescription pie;
    pie.kind = ChartKind::Pie;
    pie.legend.visible = true;
    pie.legend.textStyle = ltsRightPercent;
    pie.view3D = true;
    pie.explodeBiggest = 20;
    pie.series.push_back({});
    pie.series[0].marksVisible = true;
    for (auto [label, value] : std::vector<std::pair<QString, double>>{{"Hardware", 420},
                                                                       {"Software", 310},
                                                                       {"Services", 190},
                                                                       {"Training", 75},
                                                                       {"Support", 120},
                                                                       {"Other", 12}})
        pie.series[0].points.push_back({value, kNaN, label, {}, false});
    hideSmallLabels(pie.series[0], 5);
    writeSample("pie-3d.png", renderChartPng(pie, size), size);
    pie.view3D = false;
    pie.legend.visible = false;
    writeSample("pie.png", renderChartPng(pie, size), size);

    GaugeDescription gauge;
    gauge.needles = {{72.5, QColor(255, 0, 0)}, {40, QColor(0, 128, 0)}, {88, QColor(255, 255, 0)}};
    gauge.caption = "Utilisation";
    const QSize square(320, 320);
    writeSample("gauge.png", renderGaugePng(gauge, square), square);

    Compare4Description compare;
    compare.values = {30000, 10000, 20000, 5000};
    compare.captions = {"Budget", "Extra", "Actual", "Pending"};
    QImage image = paintkit::whiteImage(square);
    {
        QPainter painter(&image);
        paintCompare4(painter, image.rect(), compare);
    }
    writeSample("compare4.png", encodePng(image), square);
}
