// The print engine headless, on a fake 600 dpi printer (and without printers):
// unit conversions, the recording lifecycle and its errors, page preparation,
// swapping and the engine's page settings.
#include "PrintTestSupport.h"
#include "dsPrinter.h"

#include "EmfReader.h"
#include "ErrorOf.h"
#include "Exception.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vornal {
namespace {

using namespace printtest;
using test::ErrorOf;

TEST(PrintEngineUnits, ConversionsRoundHalvesToEven)
{
    Engine fine = withPrinters();
    TdsPrinter& p = *fine.printer;
    EXPECT_EQ(p.Resolution(), QSize(600, 600));
    EXPECT_EQ(p.UnitsToPixelsX(254), 600);
    EXPECT_EQ(p.UnitsToPixelsY(2970), 7016); // 7015.7
    EXPECT_EQ(p.UnitsToPixelsX(1), 2);       // 2.36
    EXPECT_EQ(p.PixelsToUnitsX(150), 64);    // 63.5
    EXPECT_EQ(p.PixelsToUnitsY(450), 190);   // 190.5
    EXPECT_EQ(p.PixelsToUnitsX(600), 254);

    // Without printers the screen's resolution counts.
    Engine screen = withoutPrinters(QSize(127, 127));
    TdsPrinter& s = *screen.printer;
    EXPECT_EQ(s.Resolution(), QSize(127, 127));
    EXPECT_EQ(s.UnitsToPixelsX(1), 0); // 0.5
    EXPECT_EQ(s.UnitsToPixelsX(3), 2); // 1.5
    EXPECT_EQ(s.UnitsToPixelsY(5), 2); // 2.5
    EXPECT_EQ(s.UnitsToPixelsY(7), 4); // 3.5
}

TEST(PrintEngineLifecycle, ErrorTextsAndWhatStays)
{
    Engine e = withPrinters();
    TdsPrinter& p = *e.printer;
    EXPECT_EQ(ErrorOf([&] { p.Print(); }), "OnPrint method not assigned.");
    EXPECT_EQ(p.PageCount(), 0);
    EXPECT_EQ(ErrorOf([&] { p.GetCanvas(); }), "Canvas not accessible if printing not in progress.");

    // BeginDoc opens page 1, so two NewPage calls make three pages. Without adjacent pages there
    // is one canvas, and only index 0 is valid.
    p.BeginDoc();
    p.NewPage();
    p.NewPage();
    EXPECT_EQ(ErrorOf([&] { p.BeginDoc(); }), "Can't reset printer while printing in progress.");
    EXPECT_EQ(p.PageCount(), 3);
    EXPECT_EQ(p.CanvasCount(), 1);
    EXPECT_EQ(ErrorOf([&] { p.SetCanvasIndex(1); }), "Canvas index out of bounds (1)");
    EXPECT_EQ(ErrorOf([&] { p.SetCanvasIndex(-1); }), "Canvas index out of bounds (-1)");
    p.EndDoc();
    EXPECT_EQ(ErrorOf([&] { p.GetCanvas(); }), "Canvas not accessible if printing not in progress.");

    // PreparePage counts pages from 1; 0 and 4 fall outside the three pages. Preparing page 3
    // makes it the current page.
    for (int page : {0, 4})
        EXPECT_EQ(ErrorOf([&] { p.PreparePage(nullptr, page); }),
                  "TdsPrinter.PreparePage (Page index out of bounds).");
    EXPECT_NE(p.PreparePage(nullptr, 3), nullptr);
    EXPECT_EQ(p.CurrentPage(), 3);
}

// OnNewPage also fires for the first page opened by BeginDoc. After OnPrint throws, OnEndDoc still
// runs, Printing is false again, and both recorded pages are kept.
TEST(PrintEngineLifecycle, PrintRaisingInTheMiddleStillEndsTheDocument)
{
    Engine e = withPrinters();
    TdsPrinter& p = *e.printer;
    QStringList events;
    p.OnBeginDoc = [&](TdsPrinter&) { events << "begin"; };
    p.OnNewPage = [&](TdsPrinter& s) { events << QStringLiteral("page %1").arg(s.CurrentPage()); };
    p.OnEndDoc = [&](TdsPrinter&) { events << "end"; };
    p.OnPrint = [&](TdsPrinter& s) {
        s.NewPage();
        throw Exception(QStringLiteral("query failed"));
    };
    EXPECT_EQ(ErrorOf([&] { p.Print(); }), "query failed");
    EXPECT_EQ(events.join(", "), "begin, page 1, page 2, end");
    EXPECT_FALSE(p.Printing());
    EXPECT_EQ(p.PageCount(), 2);
}

TEST(PrintEngineLifecycle, CopiesZeroAndChangesWhileRecordingAreIgnored)
{
    Engine e = withPrinters();
    TdsPrinter& p = *e.printer;
    // A copy count of 0 is ignored, as is any change made while recording, so 3 stays.
    p.SetCopies(3);
    p.SetCopies(0);
    EXPECT_EQ(p.Copies(), 3u);
    p.BeginDoc();
    p.SetCopies(5);
    p.EndDoc();
    EXPECT_EQ(p.Copies(), 3u);
}

TEST(PrintEngineCanvas, AdjacentPagesShareFontPenAndBrushChanges)
{
    Engine e = withPrinters();
    TdsPrinter& p = *e.printer;
    p.BeginDoc();
    EXPECT_EQ(p.GetCanvas().font().family(), "Arial");
    EXPECT_EQ(p.GetCanvas().font().pointSize(), 10);
    // AddAdjacentPage returns the new canvas's index. The font, pen, brush, width and escapement
    // set afterwards must reach both canvases, checked by switching through each index.
    EXPECT_EQ(p.AddAdjacentPage(), 1);
    EXPECT_EQ(p.CanvasCount(), 2);
    p.SetFont(QFont(QStringLiteral("Liberation Serif"), 14));
    p.SetPen(QPen(Qt::red, 3));
    p.SetBrush(QBrush(Qt::yellow));
    p.SetFontWidth(50);
    p.SetFontEscapement(900);
    for (int i = 0; i < 2; ++i) {
        p.SetCanvasIndex(i);
        TdsMetafileCanvas& c = p.GetCanvas();
        EXPECT_EQ(c.font().family(), "Liberation Serif");
        EXPECT_EQ(c.font().stretch(), 50);
        EXPECT_EQ(c.Escapement, 900);
        EXPECT_EQ(c.pen().color(), QColor(Qt::red));
        EXPECT_EQ(c.brush().color(), QColor(Qt::yellow));
    }
    p.EndDoc();
    EXPECT_EQ(p.PageCount(), 2);
}

// The inked box of a prepared page played into an image.
QRect inkedBox(emf::EmfPaintDevice& page)
{
    QImage image(page.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    TEMFParser player(painter);
    player.LoadFromMetafile(page);
    player.Play();
    painter.end();
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST(PrintEngineCanvas, EscapementTurnsTextOutAndWidthStretchesIt)
{
    Engine e = withPrinters(QSize(96, 96));
    TdsPrinter& p = *e.printer;
    p.SetPen(QPen(Qt::white)); // no frame to see
    p.SetFont(QFont(QStringLiteral("Arial"), 20));
    // Each call sets a black pen on the canvas itself, so the text is visible while the white
    // printer pen leaves no frame.
    const auto text = [&](int x, int y) {
        p.GetCanvas().setPen(Qt::black);
        p.GetCanvas().TextOut(x, y, QStringLiteral("Revenue"));
    };
    p.BeginDoc();
    text(100, 100);
    p.NewPage();
    p.SetFontEscapement(900);
    text(100, 400);
    p.NewPage();
    // The escapement is reset first, so the third page shows only the effect of the width of 50.
    p.SetFontEscapement(0);
    p.SetFontWidth(50);
    text(100, 100);
    p.EndDoc();

    const QRect plain = inkedBox(*p.PreparePage(nullptr, 1));
    const QRect turned = inkedBox(*p.PreparePage(nullptr, 2));
    const QRect narrow = inkedBox(*p.PreparePage(nullptr, 3));
    EXPECT_GT(plain.width(), 2 * plain.height());
    // TextOut's y is the top of the text, not its baseline.
    EXPECT_NEAR(plain.top(), 100, 8); // the top left is the reference
    // A quarter turn counter-clockwise: the text reads upwards from (100, 400).
    EXPECT_NEAR(turned.height(), plain.width(), 3);
    EXPECT_NEAR(turned.bottom(), 400, 3);
    EXPECT_NEAR(turned.left(), 100, 8);
    EXPECT_NEAR(narrow.width(), plain.width() / 2, plain.width() / 10);
}

// Page 2 recorded in landscape, then the settings turn back to portrait.
TEST(PrintEnginePages, LandscapePageKeepsItsShape)
{
    Engine e = withPrinters();
    TdsPrinter& p = *e.printer;
    p.BeginDoc();
    // The orientation changes after page 1 and before NewPage, so only page 2 is recorded in
    // landscape.
    p.PageSettings().SetOrientation(poLandscape);
    p.NewPage();
    p.EndDoc();
    p.PageSettings().SetOrientation(poPortrait);
    EXPECT_EQ(p.Pages()[0].PageWidth(), 2100);
    EXPECT_EQ(p.Pages()[1].PageWidth(), 2970);
    EXPECT_EQ(p.Pages()[1].PageHeight(), 2100);
    // At 600 dpi, 2970 units is 7016 pixels and 2100 units is 4961 (4960.6).
    EXPECT_EQ(p.PreparePage(nullptr, 2)->size(), QSize(7016, 4961));
    EXPECT_EQ(p.PreparePage(nullptr, 1)->size(), QSize(4961, 7016));
}

TEST(PrintEnginePreparation, EventOrderAndRewrittenTexts)
{
    Engine e = withPrinters();
    TdsPrinter& p = *e.printer;
    recordPages(p, 2);

    struct Marker : TSpecialPageObject {
        QStringList* events;
        void Draw(TdsPrinter& printer, QPainter*) override
        {
            *events << "object";
            printer.GetCanvas().drawText(QPointF(10, 10), QStringLiteral("hot spot"));
        }
    };
    QStringList events;
    auto marker = std::make_unique<Marker>();
    marker->events = &events;
    p.Pages()[1].SpecialObjects.push_back(std::move(marker));
    // OnParseText may edit the text in place. The rewritten "Seite 2" is what ends up in the
    // prepared page.
    p.OnParseText = [&](TEMFParser&, QString& text) {
        events << "text " + text;
        text.replace(QLatin1String("Page"), QLatin1String("Seite"));
    };
    p.OnPrintHeader = [&](TdsPrinter& s) {
        events << QStringLiteral("header %1").arg(s.CurrentPage());
        s.GetCanvas().drawText(QPointF(100, 50), QStringLiteral("Sales report"));
    };
    p.OnPrintFooter = [&](TdsPrinter& s) {
        events << "footer";
        s.GetCanvas().drawText(QPointF(100, 7000), QStringLiteral("%1 of %2").arg(s.CurrentPage()).arg(s.PageCount()));
    };

    const auto prepared = p.PreparePage(nullptr, 2);
    // Preparation order: the recorded texts are played through OnParseText, then the page's
    // special objects are drawn, then the header, then the footer.
    EXPECT_EQ(events.join(", "), "text Page 2, object, header 2, footer");
    EXPECT_EQ(textsOf(prepared->data()).join(", "), "Seite 2, hot spot, Sales report, 2 of 2");
    EXPECT_FALSE(p.Preparing());
    EXPECT_EQ(ErrorOf([&] { p.GetCanvas(); }), "Canvas not accessible if printing not in progress.");

    // A failing header ends the preparation cleanly.
    p.OnPrintHeader = [](TdsPrinter&) { throw Exception(QStringLiteral("header failed")); };
    // After the header throws, Preparing is false again and no canvas is left.
    EXPECT_EQ(ErrorOf([&] { p.PreparePage(nullptr, 1); }), "header failed");
    EXPECT_FALSE(p.Preparing());
    EXPECT_EQ(p.CanvasCount(), 0);
}

TEST(PrintEnginePreparation, BackgroundOnlyWhenAskedForAndPresent)
{
    QTemporaryDir folder;
    const QString picture = folder.filePath("paper.jpg");
    QImage jpeg(40, 60, QImage::Format_RGB32);
    jpeg.fill(QColor(0, 0, 200));
    ASSERT_TRUE(jpeg.save(picture, "JPG"));

    // The brush is cleared so the page is not filled and the background picture can show through.
    Engine e = withPrinters(QSize(60, 60));
    TdsPrinter& p = *e.printer;
    p.SetBrush(Qt::NoBrush); // a filled page would hide its background
    // Set before BeginDoc, this picture belongs to page 1.
    p.SetBackground(picture);
    p.BeginDoc();
    p.NewPage();
    p.SetBackground(folder.filePath("missing.jpg")); // also the current page's
    p.EndDoc();

    const auto blueAt = [&](int page) {
        const auto prepared = p.PreparePage(nullptr, page);
        QImage image(prepared->size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        TEMFParser player(painter);
        player.LoadFromMetafile(*prepared);
        player.Play();
        painter.end();
        // Checks only the centre pixel: a strong blue with little red means the blue JPG
        // background was drawn.
        return image.pixelColor(image.width() / 2, image.height() / 2).blue() > 150
            && image.pixelColor(image.width() / 2, image.height() / 2).red() < 60;
    };
    // PrintBackground is off here, so even page 1 is prepared without its picture.
    EXPECT_FALSE(blueAt(1));
    p.PrintBackground = true;
    EXPECT_TRUE(blueAt(1));
    EXPECT_FALSE(blueAt(2)); // its picture is missing: the page without it
}

TEST(PrintEngineSwap, OnlyTheLastPagesStayInMemoryAndAllPrepareAlike)
{
    QTemporaryDir folder;
    Engine plain = withPrinters();
    recordPages(*plain.printer, 3);

    Engine swapped = withPrinters();
    TdsPrinter& p = *swapped.printer;
    // With SwapPages 1, only the last recorded page stays in memory. The earlier pages go to a
    // file whose name begins with "dsPrinter", placed in SwapPath.
    p.SwapPages = 1;
    p.SwapPath = folder.path();
    recordPages(p, 3);
    const QString swapFile = p.Pages().SwapFileName();
    EXPECT_TRUE(QFileInfo(swapFile).fileName().startsWith("dsPrinter"));
    EXPECT_EQ(QFileInfo(swapFile).absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
    EXPECT_EQ(p.Pages().InMemoryCount(), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p.Pages()[i].InMemory, i == 2) << i;
        EXPECT_EQ(p.Pages()[i].Swapped, i < 2) << i;
    }
    // Each prepared page must match an engine that never swapped, including page 1 again after
    // other pages were loaded.
    for (int n : {1, 2, 3, 1})
        EXPECT_EQ(p.PreparePage(nullptr, n)->data(), plain.printer->PreparePage(nullptr, n)->data()) << n;
    const qint64 written = QFileInfo(swapFile).size();
    for (int n : {3, 2, 1})
        p.PreparePage(nullptr, n);
    // Preparing the pages again leaves the file size unchanged, so a page is written to the swap
    // file only once.
    EXPECT_EQ(QFileInfo(swapFile).size(), written); // a page goes to the file once
    EXPECT_EQ(p.Pages().InMemoryCount(), 1);

    // A damaged swap file: the page fails to load, nothing crashes.
    {
        QFile file(swapFile);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The swap file is cut to 10 bytes, so loading page 2 from it fails with a metafile error.
        file.resize(10);
    }
    EXPECT_EQ(ErrorOf([&] { p.PreparePage(nullptr, 2); }), "Invalid metafile record");

    // Destroying the printer deletes its swap file.
    swapped.printer.reset();
    EXPECT_FALSE(QFile::exists(swapFile));
}

TEST(PrintEngineSwap, ALongDocumentKeepsTwentyPagesInMemoryByDefault)
{
    Engine e = withPrinters();
    // Without SwapPages set, 30 pages leave 20 in memory and the rest in a swap file. Pages from
    // both places still give back their "Page N" text.
    recordPages(*e.printer, 30);
    EXPECT_EQ(e.printer->Pages().InMemoryCount(), 20);
    EXPECT_TRUE(QFile::exists(e.printer->Pages().SwapFileName()));
    for (int n : {1, 15, 30})
        EXPECT_EQ(textsOf(e.printer->PreparePage(nullptr, n)->data()), QStringList{QStringLiteral("Page %1").arg(n)});
}

TEST(PrintEngineSettings, MarginsAndPaperSizes)
{
    TdsPageSettings settings;
    int changes = 0;
    settings.OnChange = [&](TdsPageSettings&) { ++changes; };
    // The second SetLeft(100) changes nothing and fires no OnChange, so two changes are counted.
    settings.Margins().SetLeft(100);
    settings.Margins().SetLeft(100);
    settings.Margins().SetMargin(TdsMargins::miBottom, 150);
    EXPECT_EQ(changes, 2);
    // 2000 is A4's 2100 width less the left margin of 100, and 2820 is the 2970 height less the
    // bottom margin of 150.
    EXPECT_EQ(settings.GetPrintableWidth(), 2000);
    EXPECT_EQ(settings.GetPrintableHeight(), 2820);

    settings.SetPageSize(psLetter);
    EXPECT_EQ(QSize(settings.PageWidth(), settings.PageHeight()), QSize(2159, 2794));
    EXPECT_FALSE(settings.IsPageWidthStored());
    // Switching to psCustom keeps Letter's 2159 x 2794 as the stored custom size.
    settings.SetPageSize(psCustom);
    EXPECT_EQ(QSize(settings.PageWidth(), settings.PageHeight()), QSize(2159, 2794));
    EXPECT_TRUE(settings.IsPageWidthStored());
    // In landscape, GetPageWidth returns the long side, 2794, and the printable width becomes 2794
    // - 100 = 2694.
    settings.SetOrientation(poLandscape);
    EXPECT_EQ(settings.GetPageWidth(), 2794);
    EXPECT_EQ(settings.GetPrintableWidth(), 2694);

    TdsPageSettings copy;
    // Assign copies the page size, orientation and margins.
    copy.Assign(settings);
    EXPECT_EQ(copy.PageSize(), psCustom);
    EXPECT_EQ(copy.Orientation(), poLandscape);
    EXPECT_EQ(copy.Margins().Bottom(), 150);
}

} // namespace
} // namespace vornal
