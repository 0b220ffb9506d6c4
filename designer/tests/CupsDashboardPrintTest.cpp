// The designer's prints sent to the CUPS-PDF queue of scripts/servers.sh at
// the resolution Qt prints at (1200 dpi) and read back with pdftotext -bbox:
// a sample dashboard on one page, and a grid of 5,000 rows over many pages.
#include "CupsTestSupport.h"
#include "DashboardCanvas.h"
#include "DashboardPanel.h"
#include "FramesFixture.h"
#include "FrmChart.h"
#include "FrmGrid.h"
#include "FrmText.h"
#include "PrintTestSupport.h"
#include "TestFolders.h"
#include "TestPaths.h"
#include "dsDBGridPrinter.h"
#include "dsPrinterUtils.h"

#include <QCoreApplication>
#include <QStyle>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace vornal {
namespace {

using printtest::PdfWord;

// A4 landscape less the 10 mm margins of the whole-dashboard print, in points.
constexpr double kPointsPerMm = 72 / 25.4;
const QRectF kPrintable(10 * kPointsPerMm, 10 * kPointsPerMm, 277 * kPointsPerMm, 190 * kPointsPerMm);

// Points of the page per pixel of the canvas: scaled alike both ways into
// the printable area.
double PageScale(const QWidget& canvas)
{
    return std::min(kPrintable.width() / canvas.width(), kPrintable.height() / canvas.height());
}

// Where a panel lands on the page, the canvas centred in the printable area.
QRectF PanelOnPage(const QWidget& canvas, const QRect& panel)
{
    const double scale = PageScale(canvas);
    const QPointF origin = kPrintable.center() - QPointF(canvas.width(), canvas.height()) * scale / 2;
    return QRectF(origin + QPointF(panel.topLeft()) * scale, QSizeF(panel.size()) * scale);
}

std::vector<PdfWord> WordsIn(const std::vector<PdfWord>& words, const QRectF& rect, int page = 1)
{
    std::vector<PdfWord> inside;
    for (const PdfWord& word : words)
        if (word.page == page && rect.contains(word.box.center()))
            inside.push_back(word);
    return inside;
}

double LowestWord(const std::vector<PdfWord>& words)
{
    double lowest = 1e9;
    for (const PdfWord& word : words)
        lowest = std::min(lowest, word.box.height());
    return lowest;
}

// Sends the recorded document to the queue; the words of its PDF.
std::vector<PdfWord> Printed(TdsPrinter& printer, const printtest::CupsQueue& queue)
{
    printer.Title = printtest::uniqueJobTitle(QStringLiteral("VornalDesignerPrint"));
    printer.SendToPrinter();
    const QString pdf = printtest::waitForPdf(queue.pdfFolder, printer.Title);
    return pdf.isEmpty() ? std::vector<PdfWord>{} : printtest::pdfWords(pdf);
}

// The boxes of the text lines, top down: a word whose middle lies in the
// line above joins it.
std::vector<QRectF> LinesOf(std::vector<PdfWord> words)
{
    std::sort(words.begin(), words.end(), [](const PdfWord& a, const PdfWord& b) { return a.box.top() < b.box.top(); });
    std::vector<QRectF> lines;
    for (const PdfWord& word : words) {
        const double middle = word.box.center().y();
        if (!lines.empty() && middle >= lines.back().top() && middle <= lines.back().bottom())
            lines.back() |= word.box;
        else
            lines.push_back(word.box);
    }
    return lines;
}

// The whole dashboard printed on the queue; the words of its landscape page.
std::vector<PdfWord> PrintedDashboard(desktop::TMainForm& form, const printtest::CupsQueue& queue)
{
    TdsPrinterEx printer;
    if (!printtest::selectPrinter(printer, queue.printer)) {
        ADD_FAILURE() << "the queue is not among the printers";
        return {};
    }
    form.PrintDashboard(printer);
    EXPECT_GE(printer.Resolution().height(), 600) << "the queue prints at a high resolution";
    // The queue turns the landscape page onto A4 portrait paper.
    std::vector<PdfWord> words;
    for (const PdfWord& word : Printed(printer, queue))
        words.push_back(printtest::turnedBack(word, 842));
    return words;
}

// Every word of the text panel's content below its caption band, on lines
// of their own inside the panel, readable.
void ExpectTextInPanel(const desktop::TTextFrame& text, const std::vector<PdfWord>& words, const QRectF& onPage,
                       const QRectF& content)
{
    QTextDocument document;
    document.setHtml(text.HTMLabel1->text());
    const QStringList expected = document.toPlainText().split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    ASSERT_FALSE(expected.isEmpty());
    const std::vector<PdfWord> inside = WordsIn(words, content);
    QStringList found;
    for (const PdfWord& word : inside)
        found << word.text;
    for (const QString& word : expected)
        EXPECT_TRUE(found.contains(word)) << word.toStdString() << " not in " << found.join(u' ').toStdString();
    const std::vector<QRectF> lines = LinesOf(inside);
    ASSERT_GE(lines.size(), 1u);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        EXPECT_LE(lines[i].bottom(), lines[i + 1].top() + 0.5) << "lines overlap";
    for (const QRectF& line : lines)
        EXPECT_TRUE(onPage.contains(line)) << "a line at " << line.top() << " leaves the panel";
    EXPECT_GE(LowestWord(inside), 6.0);
}

class CupsDashboardPrint : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(queue = printtest::queueOfEnvironment());
        if (queue.printer.isEmpty())
            GTEST_SKIP() << "no print queue: VORNAL_CUPS_PRINTER is not set";
    }

    printtest::CupsQueue queue;
};

