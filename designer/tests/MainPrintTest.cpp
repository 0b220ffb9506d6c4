// The whole dashboard printed from the main window on a fake printer of a
// fixed resolution: one landscape page holding every panel, the captions where
// the bands put them, the frames' content inside their rectangles, and a
// failing frame that leaves nothing behind.
#include "DashboardCanvas.h"
#include "DashboardPanel.h"
#include "DashboardWizards.h"
#include "DesignerTestSupport.h"
#include "Exception.h"
#include "FMain.h"
#include "FramePrint.h"
#include "PaintedTexts.h"
#include "PrintTestSupport.h"
#include "dsMsgBox.h"
#include "dsPrintPreview.h"
#include "dsPrintPreviewForm.h"
#include "dsPrinterUtils.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace vornal::test {

// An item whose frame prints a known text into its rectangle, or fails.
class TPrintedItem : public TDashboardItem {
    VORNAL_CLASS(TPrintedItem, TDashboardItem)
    explicit TPrintedItem(TComponent* owner = nullptr) : TDashboardItem(owner) {}

    void Open() override {}
    void Close() override {}
    QString GetJSON() override { return QStringLiteral("{}"); }

    // Set by a test to make this item's frame throw from PrintTo.
    bool Fails = false;
};

// Built once, on first use, and shared by every later call.
const TClassInfo& TPrintedItem::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TPrintedItem>();
    return info;
}

class TPrintedFrame : public desktop::TDashboardFrame {
public:
    using TDashboardFrame::TDashboardFrame;
    // Records the rectangle before it may throw, then draws "content of" plus the caption at 5 and
    // 40 units inside it. The test uses that offset to predict where the text lands on the page.
    void PrintTo(QPainter& Canvas, const QRect& Rect) override
    {
        PrintedInto = Rect;
        auto* item = static_cast<TPrintedItem*>(Item());
        if (item->Fails)
            throw Exception(QStringLiteral("The chart cannot be drawn."));
        Canvas.drawText(Rect.topLeft() + QPoint(5, 40), QStringLiteral("content of ") + item->Caption());
    }
    QRect PrintedInto;
};

} // namespace vornal::test

namespace vornal::desktop {
namespace {

using printtest::FakePrinter;
using printtest::FakePrinterDevice;
using printtest::FakePrinterLog;

// Used both as the fake printer's resolution and in the conversion of page units to printer pixels
// below.
constexpr int Dpi = 300;

// A fake printer that reports when the engine frees it.
class TTrackedPrinterDevice : public FakePrinterDevice {
public:
    // One printer, Office, with 300 dpi on both axes and no offset. The destructor sets the given
    // flag so a test can tell when the device was destroyed.
    TTrackedPrinterDevice(std::shared_ptr<FakePrinterLog> log, bool* freed)
        : FakePrinterDevice({FakePrinter{"Office", QSize(Dpi, Dpi), printtest::standardPapers(), QPoint(0, 0)}},
                            std::move(log)),
          freed_(freed)
    {
    }
    ~TTrackedPrinterDevice() override { *freed_ = true; }

private:
    bool* freed_;
};

class MainPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::RegisterFakes();
        // The wizard's check always returns true, so adding this kind through the window gives a
        // panel with a TPrintedFrame.
        RegisterDashboardWizard<test::TPrintedItem, test::TPrintedFrame>([](TDashboardItem*) { return true; });
        SetMessageBoxes(nullptr);
        HeadlessMessageBoxes().clear();
        window = std::make_unique<TMainForm>(QStringList(), &dialogs);
        // Printers the window creates for itself come from this factory and report into
        // printerFreed. TearDown installs an empty factory again before the window goes.
        SetPrinterDeviceFactory([this] { return std::make_unique<TTrackedPrinterDevice>(log, &printerFreed); });
        window->resize(800, 600);
        window->show();
        // Lets the shown window settle before panels are added.
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        SetPrinterDeviceFactory({});
        window.reset();
        HeadlessMessageBoxes().clear();
    }

