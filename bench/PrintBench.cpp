// Print engine: recording and preparing 500 dashboard pages (a chart, a gauge,
// texts and a table) at 150 pixels per inch, against painting the same pages
// straight into images of the page size in the same run. Then the memory the
// recorded pages hold with SwapPages 0 and 10.
#include "BenchPrinting.h"
#include "BenchTiming.h"
#include "SampleDashboardPage.h"
#include "dsPrinter.h"

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>

using namespace vornal;

namespace {

constexpr int kPages = 500;
constexpr int kDpi = 150;

const double kScale = double(kDpi) / printtest::kSamplePageDpi;

// Records the document; returns the bytes its pages hold in memory.
qint64 record(TdsPrinter& printer)
{
    printer.BeginDoc();
    for (int n = 1; n <= kPages; ++n) {
        if (n > 1)
            printer.NewPage();
        printtest::paintSamplePage(printer.GetCanvas(), kScale, n);
    }
    printer.EndDoc();
    qint64 bytes = 0;
    for (int i = 0; i < printer.PageCount(); ++i)
        if (printer.Pages()[i].InMemory)
            bytes += printer.Pages()[i].Metafile().size();
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir swapFolder;

    auto start = bench::Clock::now();
    TdsPrinter printer(std::make_unique<bench::ScreenOnlyDevice>(kDpi));
    printer.SwapPages = 0;
    const qint64 held = record(printer);
    const double recording = bench::Seconds(start);
    start = bench::Clock::now();
    qint64 prepared = 0;
    for (int n = 1; n <= kPages; ++n)
        prepared += printer.PreparePage(nullptr, n)->data().size();
    const double preparing = bench::Seconds(start);

    start = bench::Clock::now();
    const QSize page(printer.UnitsToPixelsX(2100), printer.UnitsToPixelsY(2970));
    for (int n = 1; n <= kPages; ++n) {
        QImage image = bench::BlankPageImage(page, kDpi);
        QPainter painter(&image);
        printtest::paintSamplePage(painter, kScale, n);
    }
    const double direct = bench::Seconds(start);

    TdsPrinter swapping(std::make_unique<bench::ScreenOnlyDevice>(kDpi));
    swapping.SwapPages = 10;
    swapping.SwapPath = swapFolder.path();
    const qint64 heldSwapping = record(swapping);

    std::printf("%d pages of %dx%d pixels (%d per inch)\n", kPages, page.width(), page.height(), kDpi);
    std::printf("%-34s %10.2f s\n", "recording", recording);
    std::printf("%-34s %10.2f s (%lld bytes prepared)\n", "preparing", preparing, (long long)prepared);
    std::printf("%-34s %10.2f s (anchor)\n", "painting into page images", direct);
    std::printf("%-34s %10.1f MB\n", "pages in memory, SwapPages 0", held / 1048576.0);
    std::printf("%-34s %10.1f MB\n", "pages in memory, SwapPages 10", heldSwapping / 1048576.0);
    // The pages held with swapping against without.
    std::printf("memory ratio: %.2f\n", double(heldSwapping) / std::max<qint64>(held, 1));
    // Painting the pages straight into images against recording and preparing.
    std::printf("ratio: %.2f\n", direct / (recording + preparing));
    return 0;
}