TEST_F(CupsDashboardPrint, TheSampleDashboardPrintsReadableTextChartAndGrid)
{
    test::TestFolders folders;
    folders.WriteSettings(QStringLiteral(VORNAL_BINARY_DIR "/samples/Samples/"));
    test::TScriptedFileDialogs dialogs;
    desktop::TMainForm form(QStringList{QStringLiteral(VORNAL_BINARY_DIR "/samples/Samples/Products.vdash")}, &dialogs);
    form.resize(1100, 800);
    form.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(form.StartedWithFile());

    const std::vector<PdfWord> words = PrintedDashboard(form, queue);
    ASSERT_FALSE(words.empty());

    const QWidget& canvas = *form.Dashboard()->Canvas();
    const double captionBand = form.style()->pixelMetric(QStyle::PM_TitleBarHeight) * PageScale(canvas);
    int checked = 0;
    for (desktop::TDashboardPanel* panel : form.Dashboard()->DesktopPanels()) {
        SCOPED_TRACE(panel->Item()->Name().toStdString());
        const QRectF onPage = PanelOnPage(canvas, panel->geometry());
        // Below the caption band, whose words are the caption's.
        const QRectF content = onPage.adjusted(0, captionBand, 0, 0);
        const std::vector<PdfWord> inside = WordsIn(words, content);

        if (auto* text = dynamic_cast<desktop::TTextFrame*>(panel->Frame())) {
            ExpectTextInPanel(*text, words, onPage, content);
            ++checked;
        } else if (dynamic_cast<desktop::TChartFrame*>(panel->Frame())) {
            // Titles, labels and legends are text at a readable size.
            EXPECT_GE(inside.size(), 4u);
            EXPECT_GE(LowestWord(inside), 5.0);
            ++checked;
        } else if (dynamic_cast<desktop::TGridFrame*>(panel->Frame())) {
            EXPECT_GE(inside.size(), 6u);
            EXPECT_GE(LowestWord(inside), 5.0);
            ++checked;
        }
    }
    EXPECT_GE(checked, 4) << "text, grid and charts";
}

