// Export of one recorded dashboard page (a chart, a gauge, texts and a table)
// recorded at 1200 pixels per inch, as a printer records it: to PDF and to
// JPG, against painting the same page straight into a PDF writer ("pdf
// ratio", the figure with a goal: what a user waits for) and into a
// 120-pixel-per-inch picture written as JPG, in the same run; and, as a
// figure, the export to PDF against the export of the same page as a picture
// ("pdf against picture ratio").
#include "BenchPrinting.h"
#include "BenchTiming.h"
#include "SampleDashboardPage.h"
#include "dsPreviewExport.h"
#include "dsPrinter.h"

#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>

using namespace vornal;

namespace {

constexpr int kDpi = 1200;

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir folder;

    TdsPrinter printer(std::make_unique<bench::ScreenOnlyDevice>(kDpi));
    printer.BeginDoc();
    printtest::paintSamplePage(printer.GetCanvas(), double(kDpi) / printtest::kSamplePageDpi);
    printer.EndDoc();

    auto start = bench::Clock::now();
    ExportPagesToPdf(printer, folder.filePath("page.pdf"), {1});
    const double pdf = bench::Seconds(start);
    start = bench::Clock::now();
    ExportPagesToJpg(printer, folder.filePath("page.jpg"), {1});
    const double jpg = bench::Seconds(start);

    start = bench::Clock::now();
    {
        QPdfWriter writer(folder.filePath("direct.pdf"));
        writer.setResolution(kDpi);
        QPainter painter(&writer);
        printtest::paintSamplePage(painter, double(kDpi) / printtest::kSamplePageDpi);
    }
    const double directPdf = bench::Seconds(start);
    start = bench::Clock::now();
    {
        QImage image = bench::BlankPageImage(QSize(992, 1403), 120);
        {
            QPainter painter(&image);
            printtest::paintSamplePage(painter, 120.0 / printtest::kSamplePageDpi);
        }
        QImageWriter writer(folder.filePath("direct.jpg"), "jpg");
        writer.setQuality(90);
        writer.write(image);
    }
    const double directJpg = bench::Seconds(start);

    std::printf("one A4 page recorded at %d pixels per inch\n", kDpi);
    std::printf("%-34s %10.3f s\n", "export to PDF", pdf);
    std::printf("%-34s %10.3f s\n", "export to JPG", jpg);
    std::printf("%-34s %10.3f s (anchor)\n", "painting into a PDF writer", directPdf);
    std::printf("%-34s %10.3f s (anchor)\n", "painting into a JPG picture", directJpg);
    std::printf("pdf ratio: %.2f\n", directPdf / pdf);
    std::printf("jpg ratio: %.2f\n", directJpg / jpg);
    std::printf("pdf against picture ratio: %.2f\n", jpg / pdf);
    return 0;
}
