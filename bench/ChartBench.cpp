// Chart pictures per second: a 12-point bar chart and a 50-slice pie, painted
// alone, encoded alone and both, on one thread and on 8 threads at once, against
// Qt's own PNG writer encoding the same bar chart in the same run.
#include "BenchTiming.h"
#include "ChartPainter.h"
#include "PngEncoder.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

using namespace vornal;

namespace {

const QSize kSize(600, 400);

ChartDescription BarChart()
{
    ChartDescription chart;
    chart.kind = ChartKind::Bar;
    ChartSeries series;
    series.title = "Revenue";
    const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int i = 0; i < 12; ++i) {
        ChartPoint point;
        point.value = 1000.0 + 137 * i % 900;
        point.label = months[i];
        series.points.push_back(point);
    }
    chart.series.push_back(series);
    chart.legend.visible = true;
    return chart;
}

ChartDescription PieChart()
{
    ChartDescription chart;
    chart.kind = ChartKind::Pie;
    ChartSeries series;
    for (int i = 0; i < 50; ++i) {
        ChartPoint point;
        point.value = 10.0 + i % 7;
        point.label = QStringLiteral("Slice %1").arg(i + 1);
        series.points.push_back(point);
    }
    chart.series.push_back(series);
    chart.legend.visible = true;
    return chart;
}

// Pictures per second over about a second of work on `threads` threads.
template <class Render>
double PerSecond(int threads, Render render)
{
    std::atomic<int> done{0};
    const auto start = bench::Clock::now();
    const auto until = start + std::chrono::milliseconds(1000);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            while (bench::Clock::now() < until) {
                if (render().isEmpty())
                    std::abort();
                ++done;
            }
        });
    for (auto& t : pool)
        t.join();
    const double seconds = bench::Seconds(start);
    return done / seconds;
}

QByteArray QtPng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const ChartDescription bar = BarChart();
    const ChartDescription pie = PieChart();
    const QImage barImage = renderChart(bar, kSize);
    const QImage pieImage = renderChart(pie, kSize);
    // The painter alone yields an image; count it as a picture when it is not null.
    const auto painted = [](const QImage& image) { return image.isNull() ? QByteArray() : QByteArray("x"); };

    struct Row {
        const char* name;
        std::function<QByteArray()> render;
    };
    const Row rows[] = {
        {"bar: paint", [&] { return painted(renderChart(bar, kSize)); }},
        {"bar: encode", [&] { return encodePng(barImage); }},
        {"bar: paint + encode", [&] { return renderChartPng(bar, kSize); }},
        {"pie: paint", [&] { return painted(renderChart(pie, kSize)); }},
        {"pie: encode", [&] { return encodePng(pieImage); }},
        {"pie: paint + encode", [&] { return renderChartPng(pie, kSize); }},
        {"bar: Qt PNG writer", [&] { return QtPng(barImage); }},
    };
    constexpr int kRows = sizeof rows / sizeof rows[0];
    std::printf("%dx%d pictures\n", kSize.width(), kSize.height());
    std::printf("%-22s %12s %12s\n", "pictures per second", "1 thread", "8 threads");
    double single[kRows] = {};
    for (int i = 0; i < kRows; ++i) {
        single[i] = PerSecond(1, rows[i].render);
        const double eight = PerSecond(8, rows[i].render);
        std::printf("%-22s %12.0f %12.0f\n", rows[i].name, single[i], eight);
    }
    std::printf("PNG size: bar %lld bytes (Qt %lld), pie %lld bytes (Qt %lld)\n", qint64(encodePng(barImage).size()),
                qint64(QtPng(barImage).size()), qint64(encodePng(pieImage).size()), qint64(QtPng(pieImage).size()));
    std::printf("bar pictures per second per thread: %.0f (goal 300)\n", single[2]);
    // Encoding speed against Qt's PNG writer on the same picture.
    std::printf("encoder ratio: %.2f\n", single[1] / single[6]);
    // Whole bar pictures per thread against the goal of 300 per second.
    std::printf("ratio: %.2f\n", single[2] / 300.0);
    return 0;
}
