// Chart pictures per second: a 12-point bar chart and a 50-slice pie rendered
// to PNG on one thread and on 8 threads at once, against the floor of encoding
// a blank picture of the same size in the same run.
#include "ChartPainter.h"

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

const QSize kSize(400, 300);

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
    const auto start = std::chrono::steady_clock::now();
    const auto until = start + std::chrono::milliseconds(1000);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            while (std::chrono::steady_clock::now() < until) {
                if (render().isEmpty())
                    std::abort();
                ++done;
            }
        });
    for (auto& t : pool)
        t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return done / seconds;
}

QByteArray BlankPng()
{
    QImage image(kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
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

    struct Row {
        const char* name;
        std::function<QByteArray()> render;
    };
    const Row rows[] = {
        {"bar, 12 points", [&] { return renderChartPng(bar, kSize); }},
        {"pie, 50 slices", [&] { return renderChartPng(pie, kSize); }},
        {"blank picture (floor)", [] { return BlankPng(); }},
    };
    std::printf("%-22s %12s %12s\n", "pictures per second", "1 thread", "8 threads");
    double single[3] = {};
    for (int i = 0; i < 3; ++i) {
        single[i] = PerSecond(1, rows[i].render);
        const double eight = PerSecond(8, rows[i].render);
        std::printf("%-22s %12.0f %12.0f\n", rows[i].name, single[i], eight);
    }
    // Time of a bar chart picture against the floor of encoding a blank one.
    std::printf("ratio: %.2f\n", single[2] / single[0]);
    return 0;
}
