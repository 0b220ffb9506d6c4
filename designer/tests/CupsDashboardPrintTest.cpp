// The designer's prints sent to the CUPS-PDF queue of scripts/servers.sh at
// the resolution Qt prints at (1200 dpi) and read back with pdftotext -bbox:
// a sample dashboard on one page, and a grid of 5,000 rows over many pages.
#include "CupsTestSupport.h"
#include "DashboardCanvas.h"
#include "DashboardPanel.h"
#include "FakeConnection.h"
#include "FramesFixture.h"
#include "FrmChart.h"
#include "FrmCube.h"
#include "FrmFilter.h"
#include "FrmGrid.h"
#include "FrmText.h"
#include "PrintTestSupport.h"
#include "ScopedEnv.h"
#include "TestFolders.h"
#include "TestPaths.h"
#include "dsDBGridPrinter.h"
#include "dsPrinterUtils.h"
#include "ChartPainter.h"
#include "PaintedTexts.h"
#include "FMain.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QStyle>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

namespace vornal {
namespace {

using printtest::PdfWord;

// A4 landscape less the 10 mm margins of the whole-dashboard print, in points.
constexpr double kPointsPerMm = 72 / 25.4;
// The printable rectangle is 277 by 190 mm at a 10 mm offset: A4 landscape (297 by 210 mm) less a
// 10 mm margin on each side. In points that is about 785.2 by 538.6 at (28.3, 28.3).
const QRectF kPrintable(10 * kPointsPerMm, 10 * kPointsPerMm, 277 * kPointsPerMm, 190 * kPointsPerMm);

// Points of the page per pixel of the canvas: scaled alike both ways into
// the printable area.
double PageScale(const QWidget& canvas)
{
    // Taking the smaller ratio makes the canvas fit both ways. For example, a 1000 by 600 pixel
    // canvas gives min(0.785, 0.898) = 0.785 points per pixel, so the width fills the area and the
    // height leaves a gap.
    return std::min(kPrintable.width() / canvas.width(), kPrintable.height() / canvas.height());
}

// Where a panel lands on the page, the canvas centred in the printable area.
QRectF PanelOnPage(const QWidget& canvas, const QRect& panel)
{
    const double scale = PageScale(canvas);
    // The canvas is centred: its top-left corner is the printable centre less half the scaled
    // canvas. With the 1000 by 600 canvas above, that is (420.9, 297.6) less (392.6, 235.5),
    // giving (28.3, 62.1). Panel coordinates are then scaled from that origin.
    const QPointF origin = kPrintable.center() - QPointF(canvas.width(), canvas.height()) * scale / 2;
    return QRectF(origin + QPointF(panel.topLeft()) * scale, QSizeF(panel.size()) * scale);
}

// A word belongs to the rectangle when its box centre does, so a word straddling an edge counts
// only on the side holding its centre. Only words of the given page are kept; page 1 is the
// default.
std::vector<PdfWord> WordsIn(const std::vector<PdfWord>& words, const QRectF& rect, int page = 1)
{
    std::vector<PdfWord> inside;
    for (const PdfWord& word : words)
        if (word.page == page && rect.contains(word.box.center()))
            inside.push_back(word);
    return inside;
}

// Returns the smallest box height, the test's measure of printed text size. Only words holding at
// least one printable character are counted. When no word qualifies the result stays 1e9, so any
// lower bound passes on an empty set.
double LowestWord(const std::vector<PdfWord>& words)
{
    double lowest = 1e9;
    for (const PdfWord& word : words)
        if (std::any_of(word.text.begin(), word.text.end(), [](QChar c) { return c.isPrint(); })) // a glyph without text
            lowest = std::min(lowest, word.box.height());
    return lowest;
}

// Sends the recorded document to the queue; the words of its PDF.
std::vector<PdfWord> Printed(TdsPrinter& printer, const printtest::CupsQueue& queue)
{
    // The unique title is also the name `waitForPdf` looks for in the queue's PDF folder, so it is
    // set before the job is sent.
    printer.Title = printtest::uniqueJobTitle(QStringLiteral("VornalDesignerPrint"));
    printer.SendToPrinter();
    const QString pdf = printtest::waitForPdf(queue.pdfFolder, printer.Title);
    // An empty path, when no PDF appears, yields no words. Each caller then fails on its `empty()`
    // assertion.
    return pdf.isEmpty() ? std::vector<PdfWord>{} : printtest::pdfWords(pdf);
}

// The boxes of the text lines, top down: a word whose middle lies in the
// line above joins it.
std::vector<QRectF> LinesOf(std::vector<PdfWord> words)
{
    // The words are taken by value, so this sort leaves the caller's vector in order. Sorting by
    // top edge lets each word be compared with the last line only.
    std::sort(words.begin(), words.end(), [](const PdfWord& a, const PdfWord& b) { return a.box.top() < b.box.top(); });
    std::vector<QRectF> lines;
    for (const PdfWord& word : words) {
        const double middle = word.box.center().y();
        // The line's box grows with every word that joins it. For example, a line from 100 to 108
        // takes a word from 101 to 109 (middle 105) and becomes 100 to 109. A word from 110 to 118
        // (middle 114) starts a new line.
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
    // `ADD_FAILURE` is not fatal, so the caller goes on with the empty result and stops at its own
    // check for words.
    TdsPrinterEx printer;
    if (!printtest::selectPrinter(printer, queue.printer)) {
        ADD_FAILURE() << "the queue is not among the printers";
        return {};
    }
    // The dashboard is only recorded here. It reaches the queue in `Printed`, after the resolution
    // check.
    form.PrintDashboard(printer);
    EXPECT_GE(printer.Resolution().height(), 600) << "the queue prints at a high resolution";
    // The queue turns the landscape page onto A4 portrait paper.
    std::vector<PdfWord> words;
    // Rotating every word back by the A4 portrait height (842 points) puts it in landscape page
    // coordinates, where `kPrintable` and `PanelOnPage` apply.
    for (const PdfWord& word : Printed(printer, queue))
        words.push_back(printtest::turnedBack(word, 842));
    return words;
}

// Every word of the text panel's content below its caption band, on lines
// of their own inside the panel, readable.
void ExpectTextInPanel(const desktop::TTextFrame& text, const std::vector<PdfWord>& words, const QRectF& onPage,
                       const QRectF& content)
{
    // The expected words come from the label's HTML as plain text split on whitespace. Markup such
    // as bold or paragraphs therefore adds no words of its own.
    QTextDocument document;
    document.setHtml(text.HTMLabel1->text());
    const QStringList expected = document.toPlainText().split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    ASSERT_FALSE(expected.isEmpty());
    // Words are searched only below the caption band, so caption words cannot satisfy the content
    // check.
    const std::vector<PdfWord> inside = WordsIn(words, content);
    QStringList found;
    for (const PdfWord& word : inside)
        found << word.text;
    for (const QString& word : expected)
        EXPECT_TRUE(found.contains(word)) << word.toStdString() << " not in " << found.join(u' ').toStdString();
    const std::vector<QRectF> lines = LinesOf(inside);
    ASSERT_GE(lines.size(), 1u);
    // Successive lines may touch or overlap by up to 0.5 point before they count as overlapping.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        EXPECT_LE(lines[i].bottom(), lines[i + 1].top() + 0.5) << "lines overlap";
    // Lines are checked against the whole panel rectangle, caption band included, so a line may
    // not run out of the panel at any side.
    for (const QRectF& line : lines)
        EXPECT_TRUE(onPage.contains(line)) << "a line at " << line.top() << " leaves the panel";
    EXPECT_GE(LowestWord(inside), 6.0);
}

// Each test gets a fresh main form built by `Open` on a settings folder of its own, and it prints
// to the queue that `SetUp` reads from the environment.
class CupsDashboardPrint : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Wrapping the call in `ASSERT_NO_FATAL_FAILURE` makes a fatal failure inside
        // `queueOfEnvironment` end `SetUp` here. The test body then does not run.
        ASSERT_NO_FATAL_FAILURE(queue = printtest::queueOfEnvironment());
        if (queue.printer.isEmpty())
            GTEST_SKIP() << "no print queue: VORNAL_CUPS_PRINTER is not set";
    }

