// Grid printing and delimited export of 100,000 generated rows, against
// plain loops in the same run: drawing the same texts into page images, and
// writing them with QTextStream.
#include "BenchPrinting.h"
#include "BenchTiming.h"
#include "DBGridEh.h"
#include "DateTime.h"
#include "GridExport.h"
#include "MemDataSet.h"
#include "dsDBGridPrinter.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

using namespace vornal;

namespace {

constexpr int kRows = 100000;
// Sets the printer device's resolution and, in the image anchor, the page margins: kDpi / 2 is
// half an inch, 75 pixels.
constexpr int kDpi = 150;

// IDs run 1 to 100,000, names cycle over 977 values and days over 1500; First() leaves the cursor
// on the first row.
void fill(TMemDataSet& data)
{
    data.AddField(QStringLiteral("ID"), ftInteger);
    data.AddField(QStringLiteral("Customer"), ftString, 30);
    data.AddField(QStringLiteral("Amount"), ftFloat);
    data.AddField(QStringLiteral("Day"), ftDate);
    data.Open();
    const TDateTime first = EncodeDate(2020, 1, 1);
    for (int i = 0; i < kRows; ++i)
        data.AppendRecord({Variant(i + 1), Variant(QStringLiteral("Customer number %1").arg(i % 977)),
                           Variant(i * 1.25), Variant::fromDateTime(first + i % 1500)});
    data.First();
}

// The rows' display texts, read as the grid reads them.
template <class OnRow>
void forEachRow(TMemDataSet& data, OnRow onRow)
{
    // values and texts are reused for every row, and texts is cleared first so each call to onRow
    // gets one row's texts in field order.
    std::vector<Variant> values;
    QStringList texts;
    for (int r = 0; r < data.ViewCount(); ++r) {
        data.ReadViewRow(r, values);
        texts.clear();
        for (const auto& field : data.Fields())
            texts << field->TextOf(values[std::size_t(field->Index())], true);
        onRow(texts);
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    TMemDataSet data;
    fill(data);
    TDBGridEh grid;
    grid.SetDataSet(&data);

    // Printing through the grid printer.
    auto start = bench::Clock::now();
    // The timing includes building the printer and laying out every page; PageCount is read after
    // the clock stops.
    TdsDBGridPrinter printer(std::make_unique<bench::ScreenOnlyDevice>(kDpi));
    printer.SetDBGrid(&grid);
    printer.Print();
    const double printing = bench::Seconds(start);
    const int pages = printer.PageCount();

    // Anchor: the same texts drawn row by row into page images.
    start = bench::Clock::now();
    const QSize page(printer.UnitsToPixelsX(2100), printer.UnitsToPixelsY(2970));
    // The font height is scaled from 96 to kDpi and given a quarter more for spacing; a 16-pixel
    // font gives 16 × 150 / 96 = 25, then 25 × 5 / 4 = 31 with integer division.
    const int rowHeight = QFontMetrics(grid.font()).height() * kDpi / 96 * 5 / 4;
    int imagePages = 0;
    {
        // painter is declared after image so it is destroyed first, and reset() below ends the old
        // painter before its image is replaced.
        std::unique_ptr<QImage> image;
        std::unique_ptr<QPainter> painter;
        // Starting at the page height forces a new page for the first row.
        int y = page.height();
        forEachRow(data, [&](const QStringList& texts) {
            // A new page starts when the next row would reach the bottom half-inch margin.
            if (y + rowHeight > page.height() - kDpi / 2) {
                painter.reset();
                image = std::make_unique<QImage>(bench::BlankPageImage(page, kDpi));
                painter = std::make_unique<QPainter>(image.get());
                painter->setFont(grid.font());
                y = kDpi / 2;
                ++imagePages;
            }
            int x = kDpi / 2;
            for (const QString& text : texts) {
                painter->drawText(QPoint(x, y + rowHeight), text);
                x += page.width() / 5;
            }
            y += rowHeight;
        });
    }
    const double drawing = bench::Seconds(start);

    // Delimited export through the grid's table.
    start = bench::Clock::now();
    TExportTable table = GridExportTable(grid);
    ExportTableToFile(table, TExportFormat::Delimited, folder.filePath(QStringLiteral("grid.csv")));
    const double exporting = bench::Seconds(start);

    // Anchor: the same texts written with QTextStream.
    start = bench::Clock::now();
    {
        QFile file(folder.filePath(QStringLiteral("plain.csv")));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        QTextStream out(&file);
        // The stream and file close at the end of this block, so the final flush falls inside the
        // timed span.
        forEachRow(data, [&](const QStringList& texts) { out << texts.join(u';') << "\r\n"; });
    }
    const double streaming = bench::Seconds(start);

    std::printf("%d rows; %d printed pages, %d page images\n", kRows, pages, imagePages);
    std::printf("%-34s %10.2f s\n", "printing the grid", printing);
    std::printf("%-34s %10.2f s (anchor)\n", "drawing into page images", drawing);
    std::printf("%-34s %10.2f s\n", "delimited export", exporting);
    std::printf("%-34s %10.2f s (anchor)\n", "writing with QTextStream", streaming);
    // Each ratio is anchor time over ours, so a value above 1 means the grid path was faster.
    std::printf("print ratio: %.2f\n", drawing / printing);
    std::printf("export ratio: %.2f\n", streaming / exporting);
    std::printf("ratio: %.2f\n", (drawing + streaming) / (printing + exporting));
    return 0;
}
