// The frames printing their item alone on a fake printer: the description
// lines first, then the view in the rectangle its kind gives; the grid through
// the grid printer; the grid's Export entry; the panel menu's Print.
#include "FramesFixture.h"

#include "ActionGuard.h"
#include "DashboardPanel.h"
#include "FExport.h"
#include "FramePrint.h"
#include "FrmChart.h"
#include "FrmCompare4.h"
#include "FrmGauge.h"
#include "FrmGrid.h"
#include "FrmText.h"
#include "PrintTestSupport.h"
#include "dsDBGridPrinter.h"
#include "dsMsgBox.h"
#include "dsPrintPreviewForm.h"
#include "dsPrinterUtils.h"

#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <cmath>

namespace vornal {
namespace {

using test::ComponentString;
using test::QueryItem;

// Dots per inch of the fake printer on both axes; Px below converts page units to pixels at this
// density.
constexpr int Dpi = 200;

// Each call builds a fresh device with one 200-dpi printer and its own log, so every printer in a
// test starts from nothing.
std::unique_ptr<IPrinterDevice> FakeDevice()
{
    return std::make_unique<printtest::FakePrinterDevice>(
        std::vector<printtest::FakePrinter>{{"Office", QSize(Dpi, Dpi), printtest::standardPapers(), QPoint(0, 0)}},
        std::make_shared<printtest::FakePrinterLog>());
}

const QStringList kDescription = {QStringLiteral("Description.Strings = (\r\n        'Sales of the year')")};

// The page replayed into an image, and the texts it draws.
struct ReplayedPage {
    QImage image;
    QStringList texts;
};

// Only the first page is replayed, so callers check PageCount first. Its metafile is played onto a
// white image of the page's pixel size, and each drawn text is collected in drawing order.
ReplayedPage Replay(TdsPrinter& printer)
{
    TdsPage& page = printer.Pages()[0];
    ReplayedPage replayed{QImage(page.SizePixels, QImage::Format_RGB32), {}};
    replayed.image.fill(Qt::white);
    QPainter painter(&replayed.image);
    TEMFParser parser(painter);
    parser.OnParseText = [&](TEMFParser&, QString& text) { replayed.texts << text; };
    parser.LoadFromData(page.Metafile());
    parser.Play();
    return replayed;
}

// The bounds of what is not white from row Top down, inside the paper's
// edge line.
QRect InkBelow(const QImage& image, int top)
{
    // Starts as a null rectangle and grows to the bounding box of each non-white pixel; it stays
    // empty if the area is all white.
    QRect ink;
    for (int y = std::max(0, top); y < image.height() - 2; ++y)
        for (int x = 2; x < image.width() - 2; ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                ink |= QRect(x, y, 1, 1);
    return ink;
}

class FramePrint : public test::FramesFixture {
protected:
    void SetUp() override
    {
        FramesFixture::SetUp();
        // Clears recorded message-box calls, so the print-failure test can count exactly one.
        SetMessageBoxes(nullptr);
        HeadlessMessageBoxes().clear();
    }
    void TearDown() override
    {
        // Resets the device factory, whose lambda captures a test's locals by reference and must
        // not outlive that test.
        desktop::SetPrinterDeviceFactory({});
        FramesFixture::TearDown();
    }
    // Converts tenths of a millimetre to pixels: Px(100) = lround(100 * 200 / 254.0) =
    // lround(78.74) = 79.
    int Px(int units) const { return int(std::lround(units * Dpi / 254.0)); }
};

TEST_F(FramePrint, EachViewPrintsBelowItsDescriptionInTheRectangleOfItsKind)
{
    const QString pie = QueryItem(QStringLiteral("TDashboardPie"), QStringLiteral("Pie1"),
                                  QStringLiteral("SELECT * FROM sales"),
                                  kDescription + QStringList{QStringLiteral("Values = 'amount'"),
                                                             QStringLiteral("Labels = 'region'")});
    const QString gauge = QueryItem(QStringLiteral("TDashboardGauge"), QStringLiteral("Gauge1"),
                                    QStringLiteral("SELECT * FROM sales"),
                                    kDescription + QStringList{QStringLiteral("Field = 'amount'"), QStringLiteral("Max = 200")});
    const QString compare = QueryItem(QStringLiteral("TDashboardCompare4"), QStringLiteral("Compare1"),
                                      QStringLiteral("SELECT * FROM compare WHERE id = 1"),
                                      kDescription + QStringList{QStringLiteral("Field1 = 'a'"), QStringLiteral("Field2 = 'b'"),
                                                                 QStringLiteral("Field3 = 'c'"), QStringLiteral("Field4 = 'd'")});
    const QString text = QueryItem(QStringLiteral("TDashboardText"), QStringLiteral("Text1"),
                                   QStringLiteral("SELECT * FROM sales"),
                                   kDescription + QStringList{QStringLiteral("Text = ") +
                                                              ComponentString("<h1>Top region %region%</h1>")});
    Open({{pie, 400, 250}, {gauge, 250, 250}, {compare, 300, 200}, {text, 300, 150}});

    // Printable width 190 mm; the view starts 20 mm below the description.
    const int printable = 1900;
    // A 10 mm left margin, which is 79 pixels.
    const int left = Px(100);
    struct Case {
        const char* name;
        std::function<void(TdsPrinterEx&)> record;
        std::function<QRect(int y)> target;
        QString viewText;
    };
    // Full printable width, with the height taken from the view's on-screen aspect. For an aspect
    // of 1.6, the height is nearbyint(1900 / 1.6) = 1188 units, and Px(1188) = 935 pixels.
    auto across = [&](QWidget* view) {
        const double aspect = double(view->width()) / view->height();
        return [=, this](int y) {
            return QRect(left, y + Px(200), Px(printable), Px(int(std::nearbyint(printable / aspect))));
        };
    };
    // A 100 mm square centred on the printable width: x = 950 + 100 - 500 = 550 units, so Px(550)
    // = 433, and the side is Px(1000) = 787 pixels.
    auto square = [&](int y) { return QRect(Px(printable / 2 + 100 - 500), y + Px(200), Px(1000), Px(1000)); };
    auto* chart = FrameOf<desktop::TChartFrame>(0);
    auto* gaugeFrame = FrameOf<desktop::TGaugeFrame>(1);
    auto* compareFrame = FrameOf<desktop::TCompare4Frame>(2);
    auto* textFrame = FrameOf<desktop::TTextFrame>(3);
    ASSERT_TRUE(chart && gaugeFrame && compareFrame && textFrame);
    const Case cases[] = {
        {"chart", [&](TdsPrinterEx& p) { chart->RecordPrint(p); }, across(chart->Chart1), {}},
        {"gauge", [&](TdsPrinterEx& p) { gaugeFrame->RecordPrint(p); }, square, {}},
        {"compare", [&](TdsPrinterEx& p) { compareFrame->RecordPrint(p); }, square, {}},
        {"text", [&](TdsPrinterEx& p) { textFrame->RecordPrint(p); }, across(textFrame->HTMLabel1), "Top region North"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case's offset in the array equals the index of its panel, which holds because the
        // cases follow the order given to Open.
        const TDashboardItem* item = Panel(int(&c - cases))->Item();
        TdsPrinterEx printer(FakeDevice());
        c.record(printer);
        ASSERT_EQ(printer.PageCount(), 1);
        EXPECT_EQ(printer.Title, item->Caption()); // the document's title
        const ReplayedPage page = Replay(printer);
        ASSERT_FALSE(page.texts.isEmpty());
        EXPECT_EQ(page.texts[0], "Sales of the year");
        if (!c.viewText.isEmpty()) {
            EXPECT_TRUE(page.texts.join(u' ').contains(c.viewText)) << page.texts.join(u'|').toStdString();
        }

        // Below the description lines the view's ink lies in its rectangle
        // and reaches across most of it.
        TdsPrinterEx alone(FakeDevice());
        // A separate printer supplies the y where the description ends, without touching the page
        // already recorded.
        const int below = desktop::BeginItemPrint(alone, item);
        const QRect target = c.target(below);
        // Starts 10 mm under the description, below its text, and the view itself is expected 20
        // mm down.
        const QRect ink = InkBelow(page.image, below + Px(100));
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_GE(ink.top(), target.top() - 1);
        // The one-pixel slack absorbs rounding in Px and in the painter.
        EXPECT_TRUE(target.adjusted(-1, -1, 1, 1).contains(ink)) << ink.x() << "," << ink.y() << " " << ink.width()
                                                                  << "x" << ink.height();
        if (c.viewText.isEmpty()) {
            // Text may not span its rectangle, so only the drawn views must cover more than half
            // its width.
            EXPECT_GT(ink.width(), target.width() / 2);
        }
    }
}

// A horizontal-bar chart far taller than wide, its description naming a
// variable: the description as the panel shows it, every bar's name and the
// whole view on the one page.
TEST_F(FramePrint, ATallViewIsScaledOntoThePageBelowTheDescriptionAsShown)
{
    const QString hbar = QueryItem(
        QStringLiteral("TDashboardHBar"), QStringLiteral("HBar1"), QStringLiteral("SELECT * FROM sales"),
        {QStringLiteral("Description.Strings = (\r\n        '%Region%: sales against the year before')")},
        test::Series(QStringLiteral("TDashboardHBarSeries"), QStringLiteral("HBar1S1"),
                     {QStringLiteral("YValues = 'region'"), QStringLiteral("XValues = 'amount'"),
                      QStringLiteral("Title = 'Sales'")}));
    // A panel far taller than wide, plus a Region variable for the description to name.
    Open({{hbar, 260, 900}},
         {test::Variable(QStringLiteral("Region"), QStringLiteral("vtString"), false, QStringLiteral("'North'"))});
    auto* chart = FrameOf<desktop::TChartFrame>(0);
    ASSERT_NE(chart, nullptr);
    ASSERT_GT(chart->Chart1->height(), 2 * chart->Chart1->width());

    TdsPrinterEx printer(FakeDevice());
    chart->RecordPrint(printer);
    ASSERT_EQ(printer.PageCount(), 1);
    const ReplayedPage page = Replay(printer);
    ASSERT_FALSE(page.texts.isEmpty());
    EXPECT_EQ(page.texts[0], "North: sales against the year before");
    // Each region's bar name is drawn exactly once, which shows every bar fits on the single page.
    for (const char* region : {"North", "South", "East", "West"})
        EXPECT_EQ(page.texts.count(QLatin1String(region)), 1) << region;

    // The view's ink ends above the bottom margin, centred across the page.
    TdsPrinterEx alone(FakeDevice());
    const int below = desktop::BeginItemPrint(alone, Panel(0)->Item());
    const QRect ink = InkBelow(page.image, below + Px(100));
    ASSERT_FALSE(ink.isEmpty());
    // The ink ends at least 20 mm (157 pixels) above the bottom edge.
    EXPECT_LE(ink.bottom(), page.image.height() - Px(200));
    EXPECT_NEAR(ink.center().x(), page.image.width() / 2, Px(100));
    const double aspect = double(chart->Chart1->width()) / chart->Chart1->height();
    // Within a quarter of the on-screen aspect, which shows the view is scaled evenly rather than
    // stretched to the page.
    EXPECT_NEAR(double(ink.width()) / ink.height(), aspect, aspect * 0.25);
}

TEST_F(FramePrint, TheGridPrintsThroughTheGridPrinterAndExportsThroughItsEntry)
{
    Open({{QueryItem(QStringLiteral("TDashboardGrid"), QStringLiteral("Grid1"), QStringLiteral("SELECT * FROM sales")),
           400, 200}});
    auto* grid = FrameOf<desktop::TGridFrame>(0);
    ASSERT_NE(grid, nullptr);

    TdsDBGridPrinter printer(FakeDevice());
    grid->RecordPrint(printer);
    ASSERT_GE(printer.PageCount(), 1);
    EXPECT_EQ(printer.PageSettings().Margins().Bottom(), 200);
    EXPECT_EQ(printer.Title, "Grid1");
    const QStringList texts = Replay(printer).texts;
    // The title, both column headers and the first and last regions must appear among the drawn
    // texts.
    for (const char* expected : {"Grid1", "region", "amount", "North", "West"})
        EXPECT_TRUE(texts.contains(QString::fromLatin1(expected))) << expected << ": " << texts.join(u'|').toStdString();

    // Export from the panel's menu: CSV into the chosen file.
    QMenu menu;
    grid->AddMenuItems(&menu);
    QAction* exportEntry = nullptr;
    // Compares against the entry's text including its "&" mnemonic.
    for (QAction* action : menu.actions())
        if (action->text() == u"E&xport")
            exportEntry = action;
    ASSERT_NE(exportEntry, nullptr);
    const QString file = dir.filePath(QStringLiteral("sales.csv"));
    // The queued path answers the save dialog that the export opens.
    dialogs.SaveAnswers.enqueue(file);
    grid->ExportFileDialogs = &dialogs;
    // Runs when the export form is shown modally: it checks that a grid is attached, chooses CSV
    // and confirms.
    test::TWhenModal<TExportForm> exportForm([](TExportForm& form) {
        EXPECT_NE(form.Grid, nullptr);
        form.rbCSV->setChecked(true);
        form.btnOk->click();
    });
    exportEntry->trigger();
    // Fails if the export form never appeared.
    ASSERT_TRUE(exportForm.Driven());
    const QByteArray csv = test::ReadBytes(file);
    EXPECT_TRUE(csv.contains("North")) << csv.toStdString();
    EXPECT_TRUE(csv.contains("West")) << csv.toStdString();
}

TEST_F(FramePrint, ThePanelMenusPrintShowsTheItemAloneAndAFailureFreesEverything)
{
    Open({{QueryItem(QStringLiteral("TDashboardGauge"), QStringLiteral("Gauge1"), QStringLiteral("SELECT * FROM sales"),
                     {QStringLiteral("Field = 'amount'"), QStringLiteral("Max = 200")}),
           250, 250}});
    bool failing = false;
    // Hands out fake devices until failing is set, then throws on each request.
    desktop::SetPrinterDeviceFactory([&]() -> std::unique_ptr<IPrinterDevice> {
        if (failing)
            throw Exception(QStringLiteral("No printer here."));
        return FakeDevice();
    });
    int pages = 0;
    // Records how many pages the preview holds, then closes it so PrintItem can return.
    test::TWhenModal<TPrintPreviewForm> preview([&](TPrintPreviewForm& form) {
        pages = form.PageCount();
        form.close();
    });
    Panel(0)->PrintItem();
    ASSERT_TRUE(preview.Driven());
    EXPECT_EQ(pages, 1);

    failing = true;
    // RunGuarded turns the thrown exception into exactly one message box. No override cursor may
    // remain afterwards, which shows the failed print released its busy cursor.
    desktop::RunGuarded([&] { Panel(0)->PrintItem(); });
    EXPECT_EQ(HeadlessMessageBoxes().calls().size(), 1);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    HeadlessMessageBoxes().clear();
}

} // namespace
} // namespace vornal
