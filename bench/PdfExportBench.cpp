// One dashboard page (a chart, a gauge, texts and a table) recorded and
// exported to a PDF file, against the same page recorded and exported as a
// JPG picture, each the first export in a fresh process (what a user waits for
// on the first export after opening; the fastest of three such processes) and
// the fastest of three rounds after.
// Prints both times of each and the ratios JPG / PDF.
#include "BenchPrinting.h"
#include "BenchTiming.h"
#include "SampleDashboardPage.h"
#include "dsPreviewExport.h"
#include "dsPrinter.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <stdexcept>

using namespace vornal;

namespace {

constexpr int kDpi = 150;

// Records the sample page and exports it to the file, as PDF or as JPG.
void RecordAndExport(const QString& fileName, bool pdf)
{
    TdsPrinter printer(std::make_unique<bench::ScreenOnlyDevice>(kDpi));
    printer.BeginDoc();
    printtest::paintSamplePage(printer.GetCanvas(), double(kDpi) / printtest::kSamplePageDpi, 1);
    printer.EndDoc();
    if (pdf)
        ExportPagesToPdf(printer, fileName, {1});
    else
        ExportPagesToJpg(printer, fileName, {1});
    if (QFileInfo(fileName).size() == 0)
        throw std::runtime_error("the export wrote nothing");
}

} // namespace

int main(int argc, char** argv)
try {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString jpg = dir.filePath("page.jpg");
    const QString pdf = dir.filePath("page.pdf");
    const auto toJpg = [&] { RecordAndExport(jpg, false); };
    const auto toPdf = [&] { RecordAndExport(pdf, true); };
    const bench::AnchorAndOurs first = bench::FirstInFreshProcess(toJpg, toPdf);
    const bench::AnchorAndOurs best = bench::FastestInTurn(3, toJpg, toPdf);
    std::printf("anchor: the page recorded and exported as a JPG picture (%lld bytes)\n",
                (long long)QFileInfo(jpg).size());
    std::printf("ours: the page recorded and exported to PDF (%lld bytes)\n", (long long)QFileInfo(pdf).size());
    bench::PrintFirstAndBest(first, best);
    return 0;
} catch (const std::exception& e) {
    std::printf("failed: %s\n", e.what());
    return 1;
}
