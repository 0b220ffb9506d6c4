// The preview window driven as a user would: pages, zoom, keys, rulers, grid
// and margins, a page that fails to prepare, and the print dialog reaching
// the fake printer.
#include "PreviewTestSupport.h"
#include "SampleDashboardPage.h"
#include "dsCtrls.h"
#include "dsRuler.h"

#include "ErrorOf.h"
#include "Exception.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace vornal {
namespace {

using namespace printtest;
using namespace vornal::test;

// Page object whose Draw throws, so any page carrying it cannot be prepared; the tests expect its
// message to reach the user or the caller unchanged.
struct FailingObject : TSpecialPageObject {
    void Draw(TdsPrinter&, QPainter*) override { throw Exception(QStringLiteral("Not implemented: EMR_ALPHABLEND")); }
};

// Page object that draws nothing and counts each Click through a counter the test owns, which must
// outlive the object.
struct ClickedObject : TSpecialPageObject {
    int* clicks;
    explicit ClickedObject(int* counter) : clicks(counter) {}
    void Draw(TdsPrinter&, QPainter*) override {}
    void Click() override { ++*clicks; }
};

// The default fixture records three pages, so the first and prior buttons start disabled and the
// next and last buttons enabled.
TEST(PrintPreview, PagesAndNavigation)
{
    PreviewFixture f;
    TPrintPreviewForm& form = f.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Preview  (Quarterly report)"));
    EXPECT_EQ(form.geometry(), QRect(20, 20, 808, 601));
    EXPECT_EQ(form.PageStatusText(), QStringLiteral("Page 1 of 3"));
    EXPECT_FALSE(form.bFirst->isEnabled());
    EXPECT_FALSE(form.bPrior->isEnabled());
    EXPECT_TRUE(form.bNext->isEnabled());
    EXPECT_TRUE(form.bLast->isEnabled());
    // Kept so that a later return to page 1 can be checked to redraw an identical sheet.
    const QImage first = form.SheetImage();
    ASSERT_FALSE(first.isNull());

    // Keys go to the scroll box, which turns End, Home, PageUp and PageDown into page moves.
    key(form.ScrollBox1, Qt::Key_End);
    EXPECT_EQ(f.preview.CurrentPreviewPage, 3);
    EXPECT_EQ(form.PageStatusText(), QStringLiteral("Page 3 of 3"));
    EXPECT_FALSE(form.bNext->isEnabled());
    EXPECT_FALSE(form.bLast->isEnabled());
    EXPECT_TRUE(form.bPrior->isEnabled());
    EXPECT_NE(form.SheetImage(), first) << "the sheet shows the third page";

    // Each pair is a key and the page expected after it, starting from page 3: PageUp gives 2,
    // PageDown gives 3, a second PageDown stays at 3 (clamped), Home gives 1, and PageUp on page 1
    // stays at 1.
    const std::pair<int, int> keys[] = {
        {Qt::Key_PageUp, 2}, {Qt::Key_PageDown, 3}, {Qt::Key_PageDown, 3}, {Qt::Key_Home, 1}, {Qt::Key_PageUp, 1}};
    for (const auto& [k, page] : keys) {
        key(form.ScrollBox1, k);
        EXPECT_EQ(f.preview.CurrentPreviewPage, page) << k;
    }
    EXPECT_EQ(form.SheetImage(), first);
    form.bNext->click();
    EXPECT_EQ(form.PageStatusText(), QStringLiteral("Page 2 of 3"));
}

// A preset current page outside 1..pages is clamped when the window shows: 9 of 3 shows page 3,
// and 0 shows page 1.
TEST(PrintPreview, PageNumberClampedAndCounted)
{
    struct Case {
        int pages, current;
        const char* text;
    };
    for (const Case& c : {Case{3, 9, "Page 3 of 3"}, Case{5, 2, "Page 2 of 5"}, Case{3, 0, "Page 1 of 3"}}) {
        PreviewFixture f(c.pages);
        f.preview.CurrentPreviewPage = c.current;
        EXPECT_EQ(f.show().PageStatusText(), QString::fromLatin1(c.text));
    }
}

// Zoom in adds a quarter of the percent with integer division: 100 to 125, then 125 + 31 = 156,
// and so on up to 472. One more step would give 472 + 118 = 590, above the 499 limit, so 472
// stays.
TEST(PrintPreview, ZoomSteps)
{
    PreviewFixture f;
    TPrintPreviewForm& form = f.show();
    EXPECT_EQ(f.preview.Zoom, tzWholePage);
    // Resets to 100 percent so each series starts alike. At 100 percent the sheet is A4 at 96
    // pixels per inch, which is 794 x 1123.
    const auto from100 = [&] {
        f.preview.Zoom = tzZoomPercent;
        f.preview.SetZoomPercent(100);
        form.LayoutPage();
        EXPECT_EQ(form.PaintBox1->size(), QSize(794, 1123));
    };
    from100();
    QList<int> in;
    for (int i = 0; i < 8; ++i) {
        form.bZoomIn->click();
        in << f.preview.ZoomPercent();
    }
    EXPECT_EQ(in, (QList<int>{125, 156, 195, 243, 303, 378, 472, 472}));

    from100();
    QList<int> out;
    // Zoom out takes a quarter off each time: 100 to 75, 75 - 18 = 57, then 43, 33 and 25, after
    // which the button is disabled.
    while (form.bZoomOut->isEnabled()) {
        form.bZoomOut->click();
        out << f.preview.ZoomPercent();
    }
    EXPECT_EQ(out, (QList<int>{75, 57, 43, 33, 25}));
    // 1123 * 25 / 100 = 280.75, truncated to 280.
    EXPECT_EQ(form.PaintBox1->height(), 280);
    EXPECT_EQ(f.preview.Zoom, tzZoomPercent);

    form.bWholePage->click();
    // In whole page mode the sheet height is the scroll area's viewport height less a 5 pixel gap.
    EXPECT_EQ(form.PaintBox1->height(), form.ScrollBox1->maximumViewportSize().height() - 5);
}

// A value outside 11..499 is ignored and the previous percent kept. Starting from the default 100,
// both 500 and 10 leave 100, while -5 and 1000 leave the 11 set just before.
TEST(PrintPreview, ZoomPercentTakesOnlyElevenTo499)
{
    TdsPrintPreview preview;
    const std::pair<int, int> cases[] = {{500, 100}, {10, 100}, {499, 499}, {11, 11}, {-5, 11}, {1000, 11}};
    for (const auto& [value, kept] : cases) {
        preview.SetZoomPercent(value);
        EXPECT_EQ(preview.ZoomPercent(), kept) << value;
    }
}

// Page sizes are in tenths of a millimetre, with a client of 700 x 500 at 96 dpi. In the tall
// whole-page case the height is 500 - 5 = 495, the width is 495 * 2100 / 2970 = 350, and the
// percent is 495 / 1122.5 (A4 height at 100%), which gives 44. With page width, the width is 700 -
// 30 = 670, the height is 670 * 2970 / 2100 = 948, and the percent is 84. At 125% the width is
// 2100 / 254 * 96 * 1.25 = 992.
TEST(PrintPreview, BoxSizeFormulas)
{
    struct Case {
        const char* name;
        TZoom zoom;
        int percent;
        QSize client, page;
        TPreviewBox box;
    };
    const QSize a4(2100, 2970), a4Landscape(2970, 2100);
    // In the too-wide case a height of 495 would need a width of 700, more than the 600 client, so
    // the width becomes 588 and the height follows as 588 * 2100 / 2970 = 416. An empty page gives
    // a zero box at 100%.
    const Case cases[] = {
        {"whole page, tall", tzWholePage, 100, QSize(700, 500), a4, {350, 495, 44}},
        {"whole page, wide, fits", tzWholePage, 100, QSize(700, 500), a4Landscape, {700, 495, 62}},
        {"whole page, too wide", tzWholePage, 100, QSize(600, 500), a4Landscape, {588, 416, 52}},
        {"page width", tzPageWidth, 100, QSize(700, 500), a4, {670, 948, 84}},
        {"percent", tzZoomPercent, 125, QSize(700, 500), a4, {992, 1403, 125}},
        {"empty page", tzWholePage, 100, QSize(700, 500), QSize(0, 0), {0, 0, 100}},
    };
    for (const Case& c : cases) {
        const TPreviewBox box = PreviewBoxSize(c.zoom, c.percent, c.client, c.page, 96);
        EXPECT_EQ(box.Width, c.box.Width) << c.name;
        EXPECT_EQ(box.Height, c.box.Height) << c.name;
        EXPECT_EQ(box.ZoomPercent, c.box.ZoomPercent) << c.name;
    }
}

TEST(PrintPreview, Keys)
{
    // The second argument false gives a fixture with no printers, which the print button checks
    // below depend on.
    PreviewFixture f(3, false);
    TPrintPreviewForm& form = f.show();
    QWidget* target = form.ScrollBox1;
    key(target, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(f.preview.Zoom, tzPageWidth);
    key(target, Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(f.preview.Zoom, tzWholePage);
    const int whole = f.preview.ZoomPercent();
    // Only the keypad plus zooms; the main keyboard plus leaves the mode at whole page.
    key(target, Qt::Key_Plus); // not the keypad
    EXPECT_EQ(f.preview.Zoom, tzWholePage);
    // A keypad zoom switches to percent mode and starts from the whole-page percent, adding a
    // quarter of it with integer division.
    key(target, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(f.preview.Zoom, tzZoomPercent);
    EXPECT_EQ(f.preview.ZoomPercent(), whole + whole / 4);
    key(target, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(f.preview.ZoomPercent(), (whole + whole / 4) - (whole + whole / 4) / 4);

    // No printers: Ctrl+P does nothing, as the disabled button.
    EXPECT_FALSE(form.bPrint->isEnabled());
    key(target, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Escape closes the window, but it is only destroyed once deferred deletions are processed, so
    // Form() is checked after flushDeletes.
    key(target, Qt::Key_Escape);
    flushDeletes();
    EXPECT_EQ(f.preview.Form(), nullptr);
}

// Page 2 carries the failing object. Moving to it shows the error, still moves the status to page
// 2 and leaves the sheet image null, so the paint box paints plain white. Page 3 then prepares
// normally.
TEST(PrintPreview, PageThatFailsToPrepare)
{
    PreviewFixture f;
    f.engine.printer->Pages()[1].SpecialObjects.push_back(std::make_unique<FailingObject>());
    TPrintPreviewForm& form = f.show();
    form.bNext->click();
    EXPECT_EQ(errorsShown(), QStringList{QStringLiteral("Not implemented: EMR_ALPHABLEND")});
    EXPECT_EQ(form.PageStatusText(), QStringLiteral("Page 2 of 3"));
    EXPECT_TRUE(form.SheetImage().isNull()) << "the sheet stays empty";
    const QImage sheet = form.PaintBox1->grab().toImage();
    EXPECT_EQ(sheet.pixel(sheet.width() / 2, sheet.height() / 2), qRgb(255, 255, 255));
    form.bNext->click();
    EXPECT_FALSE(form.SheetImage().isNull());

    // On showing, the caller gets the error and no window stays.
    PreviewFixture g;
    g.engine.printer->Pages()[0].SpecialObjects.push_back(std::make_unique<FailingObject>());
    // When the first page fails during ShowPreview, the exception reaches the caller and no window
    // is kept.
    EXPECT_EQ(ErrorOf([&] { g.preview.ShowPreview(false); }), QStringLiteral("Not implemented: EMR_ALPHABLEND"));
    EXPECT_EQ(g.preview.Form(), nullptr);
}

// A left click on the object calls its Click and does not zoom. A left click elsewhere on the page
// zooms in by a quarter, and a right click zooms out by a quarter even over the object, without
// clicking it.
TEST(PrintPreview, ClickOnPage)
{
    PreviewFixture f;
    int clicks = 0;
    // The object covers the page's top left quarter (units).
    auto object = std::make_unique<ClickedObject>(&clicks);
    // Half of A4's 2100 x 2970 tenths of a millimetre in each direction, which is the top left
    // quarter.
    object->Width = 1050;
    object->Height = 1485;
    f.engine.printer->Pages()[0].SpecialObjects.push_back(std::move(object));
    TPrintPreviewForm& form = f.show();
    const int whole = f.preview.ZoomPercent();
    click(form.PaintBox1, QPoint(10, 10));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(f.preview.ZoomPercent(), whole);
    click(form.PaintBox1, QPoint(form.PaintBox1->width() - 10, form.PaintBox1->height() - 10));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(f.preview.ZoomPercent(), whole + whole / 4);
    click(form.PaintBox1, QPoint(10, 10), Qt::RightButton);
    EXPECT_EQ(f.preview.ZoomPercent(), (whole + whole / 4) - (whole + whole / 4) / 4);
    EXPECT_EQ(clicks, 1);
}

// A page laid out on A4, then Letter chosen: the sheet is Letter, the page
// on it shrunk alike both ways (a square stays square), and the status names it.
TEST(PrintPreview, ThePaperChosenAfterRecordingIsTheSheet)
{
    // Zero pages, so the test records its own single page.
    PreviewFixture f(0);
    TdsPrinter& p = *f.engine.printer;
    p.SetPen(QPen(Qt::NoPen));
    p.BeginDoc();
    p.GetCanvas().fillRect(QRect(600, 600, 1200, 1200), Qt::black);
    p.EndDoc();
    // Code 1 is Letter, 2159 x 2794 tenths of a millimetre, chosen after the page was recorded on
    // A4.
    p.MatchPaperSize(1);
    TPrintPreviewForm& form = f.show();
    EXPECT_EQ(form.PaperStatusText(), QStringLiteral("Letter (215x279)"));
    const QImage sheet = form.SheetImage();
    ASSERT_FALSE(sheet.isNull());
    EXPECT_NEAR(double(sheet.width()) / sheet.height(), 2159.0 / 2794, 0.01);
    // Bounding box of all dark pixels. A square whose sides differ by at most 2 pixels shows the
    // page was scaled by one factor in both directions.
    QRect square;
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x)
            if (qGray(sheet.pixel(x, y)) < 80)
                square |= QRect(x, y, 1, 1);
    ASSERT_FALSE(square.isEmpty());
    EXPECT_LE(std::abs(square.width() - square.height()), 2) << square.width() << "x" << square.height();
}

TEST(PrintPreview, RulersGridAndMargins)
{
    PreviewFixture f;
    // 300 tenths of a millimetre, which is 30 mm.
    f.engine.printer->PageSettings().Margins().SetLeft(300);
    TPrintPreviewForm& form = f.show();
    EXPECT_EQ(form.PaperStatusText(), QStringLiteral("A4 (210x297)"));
    // Ruler ends are in millimetres, so A4 gives 210 and 297.
    EXPECT_EQ(form.HRuler->RulerEnd(), 210);
    EXPECT_EQ(form.VRuler->RulerEnd(), 297);
    // Each ruler is 3 pixels shorter than the paint box along its length.
    EXPECT_EQ(form.HRuler->width(), form.PaintBox1->width() - 3);
    EXPECT_EQ(form.VRuler->height(), form.PaintBox1->height() - 3);

    // Moving over the page moves both hair lines.
    move(form.PaintBox1, QPoint(40, 70));
    EXPECT_EQ(form.HRuler->HairPosition(), 40);
    EXPECT_EQ(form.VRuler->HairPosition(), 70);

    // Grabs the paint box again on each call, so every check sees the current drawing.
    const auto pixel = [&](int x, int y) { return form.PaintBox1->grab().toImage().pixel(x, y); };
    form.HRuler->Recalculate();
    // The grid line is drawn at the ruler's first long unit, converted to pixels. Recalculate is
    // called first so the ruler's scale matches the current sheet.
    const int gridX = form.HRuler->ValueToPixel(form.HRuler->LongUnit());
    // The margin line lies at 300 / 2100 of the sheet width.
    const int marginX = int(std::lround(300.0 * form.PaintBox1->width() / 2100));
    // Before anything is switched on, both positions near the top edge are white.
    EXPECT_EQ(pixel(gridX, 5), qRgb(255, 255, 255));
    EXPECT_EQ(pixel(marginX, 5), qRgb(255, 255, 255));
    // The margins toggle draws the margin line in dark green without drawing the grid, and its
    // tooltip turns into the hide action.
    form.bMargins->click();
    EXPECT_EQ(form.bMargins->toolTip(), QStringLiteral("Hide margins"));
    EXPECT_EQ(pixel(marginX, 5), qRgb(0, 128, 0));
    EXPECT_EQ(pixel(gridX, 5), qRgb(255, 255, 255));
    form.bGrid->click();
    EXPECT_TRUE(f.preview.ShowGrid);
    EXPECT_EQ(form.bGrid->toolTip(), QStringLiteral("Hide grid"));
    EXPECT_EQ(pixel(gridX, 5), QColor(Qt::gray).rgb());

    // Hiding the rulers shrinks their panels to 5 pixels. Showing them again restores 38.
    form.bRulers->click();
    EXPECT_FALSE(f.preview.ShowRulers);
    EXPECT_EQ(form.pHorz->height(), 5);
    EXPECT_EQ(form.pVert->width(), 5);
    EXPECT_FALSE(form.HRuler->isVisible());
    EXPECT_EQ(form.bRulers->toolTip(), QStringLiteral("Show ruler"));
    form.bRulers->click();
    EXPECT_EQ(form.pHorz->height(), 38);
    EXPECT_TRUE(form.HRuler->isVisible());
}

// Prints through the dialog; returns the first text of each printed side.
QStringList printThroughDialog(PreviewFixture& f, const std::function<void(TPrintFromPreview&)>& choose)
{
    f.engine.log->sides.clear();
    answerNextDialog<TPrintFromPreview>([choose](TPrintFromPreview& d) {
        choose(d);
        d.btnPrinter->click();
    });
    f.preview.Form()->bPrint->click();
    QStringList pages;
    for (const QByteArray& side : f.engine.log->sides)
        pages << textsOf(side).value(0);
    return pages;
}

// OnPrint records each print that goes through; the bad range at the end adds no entry. After
// bNext the current page is 2, which the "current page" choice prints.
TEST(PrintPreview, PrintDialogRangesReachThePrinter)
{
    PreviewFixture f;
    QList<std::pair<TPrintType, QString>> told;
    f.preview.OnPrint = [&told](TdsPrintPreview&, TPrintType type, const QString& name) { told.append({type, name}); };
    TPrintPreviewForm& form = f.show();
    form.bNext->click();

    // By default the dialog selects all pages, the first printer ("Office") and range kind 0.
    EXPECT_EQ(printThroughDialog(f, [](TPrintFromPreview& d) {
                  EXPECT_TRUE(d.rbAll->isChecked());
                  EXPECT_EQ(d.cbPrinter->currentText(), QStringLiteral("Office"));
                  EXPECT_EQ(d.RangeKind(), 0);
              }),
              (QStringList{"Page 1", "Page 2", "Page 3"}));
    EXPECT_EQ(printThroughDialog(f, [](TPrintFromPreview& d) { d.rbCurrent->setChecked(true); }),
              QStringList{"Page 2"});
    // Choosing the current page stores its number as the printer's range text.
    EXPECT_EQ(f.engine.printer->PagesToPrint, QStringLiteral("2"));
    EXPECT_EQ(printThroughDialog(f, [](TPrintFromPreview& d) {
                  // Typing "3,1" into the pages field switches the range kind to pages (2). With
                  // two collated copies this prints 3, 1, 3, 1.
                  for (const auto& [k, text] : {std::pair{Qt::Key_3, "3"}, {Qt::Key_Comma, ","}, {Qt::Key_1, "1"}})
                      key(d.ePagesToPrint, k, Qt::NoModifier, QString::fromLatin1(text));
                  EXPECT_EQ(d.RangeKind(), 2) << "typing selects Pages";
                  d.udCopies->setValue(2);
                  d.cbCollate->setChecked(true);
              }),
              (QStringList{"Page 3", "Page 1", "Page 3", "Page 1"}));
    EXPECT_EQ(f.engine.printer->Copies(), 2u);
    EXPECT_TRUE(f.engine.printer->Collate);
    EXPECT_EQ(told.size(), 3);
    EXPECT_EQ(told.last(), std::make_pair(ptPrint, QStringLiteral("3,1")));

    // A bad range prints nothing and says why.
    EXPECT_TRUE(printThroughDialog(f, [](TPrintFromPreview& d) {
                    d.rbPages->setChecked(true);
                    d.ePagesToPrint->setText(QStringLiteral("2-x"));
                }).isEmpty());
    EXPECT_EQ(errorsShown(), QStringList{QStringLiteral("'x' is not a valid integer value")});
    EXPECT_EQ(told.size(), 3);
    EXPECT_TRUE(form.ToolBar1->isEnabled());
}

// The dialog takes the copies (4) and the selected printer (index 1, "Draft") from the printer,
// and limits copies to 1..99.
TEST(PrintPreview, DialogFilledFromEngineAndProperties)
{
    PreviewFixture f;
    f.engine.printer->SetCopies(4);
    f.engine.printer->SetPrinterIndex(1);
    TPrintFromPreview dialog;
    dialog.SetPrinter(f.engine.printer.get());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Print"));
    EXPECT_EQ(dialog.cbPrinter->count(), 2);
    EXPECT_EQ(dialog.cbPrinter->currentText(), QStringLiteral("Draft"));
    EXPECT_EQ(dialog.udCopies->value(), 4);
    EXPECT_EQ(dialog.udCopies->maximum(), 99);
    EXPECT_EQ(dialog.udCopies->minimum(), 1);
    // The copies label shows its whole text, left of the spin box.
    EXPECT_GE(dialog.lblCopies->width(), dialog.lblCopies->sizeHint().width());
    EXPECT_LE(dialog.lblCopies->geometry().right(), dialog.udCopies->x());

    // Both the properties button and a click on the copies label open the printer's document
    // properties dialog, so two dialog calls are logged.
    f.engine.log->calls.clear();
    dialog.btnProperties->click();
    click(dialog.lblCopies, QPoint(3, 3));
    EXPECT_EQ(f.engine.log->calls.filter(QStringLiteral("dialog")).size(), 2);

    // setCurrentIndex does not emit the QComboBox activated signal, so it is emitted by hand to
    // apply the choice to the printer.
    dialog.cbPrinter->setCurrentIndex(0);
    emit dialog.cbPrinter->activated(0);
    EXPECT_EQ(f.engine.printer->PrinterName(), QStringLiteral("Office"));

    // Export mode resizes and retitles the dialog, hides the printer group and shows the
    // open-document check box.
    dialog.ShowAsExport(true);
    EXPECT_EQ(dialog.size(), QSize(392, 231));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Export to JPG"));
    EXPECT_EQ(dialog.btnJPG->pos(), QPoint(176, 166));
    EXPECT_EQ(dialog.btnCancel->pos(), QPoint(280, 166));
    EXPECT_FALSE(dialog.gbPrinter->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.cbOpenDoc->isVisibleTo(&dialog));
}

// The handler runs its checks only on the first page sent. While sending, the toolbar is disabled,
// closing is refused and navigation keys are ignored, so the page stays at 1. Afterwards all of
// this is restored.
TEST(PrintPreview, CommandsAndClosingOffWhileSending)
{
    PreviewFixture f;
    TPrintPreviewForm& form = f.show();
    bool checked = false;
    f.engine.printer->OnPageSentToPrinter = [&](TdsPrinter&, int) {
        if (checked)
            return;
        checked = true;
        EXPECT_TRUE(form.Sending());
        EXPECT_FALSE(form.ToolBar1->isEnabled());
        EXPECT_FALSE(form.close());
        key(form.ScrollBox1, Qt::Key_End);
        EXPECT_EQ(f.preview.CurrentPreviewPage, 1);
    };
    printThroughDialog(f, [](TPrintFromPreview&) {});
    EXPECT_TRUE(checked);
    EXPECT_FALSE(form.Sending());
    EXPECT_TRUE(form.ToolBar1->isEnabled());
}

// Execute and ShowPreview fail without a printer. One printer serves two previews; resetting it
// clears the printer of both and takes the fixture's open window with it.
TEST(PrintPreview, EngineAndPrinterLifetime)
{
    TdsPrintPreview preview;
    EXPECT_EQ(ErrorOf([&] { preview.Execute(); }), QStringLiteral("Printer not assigned"));
    {
        PreviewFixture f;
        f.show();
        preview.SetPrinter(f.engine.printer.get());
        f.preview.SetPrinter(nullptr);
        f.preview.SetPrinter(f.engine.printer.get());
        f.engine.printer.reset();
        EXPECT_EQ(preview.Printer(), nullptr);
        EXPECT_EQ(f.preview.Printer(), nullptr);
        EXPECT_EQ(f.preview.Form(), nullptr) << "the window goes with the engine";
    }
    EXPECT_EQ(ErrorOf([&] { preview.ShowPreview(false); }), QStringLiteral("Printer not assigned"));
}

TEST(PrintPreview, ModalExecuteReturnsWhenClosed)
{
    PreviewFixture f;
    // Execute runs a modal loop and returns only once the window closes, so the close is queued to
    // run inside that loop. ASSERT_NE here leaves only the lambda.
    QTimer::singleShot(0, [&f] {
        ASSERT_NE(f.preview.Form(), nullptr);
        EXPECT_TRUE(f.preview.Form()->isModal());
        f.preview.Form()->bClose->click();
    });
    f.preview.Execute();
    EXPECT_EQ(f.preview.Form(), nullptr);
}

TEST(PrintPreview, ScreenshotOfSamplePage)
{
    PreviewFixture f(0);
    TdsPrinter& printer = *f.engine.printer;
    // Units are tenths of a millimetre: 15 mm side margins, 20 mm top and bottom, and 10 mm header
    // and footer distances.
    TdsMargins& margins = printer.PageSettings().Margins();
    margins.SetLeft(150);
    margins.SetRight(150);
    margins.SetTop(200);
    margins.SetBottom(200);
    margins.SetHeaderFromEdge(100);
    margins.SetFooterFromEdge(100);
    printer.BeginDoc();
    // The sample page is drawn at kSamplePageDpi, so it is scaled by the printer's horizontal
    // resolution over that value.
    paintSamplePage(printer.GetCanvas(), printer.Resolution().width() / double(kSamplePageDpi));
    printer.EndDoc();
    TPrintPreviewForm& form = f.show();
    form.bMargins->click();
    const QImage shot = form.grab().toImage();
    ASSERT_TRUE(shot.save(screenshotPath(QStringLiteral("print-preview.png"))));
    // The green margin line on the sheet, seen through the window.
    const QPoint sheet = form.PaintBox1->mapTo(&form, QPoint(0, 0));
    // The left margin of 150 tenths of a millimetre, as a share of the 2100-wide sheet, checked 2
    // pixels below the sheet's top in window coordinates.
    const int marginX = int(std::lround(150.0 * form.PaintBox1->width() / 2100));
    EXPECT_EQ(shot.pixel(sheet.x() + marginX, sheet.y() + 2), qRgb(0, 128, 0));
}

} // namespace
} // namespace vornal