class CupsFramesPrint : public test::FramesFixture {
protected:
    void SetUp() override
    {
        FramesFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(queue = printtest::queueOfEnvironment());
        if (queue.printer.isEmpty())
            GTEST_SKIP() << "no print queue: VORNAL_CUPS_PRINTER is not set";
    }

    printtest::CupsQueue queue;
};

bool IsRowCode(const QString& text)
{
    static const QRegularExpression code(QStringLiteral("^R\\d+$"));
    return code.match(text).hasMatch();
}

TEST_F(CupsFramesPrint, FiveThousandRowsPrintReadableAndAsManyAPageAsAtLowResolution)
{
    Open({{test::QueryItem(QStringLiteral("TDashboardGrid"), QStringLiteral("Rows"),
                           QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                                          "SELECT 'R' || i AS code, 'Region ' || (i % 7) AS region, "
                                          "-1234567.89 + i AS amount FROM n")),
           400, 200}});
    auto* grid = FrameOf<desktop::TGridFrame>(0);
    ASSERT_NE(grid, nullptr);

    TdsDBGridPrinter printer;
    ASSERT_TRUE(printtest::selectPrinter(printer, queue.printer));
    grid->RecordPrint(printer);
    ASSERT_GE(printer.Resolution().height(), 600);
    ASSERT_GE(printer.PageCount(), 3);
    const std::vector<PdfWord> words = Printed(printer, queue);

    std::map<int, int> rowsOnPage;
    std::vector<PdfWord> cells;
    for (const PdfWord& word : words) {
        if (IsRowCode(word.text)) {
            ++rowsOnPage[word.page];
            cells.push_back(word);
        }
    }
    ASSERT_EQ(cells.size(), 5000u);
    EXPECT_GE(LowestWord(cells), 6.0);

    // The same print at 300 dpi, read from its recorded pages.
    TdsDBGridPrinter draft(std::make_unique<printtest::FakePrinterDevice>(
        std::vector<printtest::FakePrinter>{{"Draft", QSize(300, 300), printtest::standardPapers(), QPoint(0, 0)}},
        std::make_shared<printtest::FakePrinterLog>()));
    grid->RecordPrint(draft);
    ASSERT_GE(draft.PageCount(), 3);
    int draftRows = 0;
    for (const QString& text : printtest::textsOf(draft.Pages()[1].Metafile()))
        draftRows += IsRowCode(text);
    EXPECT_NEAR(rowsOnPage[2], draftRows, draftRows * 0.1);
}

TEST_F(CupsFramesPrint, ALongTextWrapsOnSeparateLinesInsideItsPanel)
{
    const QString html = QStringLiteral(
        "<p>The northern region sold more than any other region this year, and the southern region followed "
        "closely behind with steady growth in every quarter.</p><p><b>Next</b> year the eastern region opens two "
        "new shops.</p>");
    Open({{test::QueryItem(QStringLiteral("TDashboardText"), QStringLiteral("Note"), QStringLiteral("SELECT * FROM sales"),
                           {QStringLiteral("Text = ") + test::ComponentString(html)}),
           260, 220}});
    auto* text = FrameOf<desktop::TTextFrame>(0);
    ASSERT_NE(text, nullptr);
    const std::vector<PdfWord> words = PrintedDashboard(*form, queue);
    ASSERT_FALSE(words.empty());
    const QWidget& canvas = *form->Dashboard()->Canvas();
    const QRectF onPage = PanelOnPage(canvas, Panel(0)->geometry());
    const double captionBand = form->style()->pixelMetric(QStyle::PM_TitleBarHeight) * PageScale(canvas);
    ExpectTextInPanel(*text, words, onPage, onPage.adjusted(0, captionBand, 0, 0));
    EXPECT_GE(LinesOf(WordsIn(words, onPage.adjusted(0, captionBand, 0, 0))).size(), 4u) << "the text wraps";
}

} // namespace
} // namespace vornal