    // The designer window on a dashboard file, shown at that size, with the
    // samples as the server folder.
    desktop::TMainForm& Open(const QString& file, QSize size)
    {
        // The settings are written before the form is built, so the form starts with the samples
        // folder as its server folder.
        folders_.WriteSettings(QStringLiteral(VORNAL_BINARY_DIR "/samples/Samples/"));
        // The form keeps a pointer to `dialogs_`. Because `form_` is declared last, it is
        // destroyed first, before the dialogs, the temporary folder and the settings folders it
        // may use.
        form_ = std::make_unique<desktop::TMainForm>(QStringList{file}, &dialogs_);
        form_->resize(size);
        form_->show();
        // Processing events lets the show and resize take effect, so the canvas and panel
        // geometries the tests read reflect the window size.
        QCoreApplication::processEvents();
        return *form_;
    }

    // A dashboard file of that text in a folder of the test's own.
    QString Written(const QString& name, const QByteArray& text)
    {
        // The file lies in `files_`, a temporary directory removed with the fixture, so each
        // test's dashboard file leaves nothing behind.
        const QString file = files_.filePath(name);
        QFile out(file);
        // A failed write is only recorded as a failure. The path is still returned, so `Open` may
        // then fail on `StartedWithFile`.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(text) == text.size());
        return file;
    }

