// The grid printer on a fake 600 dpi printer with a 96 dpi screen: the
// orientation and pages across chosen for column widths, the column titles on
// every page across, memo rows, page breaks before the bottom margin, and
// the data set's controls around a run.
#include "DBGridEh.h"
#include "ErrorOf.h"
#include "MemDataSet.h"
#include "PrintTestSupport.h"
#include "dsDBGridPrinter.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace vornal {
namespace {

using namespace printtest;
using test::ErrorOf;

// A grid printer on a fake 600 x 600 device with a 96 x 96 screen. The log is shared so the test
// can keep it as well. The grid is declared after the data set, so it is destroyed first.
struct GridPrint {
    std::shared_ptr<FakePrinterLog> log = std::make_shared<FakePrinterLog>();
    TdsDBGridPrinter printer{std::make_unique<FakePrinterDevice>(
        std::vector<FakePrinter>{{"Office", QSize(600, 600), standardPapers(), QPoint(0, 0)}}, log, QSize(96, 96))};
    TMemDataSet data;
    std::unique_ptr<TDBGridEh> grid;

    // One string column per width (in screen pixels), titled C1, C2 ...; a
    // memo column last when asked for; cells "r<row>c<column>".
    GridPrint(const std::vector<int>& widths, int records, bool memo = false)
    {
        for (std::size_t c = 0; c < widths.size(); ++c)
            data.AddField(QStringLiteral("F%1").arg(c + 1), ftString, 20);
        if (memo)
            data.AddField(QStringLiteral("Memo"), ftMemo);
        data.Open();
        for (int r = 1; r <= records; ++r) {
            std::vector<Variant> values;
            for (std::size_t c = 1; c <= widths.size(); ++c)
                values.emplace_back(QStringLiteral("r%1c%2").arg(r).arg(c));
            if (memo)
                values.emplace_back(QStringLiteral("short"));
            data.AppendRecord(values);
        }
        grid = std::make_unique<TDBGridEh>();
        grid->SetDataSet(&data);
        for (std::size_t c = 0; c < grid->Columns().size(); ++c) {
            TColumnEh& column = grid->Columns()[c];
            column.TitleCaption = QStringLiteral("C%1").arg(c + 1);
            // The memo column, which has no entry in widths, gets 96 pixels.
            column.Width = c < widths.size() ? widths[c] : 96;
        }
        // Tells the grid that its columns' titles and widths were changed.
        grid->ColumnsChanged();
        // Margins of 200 units on every side; this is where the first left of 200 and a Y of 200
        // in the tests come from.
        TdsMargins& m = printer.PageSettings().Margins();
        m.SetLeft(200);
        m.SetRight(200);
        m.SetTop(200);
        m.SetBottom(200);
        printer.SetDBGrid(grid.get());
    }
};

// Printable widths: 1700 units in portrait, 2570 in landscape; 192 pixels
// are 508 units.
TEST(GridPrinterLayout, OrientationAndPagesAcrossFollowTheColumnWidths)
{
    struct Case {
        const char* name;
        std::vector<int> widths;
        int fontWidth;
        TPaperOrientation orientation;
        int pagesAcross;
        std::vector<int> pages;
        std::vector<int> lefts;
    };
    const Case cases[] = {
        {"fits portrait", {192, 192, 192}, 0, poPortrait, 1, {0, 0, 0}, {200, 708, 1216}},
        {"1.5 portrait widths fit landscape", {192, 192, 192, 192, 192}, 0, poLandscape, 1, {0, 0, 0, 0, 0},
         {200, 708, 1216, 1724, 2232}},
        {"fits neither: portrait two across", {192, 192, 192, 192, 192, 192}, 0, poPortrait, 2, {0, 0, 0, 1, 1, 1},
         {200, 708, 1216, 200, 708, 1216}},
        {"half the font width fits portrait", {192, 192, 192, 192, 192}, 50, poPortrait, 1, {0, 0, 0, 0, 0},
         {200, 454, 708, 962, 1216}},
        // Wider than a landscape page: a page across of its own, none empty.
        {"over-wide first column", {1200, 96}, 0, poPortrait, 2, {0, 1}, {200, 200}},
        {"over-wide middle column", {96, 1200, 96}, 0, poPortrait, 3, {0, 1, 2}, {200, 200, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridPrint p(c.widths, 1);
        p.printer.SetFontWidth(c.fontWidth);
        p.printer.PrepareLayout();
        EXPECT_EQ(p.printer.PageSettings().Orientation(), c.orientation);
        EXPECT_EQ(p.printer.PagesAcross(), c.pagesAcross);
        std::vector<int> pages, lefts;
        for (const auto& place : p.printer.ColumnLayout()) {
            pages.push_back(place.Page);
            lefts.push_back(place.Left);
        }
        EXPECT_EQ(pages, c.pages);
        EXPECT_EQ(lefts, c.lefts);
        // After layout, Y stands at the top margin.
        EXPECT_EQ(p.printer.Y(), 200);
    }
}

TEST(GridPrinterLayout, HiddenColumnsTakeNoPlace)
{
    GridPrint p({192, 192, 192, 192, 192}, 1);
    // Hiding the second column drops it from the layout; the remaining column indexes keep their
    // places in the grid.
    p.grid->Columns()[1].Visible = false;
    p.grid->ColumnsChanged();
    p.printer.PrepareLayout();
    // 2032 units: no longer 1.5 widths, but still more than portrait.
    EXPECT_EQ(p.printer.PageSettings().Orientation(), poLandscape);
    std::vector<int> columns;
    for (const auto& place : p.printer.ColumnLayout())
        columns.push_back(place.Column);
    EXPECT_EQ(columns, (std::vector<int>{0, 2, 3, 4}));
}

TEST(GridPrinterLayout, WithoutGridOrAfterItIsDestroyed)
{
    GridPrint p({96}, 1);
    // The printer must notice that its grid was destroyed: it reports null afterwards, and both
    // calls fail with the same message while leaving Printing false.
    p.grid.reset();
    EXPECT_EQ(p.printer.DBGrid(), nullptr);
    EXPECT_EQ(ErrorOf([&] { p.printer.PrepareLayout(); }), "DBGrid not assigned.");
    EXPECT_EQ(ErrorOf([&] { p.printer.Print(); }), "DBGrid not assigned.");
    EXPECT_FALSE(p.printer.Printing());
}

TEST(GridPrinter, ColumnTitlesOnEveryPageAcrossAndEveryPageRow)
{
    // Six columns of 508 units give two pages across. Every page row therefore yields an odd page
    // with columns 1-3 and an even page with columns 4-6.
    GridPrint p({192, 192, 192, 192, 192, 192}, 120);
    p.printer.Title = QStringLiteral("Orders");
    p.printer.Print();
    ASSERT_EQ(p.printer.PagesAcross(), 2);
    ASSERT_GE(p.printer.PageCount(), 4);
    ASSERT_EQ(p.printer.PageCount() % 2, 0);
    int recordsSeen = 0;
    for (int page = 1; page <= p.printer.PageCount(); ++page) {
        SCOPED_TRACE(page);
        const QStringList texts = textsOf(p.printer.Pages()[page - 1].Metafile());
        const int first = page % 2 == 1 ? 1 : 4; // columns of this page across
        for (int c = 1; c <= 6; ++c) {
            const bool here = c >= first && c < first + 3;
            EXPECT_EQ(texts.contains(QStringLiteral("C%1").arg(c)), here) << "title C" << c;
        }
        EXPECT_EQ(texts.contains(QStringLiteral("Orders")), page == 1);
        for (const QString& text : texts) {
            if (!text.startsWith(u'r'))
                continue;
            // "r17c5" yields "5", the column number after the 'c'.
            const int column = text.section(u'c', 1).toInt();
            EXPECT_TRUE(column >= first && column < first + 3) << text.toStdString();
            // A record counts once per page across, through the first column of that page, so
            // every record is seen twice.
            if (column == first)
                ++recordsSeen;
        }
    }
    EXPECT_EQ(recordsSeen, 2 * 120);
}

TEST(GridPrinter, AValueWiderThanItsColumnEndsInAnEllipsis)
{
    // 18 pixels are about 48 units, too narrow for "r1c1". The pattern matches a shortened text
    // ending in the ellipsis; the expected count of 2 is one per record.
    GridPrint p({18, 192}, 2);
    p.printer.Print();
    const QStringList texts = textsOf(p.printer.Pages()[0].Metafile());
    EXPECT_FALSE(texts.contains(QStringLiteral("r1c1")));
    EXPECT_TRUE(texts.contains(QStringLiteral("r1c2")));
    EXPECT_EQ(texts.filter(QRegularExpression(QStringLiteral("^r?\\d*…$"))).size(), 2) << texts.join(u'|').toStdString();
}

TEST(GridPrinter, RecordsTakeMemoRowsAndBreakBeforeTheBottomMargin)
{
    struct Case {
        bool memo;
        int maxMemoRows;
        int rows;
    };
    // Measured once, on the first case of one row per record, as the Y step between the first two
    // records, and then reused for the memo cases.
    int rowHeight = 0;
    for (const Case c : {Case{false, 3, 1}, Case{true, 3, 3}, Case{true, 5, 5}}) {
        SCOPED_TRACE(c.maxMemoRows);
        GridPrint p({192, 192}, 60, c.memo);
        p.printer.MaxMemoRows = c.maxMemoRows;
        struct Printed {
            int page;
            int y;
        };
        std::vector<Printed> printed;
        p.printer.OnPrintRecord = [&](TdsPrinter& sender) {
            printed.push_back({sender.CurrentPage(), p.printer.Y()});
        };
        p.printer.Print();
        ASSERT_EQ(printed.size(), 60u);
        if (rowHeight == 0)
            rowHeight = printed[1].y - printed[0].y;
        ASSERT_GT(rowHeight, 0);
        // The cases expect a record with a memo to take MaxMemoRows rows even though its memo is
        // "short".
        const int recordHeight = rowHeight * c.rows;
        const int bottom = p.printer.PageSettings().GetPageHeight() - 200;
        // Every record ends above the bottom margin; the next page starts
        // below its column titles; a page holds as many as fit.
        for (std::size_t i = 0; i < printed.size(); ++i) {
            EXPECT_LE(printed[i].y + recordHeight, bottom) << i;
            if (i > 0 && printed[i].page == printed[i - 1].page) {
                EXPECT_EQ(printed[i].y - printed[i - 1].y, recordHeight) << i;
            }
            if (i > 0 && printed[i].page != printed[i - 1].page) {
                // A new page starts two row heights below the top margin.
                EXPECT_EQ(printed[i].y, 200 + 2 * rowHeight) << i;
                // The break was not early: the record before it plus one more record would have
                // passed the bottom margin.
                EXPECT_GT(printed[i - 1].y + 2 * recordHeight, bottom) << "room left for record " << i;
            }
        }
        EXPECT_GT(printed.back().page, 1);
    }
}

TEST(GridPrinter, ControlsAreDisabledForTheRunAndEnabledAfterAFailure)
{
    GridPrint p({96}, 3);
    int seen = 0;
    // The handler throws on the second record, so the exception leaves Print mid-run.
    p.printer.OnPrintRecord = [&](TdsPrinter&) {
        EXPECT_TRUE(p.data.ControlsDisabled());
        if (++seen == 2)
            throw Exception(QStringLiteral("stopped"));
    };
    EXPECT_EQ(ErrorOf([&] { p.printer.Print(); }), "stopped");
    EXPECT_FALSE(p.data.ControlsDisabled());
    EXPECT_FALSE(p.printer.Printing());
    p.printer.OnPrintRecord = nullptr;
    // A complete second run after the failure leaves the controls enabled as well.
    p.printer.Print();
    EXPECT_FALSE(p.data.ControlsDisabled());
}

} // namespace
} // namespace vornal