    TDashboardPanel* Add(const TClassInfo& kind, const QString& caption, const QRect& bounds)
    {
        TDashboard* dashboard = window->Dashboard();
        TDashboardPanel* panel = window->AddDashboardItem(kind);
        if (!panel) {
            // A kind without editor and frame, as a file brings it.
            auto* item = static_cast<TDashboardItem*>(kind.newComponent(dashboard));
            item->SetProject(dashboard->Project());
            panel = dashboard->AddPanel();
            panel->SetItem(item);
            panel->BuildView();
        }
        // Caption and geometry are set after the panel exists, whichever way it was made.
        panel->Item()->SetCaption(caption);
        panel->setGeometry(bounds);
        return panel;
    }
    // Three panels; the third lies beyond the visible area.
    void AddThreePanels(bool firstFails = false)
    {
        TDashboardPanel* first = Add(test::TPrintedItem::StaticClassInfo(), "North", QRect(10, 20, 300, 200));
        static_cast<test::TPrintedItem*>(first->Item())->Fails = firstFails;
        Add(test::TUnboundItem::StaticClassInfo(), "Bare", QRect(330, 20, 250, 200));
        // At 1400,1100 this panel lies beyond an 800 by 600 window, so the canvas is wider than
        // the viewport and the print must cover the whole canvas.
        Add(test::TPrintedItem::StaticClassInfo(), "Far away", QRect(1400, 1100, 300, 220));
        // Realigned and events processed so the geometry is settled before anything is printed.
        window->Dashboard()->Realign();
        QCoreApplication::processEvents();
    }

    std::shared_ptr<FakePrinterLog> log = std::make_shared<FakePrinterLog>();
    bool printerFreed = false;
    test::TScriptedFileDialogs dialogs;
    std::unique_ptr<TMainForm> window;
};

TEST_F(MainPrintTest, EveryPanelLandsOnOneLandscapePageWithItsBandsAndContent)
{
    AddThreePanels();
    const QWidget* canvas = window->Dashboard()->Canvas();
    ASSERT_GT(canvas->width(), window->Dashboard()->viewport()->width());

    // The test owns this printer. The freed flag is still false at the end, so printing does not
    // destroy a device it was handed.
    bool freed = false;
    TdsPrinterEx printer(std::make_unique<TTrackedPrinterDevice>(log, &freed));
    window->PrintDashboard(printer);
    ASSERT_EQ(printer.PageCount(), 1);
    EXPECT_EQ(printer.Title, "Untitled"); // a dashboard not saved yet
    TdsPage& page = printer.Pages()[0];
    EXPECT_EQ(page.Orientation, poLandscape);
    EXPECT_GT(page.SizePixels.width(), page.SizePixels.height());

    // The page replayed: every text with the place it was drawn at.
    QStringList parsed;
    const test::PaintedTexts texts = test::RecordTexts(page.SizePixels, [&](QPainter& target) {
        TEMFParser parser(target);
        parser.OnParseText = [&](TEMFParser&, QString& text) { parsed << text; };
        parser.LoadFromData(page.Metafile());
        parser.Play();
    });
    // Captions and contents come in panel order; Bare has no frame, so only its caption is
    // printed.
    EXPECT_EQ(parsed, (QStringList{"North", "content of North", "Bare", "Far away", "content of Far away"}));

    // One scale both ways, the canvas centred in the printable area.
    const double scale = std::min(2770.0 / canvas->width(), 1900.0 / canvas->height());
    const int originX = 100 + int(std::nearbyint((2770 - canvas->width() * scale) / 2));
    const int originY = 100 + int(std::nearbyint((1900 - canvas->height() * scale) / 2));
    EXPECT_TRUE(originX == 100 || originY == 100);
    // Converts layout units at 254 to the inch into printer pixels, e.g. px(262) = round(262 * 300
    // / 254) = 309.
    auto px = [](int units) { return int(std::lround(units * Dpi / 254.0)); };
    // The title band's height on screen, scaled like the panels. Each caption's baseline must fall
    // inside it, within 20 units of the panel's left edge.
    const int titleHeight = window->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    for (TDashboardPanel* panel : window->Dashboard()->DesktopPanels()) {
        const QString caption = panel->Item()->Caption();
        SCOPED_TRACE(caption.toStdString());
        const QRect bounds = panel->geometry();
        const int left = px(int(std::nearbyint(bounds.x() * scale)) + originX);
        const int top = px(int(std::nearbyint(bounds.y() * scale)) + originY);
        const int right = left + px(int(std::nearbyint(bounds.width() * scale)));
        const int bottom = top + px(int(std::nearbyint(bounds.height() * scale)));
        EXPECT_LE(right, page.SizePixels.width());
        EXPECT_LE(bottom, page.SizePixels.height());

        const test::PaintedTexts captions = test::TextsSaying(texts, caption);
        ASSERT_EQ(captions.size(), 1u);
        const int titleBottom = top + px(int(std::nearbyint(titleHeight * scale)));
        EXPECT_GE(captions[0].at.x(), left);
        EXPECT_LT(captions[0].at.x(), left + px(20));
        EXPECT_GT(captions[0].at.y(), top);
        EXPECT_LE(captions[0].at.y(), titleBottom + 1); // the baseline inside the band

        auto* frame = dynamic_cast<test::TPrintedFrame*>(panel->Frame());
        // No frame: the panel prints only its caption.
        if (!frame) {
            EXPECT_TRUE(test::TextsSaying(texts, "content of " + caption).empty());
            continue;
        }
        // The frame paints the panel as large as the screen shows it, at
        // most: the panel is shrunk onto the page as a whole.
        const double screenToPrinter = double(Dpi) / canvas->logicalDpiX();
        EXPECT_LE(frame->PrintedInto.width(), bounds.width() * screenToPrinter);
        EXPECT_GE(frame->PrintedInto.width(), (right - left) * 0.9);
        // How much the frame's printed rectangle is magnified onto the page. The content text
        // should land at the frame's (5, 40) offset times this zoom, within 2 pixels.
        const double zoom = double(right - left) / frame->PrintedInto.width();
        const test::PaintedTexts content = test::TextsSaying(texts, "content of " + caption);
        ASSERT_EQ(content.size(), 1u);
        EXPECT_NEAR(content[0].at.x(), left + (frame->PrintedInto.left() + 5) * zoom, 2);
        EXPECT_NEAR(content[0].at.y(), top + (frame->PrintedInto.top() + 40) * zoom, 2);
        EXPECT_GT(content[0].at.y(), titleBottom);
        EXPECT_LT(content[0].at.y(), bottom);
    }
    EXPECT_FALSE(freed);
}