    printtest::CupsQueue queue;

private:
    test::TestFolders folders_;
    test::TScriptedFileDialogs dialogs_;
    QTemporaryDir files_;
    std::unique_ptr<desktop::TMainForm> form_;
};

TEST_F(CupsDashboardPrint, TheSampleDashboardPrintsReadableTextChartAndGrid)
{
    // At 1100 by 800 the sample's panels keep the geometry their file gives the canvas.
    desktop::TMainForm& form = Open(QStringLiteral(VORNAL_BINARY_DIR "/samples/Samples/Products.vdash"), QSize(1100, 800));
    ASSERT_TRUE(form.StartedWithFile());

    const std::vector<PdfWord> words = PrintedDashboard(form, queue);
    ASSERT_FALSE(words.empty());

    const QWidget& canvas = *form.Dashboard()->Canvas();
    // The caption band is the style's title bar height in pixels converted to points with the same
    // page scale as the panels.
    const double captionBand = form.style()->pixelMetric(QStyle::PM_TitleBarHeight) * PageScale(canvas);
    int checked = 0;
    // Only text, chart and grid frames are checked and counted. Any other frame in the sample is
    // passed over.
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
    // At least four panels of these kinds must have been checked, so an empty or wrongly typed
    // dashboard cannot pass.
    EXPECT_GE(checked, 4) << "text, grid and charts";
}

// The regions sample's descriptions take two lines on the screen: each
// prints whole, its words in its panel and none cut with an ellipsis.
TEST_F(CupsDashboardPrint, TheRegionsDescriptionsPrintWholeOnTheirLines)
{
    // The Regions sample has descriptions long enough to wrap at this window size.
    desktop::TMainForm& form = Open(QStringLiteral(VORNAL_BINARY_DIR "/samples/Samples/Regions.vdash"), QSize(1100, 800));
    ASSERT_TRUE(form.StartedWithFile());

    const std::vector<PdfWord> words = PrintedDashboard(form, queue);
    ASSERT_FALSE(words.empty());
    const QWidget& canvas = *form.Dashboard()->Canvas();
    int wrapped = 0;
    for (desktop::TDashboardPanel* panel : form.Dashboard()->DesktopPanels()) {
        // Frames without a description label, and panels whose description is hidden, take no
        // part.
        const QLabel* description = panel->Frame() ? panel->Frame()->lblDescription : nullptr;
        if (!description || description->isHidden())
            continue;
        SCOPED_TRACE(description->text().toStdString());
        // A label taller than one and a half line heights holds at least two lines. For example,
        // with 14-pixel lines a 30-pixel label counts, since 30 > 21.
        wrapped += description->height() > 1.5 * description->fontMetrics().height();
        const QRectF onPage = PanelOnPage(canvas, panel->geometry());
        // `k` converts panel pixels to page points. Since `onPage` is the panel scaled by the page
        // scale, it equals `PageScale(canvas)`.
        const double k = onPage.width() / panel->width();
        // The description's band is its offset within the panel scaled by `k` and placed at the
        // panel's top-left corner on the page.
        const QRectF band(onPage.topLeft() + QPointF(description->mapTo(panel, QPoint())) * k,
                          QSizeF(description->size()) * k);
        // The PDF keeps no text for the "fi" and "fl" ligatures.
        const auto readable = [](QString word) { return word.remove(QRegularExpression("f[il]")); };
        QStringList found;
        for (const PdfWord& word : WordsIn(words, band)) {
            found << readable(word.text);
            // A word ending in an ellipsis would mean the description was cut rather than wrapped.
            EXPECT_FALSE(word.text.endsWith(u'…')) << word.text.toStdString();
        }
        for (const QString& word : description->text().split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
            EXPECT_TRUE(found.contains(readable(word))) << word.toStdString() << " not in " << found.join(u' ').toStdString();
    }
    // Without a wrapped description the test would not exercise two-line descriptions at all.
    EXPECT_GE(wrapped, 1) << "a description takes two lines on the screen";
}

// The panels of a sample dashboard file, each its text from "object
// DashboardN" to the next.
QStringList PanelBlocks(const QString& dashboard)
{
    // A block starts at each two-space-indented `TDashboardPanel` object line ending in CRLF. The
    // last block runs to the final "end" line that closes the file's top object.
    QStringList blocks;
    static const QRegularExpression start(QStringLiteral("^  object Dashboard\\d+: TDashboardPanel\\r\\n"),
                                          QRegularExpression::MultilineOption);
    QList<qsizetype> starts;
    // `MultilineOption` lets `^` match at every line start, so every panel header is found
    // wherever it lies.
    for (auto it = start.globalMatch(dashboard); it.hasNext();)
        starts << it.next().capturedStart();
    // With no panel header, `starts` holds only this end position and no block is produced.
    starts << dashboard.lastIndexOf(QStringLiteral("end\r\n"));
    for (int i = 0; i + 1 < starts.size(); ++i)
        blocks << dashboard.mid(starts[i], starts[i + 1] - starts[i]);
    return blocks;
}

// Eleven panels of 390 pixels, four to a row: the products and regions
// samples together, the regions' note left out, with the variables of both;
// Step pixels from one panel's left (top) to the next's.
QByteArray ElevenPanelDashboard(int step = 398)
{
    // The samples are read as Latin-1 and written back with `toLatin1`, so every byte survives. A
    // missing file reads as an empty string.
    const auto read = [](const char* name) {
        QFile file(QStringLiteral(VORNAL_BINARY_DIR "/samples/Samples/") + QLatin1String(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    };
    const QString products = read("Products.vdash"), regions = read("Regions.vdash");
    const QString variablesEnd = QStringLiteral("      end>\r\n  end\r\n");
    // Only the Regions variables from the FromDate item on are taken. Items before it are left
    // out.
    const qsizetype fromDate = regions.indexOf(QStringLiteral("      item\r\n        VarName = 'FromDate'"));
    // `variablesEnd` begins with the last item's "end>", so cutting before it drops that item's
    // "end". The re-added "end" line closes it, the Regions items follow, and `variablesEnd`
    // closes the list.
    QString text = products.left(products.indexOf(variablesEnd)) + QStringLiteral("      end\r\n") +
                   regions.mid(fromDate, regions.indexOf(variablesEnd) - fromDate) + variablesEnd;
    // Requiring exactly two leading spaces changes only the top object's sizes. Panel properties,
    // indented four or more spaces, keep their values.
    text.replace(QRegularExpression(QStringLiteral("^  (Width|PanelWidth) = \\d+"), QRegularExpression::MultilineOption),
                 QStringLiteral("  \\1 = 1600"));
    text.replace(QRegularExpression(QStringLiteral("^  (Height|PanelHeight) = \\d+"), QRegularExpression::MultilineOption),
                 QStringLiteral("  \\1 = 1200"));
    // All Products panels are taken, followed by the Regions panels except its text panel.
    QStringList panels = PanelBlocks(products);
    for (const QString& panel : PanelBlocks(regions))
        if (!panel.contains(QStringLiteral("TDashboardText")))
            panels << panel;
    // The pattern has no `MultilineOption`, so `^` matches only at the start of a block, where its
    // header and the four placement lines stand in this order.
    static const QRegularExpression place(
        QStringLiteral("^  object Dashboard\\d+: TDashboardPanel\\r\\n    Left = \\d+\\r\\n    Top = \\d+\\r\\n"
                       "    Width = \\d+\\r\\n    Height = \\d+\\r\\n"));
    // Each panel is renumbered `i + 1` so the object names stay unique. Its position is `8 + (i %
    // 4) * step` across and `8 + (i / 4) * step` down. With the default step of 398 (390 plus an 8
    // pixel gap), panel index 5 lands at (406, 406). Eleven panels fill two rows of four and a
    // third of three.
    for (int i = 0; i < panels.size(); ++i)
        text += panels[i].replace(place, QStringLiteral("  object Dashboard%1: TDashboardPanel\r\n    Left = %2\r\n"
                                                        "    Top = %3\r\n    Width = 390\r\n    Height = 390\r\n")
                                             .arg(i + 1)
                                             .arg(8 + i % 4 * step)
                                             .arg(8 + i / 4 * step));
    // The closing "end" line ends the top object after the appended panels.
    return (text + QStringLiteral("end\r\n")).toLatin1();
}

// The words' boxes overlap by more than a sliver.
bool Overlap(const PdfWord& a, const PdfWord& b)
{
    // Both sides of the intersection must exceed 0.3 point. Boxes that merely touch, or graze by a
    // sliver, do not count as overlapping.
    const QRectF both = a.box.intersected(b.box);
    return both.width() > 0.3 && both.height() > 0.3;
}

TEST_F(CupsDashboardPrint, ElevenPanelsOnOnePageReadAsOnTheScreen)
{
    // The OLAP tool path is set in the environment while `tool` lives, which covers the form and
    // its print.
    const test::ScopedEnv tool("VORNAL_OLAP_TOOL", VORNAL_OLAP_TOOL_PATH);
    desktop::TMainForm& form = Open(Written(QStringLiteral("Dense.vdash"), ElevenPanelDashboard()), QSize(1300, 900));
    ASSERT_TRUE(form.StartedWithFile());
    const std::vector<desktop::TDashboardPanel*> panels = form.Dashboard()->DesktopPanels();
    // The count confirms the merged file loaded all eleven panels.
    ASSERT_EQ(panels.size(), 11u);

    TdsPrinterEx printer;
    ASSERT_TRUE(printtest::selectPrinter(printer, queue.printer));
    form.PrintDashboard(printer);
    std::vector<PdfWord> words;
    for (const PdfWord& word : Printed(printer, queue))
        words.push_back(printtest::turnedBack(word, 842));
    ASSERT_FALSE(words.empty());
    // Every pair of words on the page is compared, so no two words anywhere may overlap.
    for (std::size_t i = 0; i < words.size(); ++i)
        for (std::size_t j = i + 1; j < words.size(); ++j)
            EXPECT_FALSE(Overlap(words[i], words[j]))
                << words[i].text.toStdString() << " over " << words[j].text.toStdString();

    const QWidget& canvas = *form.Dashboard()->Canvas();
    const double captionBand = form.style()->pixelMetric(QStyle::PM_TitleBarHeight) * PageScale(canvas);
    for (desktop::TDashboardPanel* panel : panels) {
        const QString caption = panel->Item()->Caption();
        SCOPED_TRACE(caption.toStdString());
        const QRectF onPage = PanelOnPage(canvas, panel->geometry());
        QStringList band;
        // The caption band's words are joined with single spaces and compared with the caption
        // text.
        for (const PdfWord& word : WordsIn(words, QRectF(onPage.topLeft(), QSizeF(onPage.width(), captionBand))))
            band << word.text;
        const QString printed = band.join(u' ');
        // A caption too long for its band may be cut, but only with an ellipsis and only after a
        // true prefix. For example, "Sales by region" may print as "Sales by …", which becomes
        // "Sales by" after the ellipsis is chopped and the string trimmed.
        if (printed != caption) {
            EXPECT_TRUE(printed.endsWith(u'…')) << printed.toStdString();
            EXPECT_TRUE(caption.startsWith(printed.chopped(1).trimmed())) << printed.toStdString();
        }

        // Every word the chart shows on the screen is in its panel on the page.
        const auto wordsOf = [](const std::vector<PdfWord>& inside) {
            QStringList found;
            for (const PdfWord& word : inside)
                found << word.text;
            return found;
        };
        const QStringList found = wordsOf(WordsIn(words, onPage.adjusted(0, captionBand, 0, 0)));
        if (auto* chart = dynamic_cast<desktop::TChartFrame*>(panel->Frame())) {
            const QStringList marks = wordsOf(WordsIn(words, onPage.adjusted(0, captionBand, 0, 0)));
            // The chart is painted again into a text recorder at its widget size, which gives the
            // texts it shows on the screen to compare with the page.
            const test::PaintedTexts shown = test::RecordTexts(chart->Chart1->size(), [&](QPainter& painter) {
                paintChart(painter, QRectF(QPointF(), QSizeF(chart->Chart1->size())), chart->Chart1->Picture());
            });
            ASSERT_FALSE(shown.empty());
            for (const test::PaintedText& text : shown)
                for (const QString& word : text.text.split(u' ', Qt::SkipEmptyParts))
                    EXPECT_TRUE(marks.contains(word)) << word.toStdString() << " not in " << marks.join(u' ').toStdString();

            // The value axis spans the same share of the panel as on the
            // screen: the span of its numbers over the panel's size.
            static const QRegularExpression number(QStringLiteral("^[\\d,.]+$"));
            QRectF screenSpan, pageSpan;
            for (const test::PaintedText& text : shown)
                if (number.match(text.text).hasMatch())
                    screenSpan |= QRectF(text.at, QSizeF(0.01, 0.01));
            // As for the descriptions, the chart widget's rectangle on the page is its offset in
            // the panel scaled by `k`.
            const double k = onPage.width() / panel->width();
            const QRectF chartOnPage(onPage.topLeft() + QPointF(chart->Chart1->mapTo(panel, QPoint())) * k,
                                     QSizeF(chart->Chart1->size()) * k);
            for (const PdfWord& word : WordsIn(words, chartOnPage))
                if (number.match(word.text).hasMatch())
                    pageSpan |= QRectF(word.box.center(), QSizeF(0.01, 0.01));
            // A chart that paints no numbers has no value axis to compare and is skipped.
            if (!screenSpan.isNull()) {
                // The share is the larger of the width and height fractions of the span. For
                // example, numbers spread 200 pixels down a 390-pixel panel give about 0.51. The
                // page share must be within 20% of that.
                const double screenShare = std::max(screenSpan.width() / panel->width(), screenSpan.height() / panel->height());
                const double pageShare = std::max(pageSpan.width() / onPage.width(), pageSpan.height() / onPage.height());
                EXPECT_NEAR(pageShare / screenShare, 1.0, 0.2) << screenShare << " on the screen";
            }
        }
        // The cube's cells are text, its row headers with their marks.
        if (auto* cube = dynamic_cast<desktop::TCubeFrame*>(panel->Frame())) {
            const QTableWidget* grid = cube->Cube1->Grid();
            int marked = 0;
            for (int r = 0; r < grid->rowCount(); ++r) {
                const QTableWidgetItem* header = grid->item(r, 0);
                // Only rows whose first cell starts with a "+ " or "- " mark count as row headers.
                if (!header || !(header->text().startsWith(QStringLiteral("+ ")) || header->text().startsWith(QStringLiteral("- "))))
                    continue;
                ++marked;
                // The header text after its two-character mark must appear as one printed word
                // below the caption.
                EXPECT_TRUE(found.contains(header->text().mid(2))) << header->text().toStdString();
            }
            EXPECT_GE(marked, 5);
        }
        // The description and a failure's message are printed.
        QStringList expected;
        if (!panel->Frame()->lblDescription->isHidden())
            expected << panel->Frame()->lblDescription->text().split(u' ').mid(0, 3);
        if (panel->ErrorLabel())
            expected << panel->ErrorLabel()->text().split(u' ').mid(0, 3);
        for (const QString& word : expected)
            EXPECT_TRUE(found.contains(word)) << word.toStdString() << " not in " << found.join(u' ').toStdString();
        // The floor of 4 points covers every word of the panel, caption included.
        EXPECT_GE(LowestWord(WordsIn(words, onPage)), 4.0);
    }
}

// The same panels far apart, on a canvas so large that its texts would print below
// 5 points: the panels are recorded larger, and the cells of the grid and
// the cube do not shrink below the floor either.
TEST_F(CupsDashboardPrint, OnALargeCanvasGridAndCubeCellsKeepTheTextFloor)
{
    const test::ScopedEnv tool("VORNAL_OLAP_TOOL", VORNAL_OLAP_TOOL_PATH);
    // A step of 700 pixels spreads the same eleven panels apart, so the canvas grows and the page
    // scale falls.
    desktop::TMainForm& form = Open(Written(QStringLiteral("Large.vdash"), ElevenPanelDashboard(700)), QSize(1300, 900));
    ASSERT_TRUE(form.StartedWithFile());
    const QWidget& canvas = *form.Dashboard()->Canvas();
    // At 0.75 points per pixel a 9-point text is 12 pixels, which prints at 12 × scale points. For
    // example, a scale of 0.4 prints it at 4.8 points, which meets the precondition.
    ASSERT_LT(PageScale(canvas) / 0.75 * 9, 5.0) << "the page alone would print 9-point texts below 5 points";

    const std::vector<PdfWord> words = PrintedDashboard(form, queue);
    ASSERT_FALSE(words.empty());
    // The panels' captions are at the floor: no cell's words are smaller.
    double captions = 1e9;
    for (desktop::TDashboardPanel* panel : form.Dashboard()->DesktopPanels()) {
        const QRectF onPage = PanelOnPage(canvas, panel->geometry());
        const double band = form.style()->pixelMetric(QStyle::PM_TitleBarHeight) * PageScale(canvas);
        captions = std::min(captions, LowestWord(WordsIn(words, QRectF(onPage.topLeft(), QSizeF(onPage.width(), band)))));
    }
    ASSERT_LT(captions, 1e9);
    int checked = 0;
    for (desktop::TDashboardPanel* panel : form.Dashboard()->DesktopPanels()) {
        // Only grid and cube panels are checked. Their cells are in `View`, the widget mapped onto
        // the page below.
        if (!dynamic_cast<desktop::TGridFrame*>(panel->Frame()) && !dynamic_cast<desktop::TCubeFrame*>(panel->Frame()))
            continue;
        SCOPED_TRACE(panel->Item()->Caption().toStdString());
        const QWidget* view = panel->Frame()->View();
        const QRectF onPage = PanelOnPage(canvas, panel->geometry());
        const double k = onPage.width() / panel->width();
        const QRectF cells(onPage.topLeft() + QPointF(view->mapTo(panel, QPoint())) * k, QSizeF(view->size()) * k);
        const std::vector<PdfWord> inside = WordsIn(words, cells);
        ASSERT_FALSE(inside.empty());
        // Cell text may be up to 20% smaller than the smallest caption, but no more.
        EXPECT_GE(LowestWord(inside), captions * 0.8);
        ++checked;
    }
    EXPECT_GE(checked, 2) << "a grid and a cube";
}

// The queue setup follows the fixture's own `SetUp`, so the fixture's `Open`, `form`, `Panel`,
// `FrameOf` and `databaseFile` serve these tests as well.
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

// Matches a whole word of "R" followed only by digits, as the row codes of the tests' queries are.
bool IsRowCode(const QString& text)
{
    static const QRegularExpression code(QStringLiteral("^R\\d+$"));
    return code.match(text).hasMatch();
}

TEST_F(CupsFramesPrint, FiveThousandRowsPrintReadableAndAsManyAPageAsAtLowResolution)
{
    // The recursive query yields 5,000 rows, coded R1 to R5000, with seven regions. Every amount
    // is negative: for example -1234567.89 for row 1 and -246.91 for row 5000. Every amount word
    // therefore starts with a minus sign.
    Open({{test::QueryItem(QStringLiteral("TDashboardGrid"), QStringLiteral("Rows"),
                           QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                                          "SELECT 'R' || i AS code, 'Region ' || (i % 7) AS region, "
                                          "ROUND(-1234567.89 / i, 2) AS amount FROM n")),
           400, 200}});
    auto* grid = FrameOf<desktop::TGridFrame>(0);
    ASSERT_NE(grid, nullptr);

    TdsDBGridPrinter printer;
    ASSERT_TRUE(printtest::selectPrinter(printer, queue.printer));
    // The grid's pages are recorded first, so the resolution and the page count can be checked
    // before anything is sent.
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
    // Exactly 5,000 codes means each row printed once, none lost or repeated across page breaks.
    ASSERT_EQ(cells.size(), 5000u);
    EXPECT_GE(LowestWord(cells), 6.0);

    // The titles are the screen's; amounts are right-aligned as on the screen
    // and whole.
    QStringList headers;
    for (int i = 0; i < grid->DBGridEh1->model()->columnCount(); ++i)
        headers << grid->DBGridEh1->model()->headerData(i, Qt::Horizontal).toString();
    // The titles are looked for on page 2, so they must be repeated on pages after the first.
    for (const QString& title : headers)
        EXPECT_TRUE(std::any_of(words.begin(), words.end(), [&](const PdfWord& w) { return w.page == 2 && w.text == title; }))
            << title.toStdString();
    static const QRegularExpression amount(QStringLiteral("^-[\\d,]+(\\.\\d+)?$"));
    std::map<int, std::pair<double, double>> rightEdges; // page: lowest and highest right edge
    int amounts = 0;
    for (const PdfWord& word : words) {
        if (!word.text.startsWith(u'-'))
            continue;
        EXPECT_TRUE(amount.match(word.text).hasMatch()) << word.text.toStdString();
        ++amounts;
        // `try_emplace` starts a page with its first right edge as both lowest and highest. Later
        // amounts widen the pair.
        auto [it, fresh] = rightEdges.try_emplace(word.page, word.box.right(), word.box.right());
        it->second = {std::min(it->second.first, word.box.right()), std::max(it->second.second, word.box.right())};
    }
    EXPECT_EQ(amounts, 5000);
    for (const auto& [page, edges] : rightEdges)
        EXPECT_LT(edges.second - edges.first, 1.0) << "page " << page;

    // The same print at 300 dpi, read from its recorded pages.
    TdsDBGridPrinter draft(std::make_unique<printtest::FakePrinterDevice>(
        std::vector<printtest::FakePrinter>{{"Draft", QSize(300, 300), printtest::standardPapers(), QPoint(0, 0)}},
        std::make_shared<printtest::FakePrinterLog>()));
    grid->RecordPrint(draft);
    ASSERT_GE(draft.PageCount(), 3);
    int draftRows = 0;
    // `Pages()[1]` is the second recorded page, and PDF pages count from 1, so it is compared with
    // `rowsOnPage[2]`.
    for (const QString& text : printtest::textsOf(draft.Pages()[1].Metafile()))
        draftRows += IsRowCode(text);
    // The row counts may differ by up to 10% of the draft's count.
    EXPECT_NEAR(rowsOnPage[2], draftRows, draftRows * 0.1);
}

// Words of a page whose boxes overlap, as "a over b".
QStringList OverlappingWords(const std::vector<PdfWord>& words)
{
    // Only words on the same page are compared, since boxes on different pages share coordinates
    // without touching.
    QStringList found;
    for (std::size_t i = 0; i < words.size(); ++i)
        for (std::size_t j = i + 1; j < words.size(); ++j)
            if (words[i].page == words[j].page && Overlap(words[i], words[j]))
                found << words[i].text + QStringLiteral(" over ") + words[j].text;
    return found;
}

// The result is one item of a grid's `Columns` collection in the file's CRLF layout. The
// two-string `arg` fills %3 with the alignment and %4 with the caption.
QString GridColumn(const QString& field, int width, const char* alignment, const QString& caption)
{
    return QStringLiteral("        item\r\n          FieldName = '%1'\r\n          Width = %2\r\n"
                          "          Alignment = %3\r\n          Caption = '%4'\r\n        end")
        .arg(field)
        .arg(width)
        .arg(QLatin1String(alignment), caption);
}

// Forty columns: narrow ones whose titles are wider than their values, a
// right-aligned number beside a left-aligned code and a quantity beside a
// date, then columns without settings.
TEST_F(CupsFramesPrint, TheGridsOwnPrintKeepsEveryTitleAndCellInsideItsColumn)
{
    // The five named columns and `extra6` to `extra40` make the 40 columns the grid is checked
    // for.
    QString create = QStringLiteral("CREATE TABLE orders (id INTEGER, code TEXT, quantity INTEGER, order_date TEXT, "
                                    "amount REAL");
    QString select = QStringLiteral("SELECT id, code, quantity, order_date, amount");
    for (int c = 6; c <= 40; ++c) {
        create += QStringLiteral(", extra%1 TEXT").arg(c);
        select += QStringLiteral(", 'x%1' AS extra%1").arg(c);
    }
    QString script = create + QStringLiteral(");\n");
    // Thirty rows, each with quantity 7, the date "02/02/2024" and an amount of 1234.5 × id. For
    // example, row 2 has code R2 and amount 2469.
    for (int i = 1; i <= 30; ++i)
        script += QStringLiteral("INSERT INTO orders (id, code, quantity, order_date, amount) "
                                 "VALUES (%1, 'R%1', 7, '02/02/2024', %2);\n")
                      .arg(i)
                      .arg(1234.5 * i);
    test::CreateDatabaseFile(databaseFile, script);
    // Only the first five columns get widths, alignments and captions. The thirty-five extras keep
    // the grid's own settings.
    const QStringList columns = {GridColumn("id", 40, "taRightJustify", "No."),
                                 GridColumn("code", 30, "taLeftJustify", "Code"),
                                 GridColumn("quantity", 30, "taRightJustify", "Quantity"),
                                 GridColumn("order_date", 80, "taLeftJustify", "Date"),
                                 GridColumn("amount", 70, "taRightJustify", "Amount")};
    Open({{test::QueryItem(QStringLiteral("TDashboardGrid"), QStringLiteral("Orders"), select + " FROM orders",
                           {QStringLiteral("Columns = <\r\n") + columns.join(QStringLiteral("\r\n")) + u'>'}),
           600, 300}});
    auto* grid = FrameOf<desktop::TGridFrame>(0);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->DBGridEh1->Columns().size(), 40u);

    TdsDBGridPrinter printer;
    ASSERT_TRUE(printtest::selectPrinter(printer, queue.printer));
    grid->RecordPrint(printer);
    // The queue turns a landscape page onto A4 portrait paper.
    const bool landscape = printer.PageSettings().Orientation() == poLandscape;
    std::vector<PdfWord> words;
    for (const PdfWord& word : Printed(printer, queue))
        words.push_back(landscape ? printtest::turnedBack(word, 842) : word);
    ASSERT_FALSE(words.empty());
    const QStringList overlapping = OverlappingWords(words);
    EXPECT_TRUE(overlapping.isEmpty()) << overlapping.mid(0, 10).join(u'\n').toStdString();

    // Number and code, quantity and date read as words of their own.
    std::map<QString, std::vector<QRectF>> boxes;
    for (const PdfWord& word : words) {
        // These patterns catch neighbouring cells printed as one word: an id run into its code,
        // such as "1R1", or the quantity 7 run into its date, such as "702/02/2024".
        EXPECT_FALSE(QRegularExpression(QStringLiteral("^\\d+R\\d+$|^7\\d\\d/")).match(word.text).hasMatch())
            << word.text.toStdString();
        if (word.page == 1)
            boxes[word.text].push_back(word.box);
    }
    // Boxes are gathered from page 1 only, keyed by text. R1 and "No." must print once there, and
    // the quantity 7 at least ten times.
    ASSERT_EQ(boxes[QStringLiteral("R1")].size(), 1u);
    ASSERT_EQ(boxes[QStringLiteral("No.")].size(), 1u);
    ASSERT_GE(boxes[QStringLiteral("7")].size(), 10u);
    // A right-aligned column's title ends where its numbers end.
    EXPECT_NEAR(boxes[QStringLiteral("No.")][0].right(), boxes[QStringLiteral("1")].at(0).right(), 1.0);
    EXPECT_NEAR(boxes[QStringLiteral("Amount")].empty() ? 0 : boxes[QStringLiteral("Amount")][0].right(),
                boxes[QStringLiteral("1234.5")].at(0).right(), 1.0);
}

// Long labels that wrap beside their editors in a wide filter panel and
// stand above them in a narrow one, a grid panel to their right.
TEST_F(CupsFramesPrint, FilterLabelsPrintWrappedAsOnTheScreenAndNeverOverTheirValues)
{
    // The same filter text serves both filter panels: 300 by 200 pixels for the wide one and 170
    // by 260 for the narrow one.
    const QString filter = QStringLiteral("    object %1: TDashboardFilter\r\n      Caption = 'Filter'\r\n    end\r\n");
    Open({{filter.arg(QStringLiteral("Wide")), 300, 200},
          {filter.arg(QStringLiteral("Narrow")), 170, 260},
          {test::QueryItem(QStringLiteral("TDashboardGrid"), QStringLiteral("Sales"), QStringLiteral("SELECT * FROM sales")),
           300, 200}},
         {test::Variable(QStringLiteral("MinAmount"), QStringLiteral("vtInteger"), true, QStringLiteral("150"), {},
                         QStringLiteral("Minimum order amount of the region")),
          test::Variable(QStringLiteral("Region"), QStringLiteral("vtString"), true, QStringLiteral("'North'"), {},
                         QStringLiteral("Region whose orders are counted"))});
    auto* wide = FrameOf<desktop::TFilterFrame>(0);
    ASSERT_NE(wide, nullptr);
    const auto* label = wide->MainPanel->findChild<QLabel*>(QStringLiteral("LabelMinAmount"));
    ASSERT_NE(label, nullptr);
    // The test needs the label to wrap on the screen, so it stops here if the label fits on one
    // line.
    ASSERT_GT(label->height(), label->fontMetrics().height()) << "the label wraps on the screen";

    const std::vector<PdfWord> words = PrintedDashboard(*form, queue);
    ASSERT_FALSE(words.empty());
    const QStringList overlapping = OverlappingWords(words);
    EXPECT_TRUE(overlapping.isEmpty()) << overlapping.join(u'\n').toStdString();

    const QWidget& canvas = *form->Dashboard()->Canvas();
    // Panels 0 and 1 are the wide and the narrow filter.
    for (int panel : {0, 1}) {
        SCOPED_TRACE(panel);
        const QRectF onPage = PanelOnPage(canvas, Panel(panel)->geometry());
        QStringList found;
        std::map<QString, QRectF> at;
        for (const PdfWord& word : WordsIn(words, onPage)) {
            found << word.text;
            // `at` keeps the box of the last word with each text. "region" in lower case appears
            // only at the end of the MinAmount description.
            at[word.text] = word.box;
            EXPECT_TRUE(onPage.contains(word.box)) << word.text.toStdString() << " leaves its panel";
        }
        for (const QString& word : QStringLiteral("Minimum order amount of the region 150 Region whose orders are "
                                                  "counted North")
                                       .split(u' '))
            EXPECT_TRUE(found.contains(word)) << word.toStdString() << " not in " << found.join(u' ').toStdString();
        // The label's last line is above its value (stacked) or beside it.
        if (panel == 1)
            EXPECT_LE(at[QStringLiteral("region")].bottom(), at[QStringLiteral("150")].top() + 0.5);
        else
            EXPECT_LE(at[QStringLiteral("region")].right(), at[QStringLiteral("150")].left());
    }
}

TEST_F(CupsFramesPrint, ALongTextWrapsOnSeparateLinesInsideItsPanel)
{
    // Two paragraphs, one with a bold word, are too long for one line in a 260-pixel panel.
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
    // Four or more lines below the caption show that the text wrapped inside the panel rather than
    // running out of it.
    EXPECT_GE(LinesOf(WordsIn(words, onPage.adjusted(0, captionBand, 0, 0))).size(), 4u) << "the text wraps";
}

} // namespace
} // namespace vornal

