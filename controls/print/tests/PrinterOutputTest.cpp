// Sending to the printer, headless: range texts, the plan of copies, collation
// and duplex, paper matching, unprintable margins, and jobs on a fake printer
// whose sheet sides are read back.
#include "PrintTestSupport.h"
#include "dsPrinter.h"

#include "ErrorOf.h"
#include "Exception.h"

#include <gtest/gtest.h>

namespace vornal {
namespace {

using namespace printtest;
using test::ErrorOf;

// One parse case: the range text and the expected ranges or error message.
struct RangeCase {
    const char* text;
    const char* ranges; // "first-last" pairs, or the error
};

// Writes each range as "First-Last" joined by commas, so a single page n reads "n-n".
QString describe(const std::vector<TPagesToPrint::TRange>& ranges)
{
    QStringList parts;
    for (const auto& r : ranges)
        parts << QStringLiteral("%1-%2").arg(r.First).arg(r.Last);
    return parts.join(',');
}

// Spaces are ignored, a reversed range such as 5-3 is kept as given and a trailing comma is
// dropped. An empty item between commas, a missing end, a non-number or a number too large for an
// int raises EConvertError with the offending text.
TEST(PagesToPrint, RangeTexts)
{
    const RangeCase cases[] = {
        {"1-3,5", "1-3,5-5"},
        {" 2 - 4 ", "2-4"},
        {"7", "7-7"},
        {"5-3", "5-3"},
        {"1,5,6,9-11", "1-1,5-5,6-6,9-11"},
        {"3,", "3-3"},
        {",,", "'' is not a valid integer value"},
        {"3-", "'' is not a valid integer value"},
        {"a", "'a' is not a valid integer value"},
        {"1-3,x", "'x' is not a valid integer value"},
        {"99999999999", "'99999999999' is not a valid integer value"},
    };
    for (const RangeCase& c : cases) {
        QString result;
        try {
            result = describe(TPagesToPrint(QString::fromUtf8(c.text)).Ranges());
        } catch (const EConvertError& e) {
            result = e.message();
        }
        EXPECT_EQ(result, c.ranges) << c.text;
    }
}

// Pages in order, "/" for each new sheet side; progress steps left out.
QString describe(const std::vector<TPrintStep>& plan)
{
    // Only Emit and Break steps add text; Sent steps are skipped.
    QString text;
    for (const TPrintStep& s : plan) {
        if (s.Action == TPrintAction::Emit)
            text += QString::number(s.Page);
        else if (s.Action == TPrintAction::Break)
            text += u'/';
    }
    return text;
}

// One plan case: input ranges, job options (copies, collate, duplex) and the expected sides.
struct PlanCase {
    const char* name;
    std::vector<TPagesToPrint::TRange> ranges;
    TPrintJobOptions options;
    const char* sides;
};

TEST(PrintPlan, CopiesCollationAndDuplex)
{
    // A double slash is a blank side. In duplex, when a copy ends on a front side, a blank back is
    // added so the next copy starts on a new sheet: three pages collated give "1/2/3//1/2/3",
    // while four pages need no blank. Without collation in duplex, pages go by sheet, so sheet 1-2
    // is repeated for each copy and then 3 with a blank back. A reversed range prints nothing and
    // adds no copies.
    const PlanCase cases[] = {
        {"one copy", {{1, 3}}, {1, false, false}, "1/2/3"},
        {"two copies collated", {{1, 3}}, {2, true, false}, "1/2/3/1/2/3"},
        {"two copies not collated", {{1, 3}}, {2, false, false}, "1/1/2/2/3/3"},
        {"collated duplex", {{1, 3}}, {2, true, true}, "1/2/3//1/2/3"},
        {"collated duplex, even count", {{1, 4}}, {2, true, true}, "1/2/3/4/1/2/3/4"},
        {"duplex with one copy", {{1, 3}}, {1, true, true}, "1/2/3"},
        {"not collated duplex", {{1, 3}}, {2, false, true}, "1/2/1/2/3//3"},
        {"not collated duplex from an even page", {{2, 3}}, {2, false, true}, "2/3/2/3"},
        {"ranges", {{1, 2}, {5, 5}}, {1, false, false}, "1/2/5"},
        {"empty range", {{5, 3}}, {3, true, false}, ""},
        {"empty range last", {{1, 1}, {5, 3}}, {2, true, false}, "1/1"},
    };
    for (const PlanCase& c : cases)
        EXPECT_EQ(describe(PlanPrintJob(c.ranges, c.options)), c.sides) << c.name;

    // Progress follows each page (or sheet, not collated duplex).
    std::vector<int> sent;
    for (const TPrintStep& s : PlanPrintJob({{1, 3}}, {2, false, true}))
        if (s.Action == TPrintAction::Sent)
            sent.push_back(s.Page);
    EXPECT_EQ(sent, (std::vector<int>{1, 1, 3, 3}));
}

// The texts on each printed sheet side, "-" for a blank one.
QString printedSides(const FakePrinterLog& log)
{
    // A side with no text is written as "-", and sides are joined with " | ".
    QStringList sides;
    for (const QByteArray& side : log.sides) {
        const QStringList texts = textsOf(side);
        sides << (texts.isEmpty() ? QStringLiteral("-") : texts.join(' '));
    }
    return sides.join(" | ");
}

TEST(SendToPrinter, RangesCopiesAndTheJob)
{
    Engine e = withPrinters();
    TdsPrinter& p = *e.printer;
    recordPages(p, 3);
    p.Title = QStringLiteral("Monthly sales");
    p.SetCopies(2);
    p.Collate = true;
    std::vector<int> sent;
    p.OnPageSentToPrinter = [&](TdsPrinter&, int page) { sent.push_back(page); };
    // SendToPrinter turns PrintBackground off again, as checked after the job.
    p.PrintBackground = true;
    p.SendToPrinter();
    EXPECT_EQ(printedSides(*e.log), "Page 1 | Page 2 | Page 3 | Page 1 | Page 2 | Page 3");
    EXPECT_EQ(sent, (std::vector<int>{1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(e.log->title, "Monthly sales");
    EXPECT_TRUE(e.log->ended);
    EXPECT_FALSE(p.PrintBackground);

    p.SetCopies(1);
    // Ranges print in the order typed, not sorted.
    p.PagesToPrint = QStringLiteral("3, 1-2");
    p.SendToPrinter();
    EXPECT_EQ(printedSides(*e.log), "Page 3 | Page 1 | Page 2");

    // Makes page 2 current, which the range "C" then prints.
    p.PreparePage(nullptr, 2);
    p.PagesToPrint = QStringLiteral("C");
    p.SendToPrinter();
    EXPECT_EQ(printedSides(*e.log), "Page 2");

    // An empty range prints all pages. With three pages, two collated copies and duplex, a blank
    // side comes after the first copy, and the device setup receives duplex.
    p.Duplex = true;
    p.SetCopies(2);
    p.PagesToPrint.clear();
    p.SendToPrinter();
    EXPECT_EQ(printedSides(*e.log), "Page 1 | Page 2 | Page 3 | - | Page 1 | Page 2 | Page 3");
    EXPECT_TRUE(e.log->setups.back().Duplex);
}

// Every case fails before the device logs "begin": parse errors and also pages outside 1..3 (4 in
// "2-4" and 0 in "1,0").
TEST(SendToPrinter, BadRangesFailBeforeTheJobBegins)
{
    Engine e = withPrinters();
    TdsPrinter& p = *e.printer;
    recordPages(p, 3);
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {",,", "'' is not a valid integer value"},
        {"3-", "'' is not a valid integer value"},
        {"a", "'a' is not a valid integer value"},
        {"1-3,x", "'x' is not a valid integer value"},
        {"2-4", "TdsPrinter.PreparePage (Page index out of bounds)."},
        {"1,0", "TdsPrinter.PreparePage (Page index out of bounds)."},
    };
    for (const auto& c : cases) {
        e.log->calls.clear();
        p.PagesToPrint = QString::fromUtf8(c.text);
        EXPECT_EQ(ErrorOf([&] { p.SendToPrinter(); }), c.error) << c.text;
        EXPECT_FALSE(e.log->calls.contains("begin")) << c.text;
    }
    // A range that prints nothing starts no job.
    e.log->calls.clear();
    // A reversed range yields an empty plan, so the device is not called at all.
    p.PagesToPrint = QStringLiteral("5-3");
    p.SendToPrinter();
    EXPECT_TRUE(e.log->calls.isEmpty());
}

TEST(SendToPrinter, FailureAfterBeginAbortsAndReentryIsRefused)
{
    Engine e = withPrinters();
    TdsPrinter& p = *e.printer;
    recordPages(p, 3);
    QString reentry;
    // Calling SendToPrinter again from inside the page callback is refused. The exception thrown
    // on page 2 ends the send, the job is aborted instead of ended, and only one begin is logged.
    p.OnPageSentToPrinter = [&](TdsPrinter& s, int page) {
        reentry = ErrorOf([&] { s.SendToPrinter(); });
        if (page == 2)
            throw Exception(QStringLiteral("stopped"));
    };
    EXPECT_EQ(ErrorOf([&] { p.SendToPrinter(); }), "stopped");
    EXPECT_EQ(reentry, "The document is already being sent to the printer.");
    EXPECT_TRUE(e.log->aborted);
    EXPECT_FALSE(e.log->ended);
    EXPECT_EQ(e.log->calls.filter("begin").size(), 1);

    // Once over, printing works again.
    p.OnPageSentToPrinter = nullptr;
    // After the failed job, sending works again.
    p.SendToPrinter();
    EXPECT_TRUE(e.log->ended);

    // A page that cannot be played ends the job unfinished.
    p.Pages()[2].SetMetafile(p.Pages()[2].Metafile().left(60));
    EXPECT_EQ(ErrorOf([&] { p.SendToPrinter(); }), "Invalid metafile record");
    EXPECT_TRUE(e.log->aborted);
    EXPECT_FALSE(e.log->ended);
}

// A side replayed at a tenth of its size.
QImage replayedSide(const QByteArray& side, QSize paper)
{
    // The side is played at a scale of 0.1 onto a white image a tenth of the paper size, so one
    // image pixel covers 10 device pixels.
    QImage image(paper / 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    TEMFParser player(painter);
    player.ScaleX = player.ScaleY = 0.1;
    player.LoadFromData(side);
    player.Play();
    return image;
}

// The first black pixel of a side replayed at a tenth of its size.
QPoint firstMark(const QByteArray& side, QSize paper)
{
    const QImage image = replayedSide(side, paper);
    // Scans rows top to bottom and skips a 2 pixel border. It returns the topmost, then leftmost,
    // dark pixel in device pixels, or (-1, -1) when there is none.
    for (int y = 2; y < image.height() - 2; ++y)
        for (int x = 2; x < image.width() - 2; ++x)
            if (qGray(image.pixel(x, y)) < 80)
                return QPoint(x * 10, y * 10);
    return QPoint(-1, -1);
}

void expectNear(QPoint found, QPoint expected)
{
    // A tolerance of 20 device pixels covers the loss of precision from replaying at a tenth of
    // the size.
    EXPECT_LE((found - expected).manhattanLength(), 20) << found.x() << "," << found.y();
}

TEST(SendToPrinter, PagesLandAtTheirPlaceOnAnyPrinterAndTurnOnAPortraitJob)
{
    Engine e = withPrinters();
    TdsPrinter& p = *e.printer;
    p.SetPen(QPen(Qt::NoPen));
    p.BeginDoc();
    // A 1-inch black square one inch from the left and two from the top.
    p.GetCanvas().fillRect(QRect(600, 1200, 600, 600), Qt::black);
    p.PageSettings().SetOrientation(poLandscape);
    p.NewPage();
    p.GetCanvas().fillRect(QRect(600, 1200, 600, 600), Qt::black);
    p.EndDoc();
    p.PageSettings().SetOrientation(poPortrait);

    p.SendToPrinter();
    ASSERT_EQ(e.log->sides.size(), 2u);
    EXPECT_EQ(e.log->orientation, poPortrait);
    // A4 at 600 dpi in device pixels.
    const QSize a4(4960, 7015);
    expectNear(firstMark(e.log->sides[0], a4), QPoint(600, 1200));
    // (x, y) of the landscape page (4961 pixels high) lands at (H - y, x) on
    // the portrait paper: the square's lower left corner is its first pixel now.
    expectNear(firstMark(e.log->sides[1], a4), QPoint(4961 - 1800, 600));

    // Another printer at half the resolution: the same place on the paper.
    p.SetPrinterIndex(1);
    // At 300 dpi every position halves, so the square begins at (300, 600) on a paper of half the
    // pixel size.
    EXPECT_EQ(p.Resolution(), QSize(300, 300));
    p.PagesToPrint = QStringLiteral("1");
    p.SendToPrinter();
    ASSERT_EQ(e.log->sides.size(), 1u);
    expectNear(firstMark(e.log->sides[0], a4 / 2), QPoint(300, 600));
}

// The box of the black pixels of a side replayed at a tenth of its size.
QRect markBounds(const QByteArray& side, QSize paper)
{
    const QImage image = replayedSide(side, paper);
    // Each dark pixel adds its 10 x 10 cell in device pixels, so the box covers whole cells.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 80)
                bounds |= QRect(x * 10, y * 10, 10, 10);
    return bounds;
}

TEST(SendToPrinter, APageRecordedForOtherPaperIsScaledWholeOntoThePaperSetUp)
{
    Engine e = withPrinters();
    TdsPrinter& p = *e.printer;
    p.SetPen(QPen(Qt::NoPen));
    // An A4 page (4960 x 7015 pixels) black but for a border of one inch.
    p.BeginDoc();
    p.GetCanvas().fillRect(QRect(600, 600, 4960 - 1200, 7015 - 1200), Qt::black);
    p.PageSettings().SetOrientation(poLandscape);
    p.NewPage();
    p.GetCanvas().fillRect(QRect(600, 600, 7015 - 1200, 4960 - 1200), Qt::black);
    p.EndDoc();
    p.PageSettings().SetOrientation(poPortrait);

    // Letter (5100 x 6600 pixels) chosen afterwards: the page shrinks by
    // 6600 / 7015 and is centred across; the landscape page is turned first.
    p.MatchPaperSize(1);
    p.SendToPrinter();
    ASSERT_EQ(e.log->sides.size(), 2u);
    // fit is about 0.9408. The scaled page is about 4667 wide, so across = (5100 - 4667) / 2 =
    // 216. The black box then starts near (780, 564) and measures about 3537 x 5470, with a
    // tolerance of 30 pixels.
    const double fit = 6600.0 / 7015;
    const int across = int((5100 - 4960 * fit) / 2);
    const QRect expected(across + int(600 * fit), int(600 * fit), int(3760 * fit), int(5815 * fit));
    // The landscape page is turned before scaling, so both sides are expected to show the same
    // box.
    for (int side : {0, 1}) {
        const QRect found = markBounds(e.log->sides[std::size_t(side)], QSize(5100, 6600));
        SCOPED_TRACE(side);
        EXPECT_LE((found.topLeft() - expected.topLeft()).manhattanLength(), 30) << found.x() << "," << found.y();
        EXPECT_LE((found.bottomRight() - expected.bottomRight()).manhattanLength(), 30)
            << found.right() << "," << found.bottom();
    }
}

TEST(PrinterPapers, ThePrinterOwnPaperIsWhereThePageStartsAndPapersAreNamed)
{
    auto log = std::make_shared<FakePrinterLog>();
    // The last value of each printer is its default paper code: 1 gives Letter, 8 gives A3, and
    // 999 matches no listed paper.
    TdsPrinter p(std::make_unique<FakePrinterDevice>(
        std::vector<FakePrinter>{{"Letter office", QSize(600, 600), standardPapers(), QPoint(), 1},
                                 {"A3 plotter", QSize(600, 600), standardPapers(), QPoint(), 8},
                                 {"Unknown paper", QSize(600, 600), standardPapers(), QPoint(), 999}},
        log));
    TdsPageSettings& s = p.PageSettings();
    EXPECT_EQ(s.PageSize(), psLetter);
    EXPECT_EQ(p.PaperText(), "Letter (215x279)");
    p.SetPrinterIndex(1);
    EXPECT_EQ(s.PageSize(), psA3);
    p.SetPrinterIndex(2);
    EXPECT_EQ(s.PageSize(), psA3) << "a paper the printer does not list leaves the page as it was";

    // Names in either orientation, also of sizes the driver does not list.
    const struct {
        TPaperSize size;
        TPaperOrientation orientation;
        const char* text;
    } names[] = {{psA4, poPortrait, "A4 (210x297)"},
                 {psA4, poLandscape, "A4 (210x297)"},
                 {psA5, poLandscape, "A5 (148x210)"},
                 {psFanfold210x12in, poPortrait, "Custom size (210x304)"}};
    for (const auto& n : names) {
        s.SetPageSize(n.size);
        s.SetOrientation(n.orientation);
        EXPECT_EQ(p.PaperText(), n.text);
    }
}

TEST(PrinterPapers, MatchingBothWays)
{
    Engine e = withPrinters();
    TdsPrinter& p = *e.printer;
    TdsPageSettings& s = p.PageSettings();

    const struct {
        int code;
        TPaperSize size;
        QSize units;
    } matches[] = {
        {9, psA4, {2100, 2970}},
        {78, psA4, {2100, 2970}},
        {1, psLetter, {2159, 2794}},
        {77, psCustom, {2100, 2990}},
    };
    for (const auto& m : matches) {
        s.SetPageSize(psA3);
        p.MatchPaperSize(m.code);
        EXPECT_EQ(s.PageSize(), m.size) << m.code;
        EXPECT_EQ(QSize(s.PageWidth(), s.PageHeight()), m.units) << m.code;
    }
    EXPECT_EQ(ErrorOf([&] { p.MatchPaperSize(70000); }), "GetPaperMetrics: Unsupported paper size (70000)");
    // -1 is reported as an unsigned 32-bit value.
    EXPECT_EQ(ErrorOf([&] { p.MatchPaperSize(-1); }), "GetPaperMetrics: Unsupported paper size (4294967295)");

    s.SetPageSize(psLetter);
    EXPECT_EQ(p.FindDriverPaper().Code, 1);
    // The fanfold size is not in the driver's list, so FindDriverPaper gives the custom code 256
    // with the page's own size.
    s.SetPageSize(psFanfold210x12in);
    const TDriverPaper custom = p.FindDriverPaper();
    EXPECT_EQ(custom.Code, 256);
    EXPECT_EQ(custom.Name, "Custom size");
    EXPECT_EQ(QSize(custom.Width, custom.Height), QSize(2100, 3048));
    p.Duplex = true;
    // ApplyDeviceMode passes the paper code, the custom size and duplex to the device setup.
    p.ApplyDeviceMode();
    EXPECT_EQ(e.log->setups.back().PaperCode, 256);
    EXPECT_EQ(e.log->setups.back().CustomSize, QSize(2100, 3048));
    EXPECT_TRUE(e.log->setups.back().Duplex);

    // The properties dialog's choice comes back as page settings.
    e.log->dialogChoice = TPrinterChoice{8, QSize(2970, 4200), false};
    p.ShowDocumentProperties();
    EXPECT_EQ(s.PageSize(), psA3);
    EXPECT_FALSE(p.Duplex);
    e.log->dialogChoice = TPrinterChoice{256, QSize(1000, 1500), true};
    p.ShowDocumentProperties();
    EXPECT_EQ(s.PageSize(), psCustom);
    EXPECT_EQ(QSize(s.PageWidth(), s.PageHeight()), QSize(1000, 1500));
    EXPECT_TRUE(p.Duplex);
    e.log->dialogChoice.reset();
    p.ShowDocumentProperties();
    EXPECT_EQ(s.PageSize(), psCustom);

    // Unprintable margins of A4 on the 600 dpi printer with 50 x 40 pixel offsets.
    s.SetPageSize(psA4);
    p.ApplyDeviceMode();
    // The device offsets are used on both opposite sides; 600 dpi pixels are converted to tenths
    // of a millimetre and rounded.
    EXPECT_EQ(p.GetPrinterMargins(), QMargins(21, 17, 21, 17)); // 50 px = 21.2, 40 px = 16.9
}

TEST(PrinterSelection, WithAndWithoutPrinters)
{
    Engine e = withPrinters();
    TdsPrinter& p = *e.printer;
    EXPECT_EQ(p.Printers(), QStringList({"Office", "Draft"}));
    EXPECT_EQ(p.PrinterName(), "Office");
    p.SetPrinterIndex(1);
    EXPECT_EQ(p.PrinterName(), "Draft");
    // Index 2 is beyond the two printers and is rejected, while -1 falls back to the first
    // printer.
    EXPECT_EQ(ErrorOf([&] { p.SetPrinterIndex(2); }), "Printer selected is not valid");
    p.SetPrinterIndex(-1);
    EXPECT_EQ(p.PrinterName(), "Office");

    auto log = std::make_shared<FakePrinterLog>();
    // With no printers, the calls below fall back to defaults instead of failing, except
    // SendToPrinter. Pages are recorded at 96 dpi, so A4 is 794 x 1123, and the device log stays
    // empty.
    TdsPrinter none(std::make_unique<FakePrinterDevice>(std::vector<FakePrinter>{}, log, QSize(96, 96)));
    EXPECT_EQ(none.PrinterName(), "No printers installed");
    EXPECT_TRUE(none.Printers().isEmpty());
    none.SetPrinterIndex(0);
    EXPECT_EQ(none.GetPrinterMargins(), QMargins());
    EXPECT_EQ(none.GetPaperMetrics(9), QSize(2100, 2970));
    EXPECT_EQ(none.FindDriverPaper().Code, 256);
    none.ShowDocumentProperties();
    recordPages(none, 1);
    EXPECT_EQ(none.Pages()[0].SizePixels, QSize(794, 1123));
    EXPECT_EQ(ErrorOf([&] { none.SendToPrinter(); }), "No printers installed");
    EXPECT_TRUE(log->calls.isEmpty());
}

} // namespace
} // namespace vornal