TEST_F(MainPrintTest, ThePreviewTakesTheWindowsPlaceAndEverythingIsFreedAfterwards)
{
    AddThreePanels();
    QRect previewPlace;
    test::TWhenModal<TPrintPreviewForm> preview([&](TPrintPreviewForm& form) {
        previewPlace = form.geometry();
        EXPECT_FALSE(form.isMaximized());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        form.close();
    });
    window->acPrint->trigger();
    ASSERT_TRUE(preview.Driven());
    // The preview opened exactly over the window, not maximized, with no override cursor left.
    // Once it closed, the printer device was destroyed and no preview widget remains.
    EXPECT_EQ(previewPlace, window->geometry());
    EXPECT_TRUE(printerFreed);
    EXPECT_TRUE(window->findChildren<TdsPrintPreview*>().isEmpty());
    EXPECT_TRUE(test::TakeMessages().isEmpty());
}

TEST_F(MainPrintTest, AFrameThatFailsToPrintLeavesNothingBehindAndShowsTheError)
{
    AddThreePanels(true);
    test::TWhenModal<TPrintPreviewForm> preview([](TPrintPreviewForm& form) { form.close(); });
    window->acPrint->trigger();
    // The failing frame stops printing before any preview appears. Its exception text is shown as
    // a message, and the device, the preview widgets and the override cursor are all gone
    // afterwards.
    EXPECT_FALSE(preview.Driven());
    EXPECT_EQ(test::TakeMessages(), QStringList{"The chart cannot be drawn."});
    EXPECT_TRUE(printerFreed);
    EXPECT_TRUE(window->findChildren<TdsPrintPreview*>().isEmpty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A panel showing a failure prints the message in place of its content; the
// description prints in its band.
TEST_F(MainPrintTest, APanelsFailureAndDescriptionArePrinted)
{
    AddThreePanels();
    TDashboardPanel* north = window->Dashboard()->DesktopPanels().front();
    north->Item()->Description()->SetText(QStringLiteral("Sales of the north"));
    // The frame is told to refresh after the description text changes. The other panel's content
    // must still print beside North's error.
    north->Frame()->UpdateDescription();
    north->ShowError(QStringLiteral("The cube file cannot be opened."));
    QCoreApplication::processEvents();

    bool freed = false;
    TdsPrinterEx printer(std::make_unique<TTrackedPrinterDevice>(log, &freed));
    window->PrintDashboard(printer);
    const QStringList texts = printtest::textsOf(printer.Pages()[0].Metafile());
    EXPECT_TRUE(texts.contains(QStringLiteral("Sales of the north"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("The cube file cannot be opened."))) << texts.join(u'|').toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("content of North")));
    EXPECT_TRUE(texts.contains(QStringLiteral("content of Far away")));
}

} // namespace
} // namespace vornal::desktop
