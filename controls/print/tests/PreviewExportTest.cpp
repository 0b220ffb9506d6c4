// PDF and JPG exports of the preview, read back: page counts, titles and
// sizes with poppler's tools, pictures with Qt's readers, and the PDF's
// rendering against the preview's own sheet.
#include "PreviewTestSupport.h"
#include "SampleDashboardPage.h"

#include "ErrorOf.h"
#include "Exception.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace vornal {
namespace {

using namespace printtest;
using namespace vornal::test;

// Starts the program and waits up to 60 seconds for it. On a timeout, a start failure or a nonzero
// exit code, it returns a parenthesised note with the program's stderr instead of its output.
// Callers that parse the result then see a mismatch in their expectations rather than an empty
// string.
QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("(%1 failed: %2)").arg(program, QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// "Pages", "Title" and the size of every page ("595 x 864").
struct PdfFacts {
    int pages = 0;
    QString title;
    QStringList sizes;
};

// Reads pdfinfo's text line by line. With -l 99, pdfinfo prints one "Page N size:" line per page,
// up to page 99, so sizes gets one entry per page in page order.
PdfFacts pdfFacts(const QString& file)
{
    PdfFacts facts;
    const QString info = runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-l"), QStringLiteral("99"), file});
    for (const QString& line : info.split(u'\n')) {
        // section(':', 1) keeps everything after the first colon, so a title that itself contains
        // colons stays whole.
        const QString value = line.section(u':', 1).trimmed();
        // "Pages:" is tested before the generic "Page" branch. The per-page lines ("Page    1
        // size: ...") do not start with "Pages:", and other "Page" lines without "size:", such as
        // rotation, fall through unused.
        if (line.startsWith(QLatin1String("Pages:")))
            facts.pages = value.toInt();
        else if (line.startsWith(QLatin1String("Title:")))
            facts.title = value;
        else if (line.startsWith(QLatin1String("Page")) && line.contains(QLatin1String("size:"))) {
            // "Page    1 size: 595.276 x 841.89 pts (A4)"
            const QStringList parts = line.section(QLatin1String("size:"), 1).simplified().split(u' ');
            facts.sizes << QStringLiteral("%1 x %2").arg(qRound(parts.value(0).toDouble())).arg(qRound(parts.value(2).toDouble()));
        }
    }
    return facts;
}

// An unreadable or missing file gives an empty array, so it compares unequal to any non-empty
// expected content.
QByteArray readAll(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE needs a void function; a failed open returns from this helper only, and the calling
// test goes on.
void writeAll(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A document of the given page settings whose pages are recorded in Orientation.
void recordWith(TdsPrinter& printer, TPaperSize size, TPaperOrientation orientation, int pages, QSize custom = {})
{
    // The custom width and height apply only to psCustom. The orientation is set before recording,
    // so every recorded page carries it.
    printer.PageSettings().SetPageSize(size);
    if (size == psCustom) {
        printer.PageSettings().SetPageWidth(custom.width());
        printer.PageSettings().SetPageHeight(custom.height());
    }
    printer.PageSettings().SetOrientation(orientation);
    recordPages(printer, pages);
}

// Sizes are in PDF points. Fanfold's 210 mm is 595 pt and 12 in is 864 pt. The custom 1000 x 2000
// units (100 x 200 mm) become 283 x 567 pt, shown turned as "567 x 283". The kind 0 case exports
// all three pages, kind 1 exports one page with no range, and kind 2 takes the range text.
TEST(PdfExport, PagesTitleAndSizes)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        TPaperSize size;
        QSize custom;
        TPaperOrientation recorded, after;
        const char* pages;
        int kind;
        QStringList sizes;
    };
    const Case cases[] = {
        {"A4, pages 2-3", psA4, {}, poPortrait, poPortrait, "2-3", 2, {"595 x 842", "595 x 842"}},
        {"Fanfold", psFanfold210x12in, {}, poPortrait, poPortrait, "", 0, {"595 x 864", "595 x 864", "595 x 864"}},
        {"Fanfold landscape", psFanfold210x12in, {}, poLandscape, poLandscape, "1", 2, {"864 x 595"}},
        {"custom landscape", psCustom, QSize(1000, 2000), poLandscape, poLandscape, "", 1, {"567 x 283"}},
        {"landscape page, settings turned portrait", psA4, {}, poLandscape, poPortrait, "1", 2, {"842 x 595"}},
        {"Letter, Legal sized by name", psLegal, {}, poPortrait, poPortrait, "3", 2, {"612 x 1008"}},
    };
    // Each case has its own fixture with no pages; recordWith records three in the case's
    // settings.
    for (const Case& c : cases) {
        PreviewFixture f(0);
        recordWith(*f.engine.printer, c.size, c.recorded, 3, c.custom);
        // The settings change after recording. The "turned portrait" case still expects 842 x 595,
        // so a page keeps the shape it was recorded in.
        f.engine.printer->PageSettings().SetOrientation(c.after);
        const QString file = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
        f.preview.ExportPdf(file, QString::fromLatin1(c.pages), c.kind);
        const PdfFacts facts = pdfFacts(file);
        EXPECT_EQ(facts.pages, c.sizes.size()) << c.name;
        EXPECT_EQ(facts.title, QStringLiteral("Quarterly report")) << c.name;
        EXPECT_EQ(facts.sizes, c.sizes) << c.name;
    }
}

// The default fixture holds three pages, numbered from 1. "2-4" reaches past page 3 and "0" lies
// before page 1. In each case the old file must stay as it was.
TEST(PdfExport, BadPagesWriteNothing)
{
    QTemporaryDir dir;
    PreviewFixture f;
    const QString file = dir.filePath(QStringLiteral("report.pdf"));
    writeAll(file, "old report");
    struct Case {
        const char* pages;
        const char* error;
    };
    const Case cases[] = {
        {"2-x", "'x' is not a valid integer value"},
        {"2-4", "TdsPrinter.PreparePage (Page index out of bounds)."},
        {"0", "TdsPrinter.PreparePage (Page index out of bounds)."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf([&] { f.preview.ExportPdf(file, QString::fromLatin1(c.pages), 2); }),
                  QString::fromLatin1(c.error));
        EXPECT_EQ(readAll(file), "old report") << c.pages;
    }
    // A page that fails while the file is written leaves the old one whole.
    struct Failing : TSpecialPageObject {
        void Draw(TdsPrinter&, QPainter*) override { throw Exception(QStringLiteral("Not implemented: X")); }
    };
    // Pages() is indexed from 0, so this object sits on the third page, which the all-pages export
    // (kind 0) reaches.
    f.engine.printer->Pages()[2].SpecialObjects.push_back(std::make_unique<Failing>());
    EXPECT_EQ(ErrorOf([&] { f.preview.ExportPdf(file, QString(), 0); }), QStringLiteral("Not implemented: X"));
    EXPECT_EQ(readAll(file), "old report");
    // Only the old file is left in the folder: the failed export leaves no partial or extra file
    // behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("report.pdf")});
    // A folder that does not exist.
    EXPECT_TRUE(ErrorOf([&] { f.preview.ExportPdf(dir.filePath(QStringLiteral("no/such.pdf")), QString(), 0); })
                    .startsWith(QLatin1String("Cannot create")));
}

// Mean difference per channel of two pictures brought to the same small size.
double meanDifference(const QImage& a, const QImage& b)
{
    // Both pictures are stretched to 200 x 283, close to A4's proportions, ignoring their own
    // aspect. The per-pixel absolute channel differences are then averaged over 3 * 200 * 283
    // values, giving 0 for equal pictures and 255 for white against black.
    const QSize size(200, 283);
    const QImage x = a.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    const QImage y = b.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < size.height(); ++row)
        for (int col = 0; col < size.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * size.width() * size.height());
}

TEST(PdfExport, RenderedPageMatchesThePreviewSheet)
{
    QTemporaryDir dir;
    PreviewFixture f(0);
    TdsPrinter& printer = *f.engine.printer;
    // A single sample page is recorded. NewPage adds a second page that stays empty and is used
    // below as the far-off comparison.
    printer.BeginDoc();
    // The scale factor makes the sample, drawn for kSamplePageDpi, fill the same paper area at the
    // printer's resolution.
    paintSamplePage(printer.GetCanvas(), printer.Resolution().width() / double(kSamplePageDpi));
    printer.NewPage();
    printer.EndDoc();
    TPrintPreviewForm& form = f.show();
    // At 100 % with the fixture's 96 screen pixels per inch, the sheet has roughly the density of
    // pdftoppm's 96 dpi rendering. meanDifference rescales both pictures anyway.
    f.preview.Zoom = tzZoomPercent;
    f.preview.SetZoomPercent(100);
    form.LayoutPage();
    const QImage sheet = form.SheetImage();
    ASSERT_FALSE(sheet.isNull());

    const QString file = dir.filePath(QStringLiteral("dashboard.pdf"));
    f.preview.ExportPdf(file, QStringLiteral("1"), 2);
    const QString prefix = dir.filePath(QStringLiteral("page"));
    // pdftoppm names its output prefix-<page>.png, so the single exported page becomes
    // "page-1.png".
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"), file, prefix});
    const QImage rendered(prefix + QStringLiteral("-1.png"));
    ASSERT_FALSE(rendered.isNull());
    EXPECT_LT(meanDifference(rendered, sheet), 6.0);
    // The gauge's gradients are shadings in the PDF, not pictures of the
    // printer's resolution: pdfimages lists a header of two lines and nothing.
    const QStringList images =
        runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file}).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(images.size(), 2) << images.join(u'\n').toStdString();
    // The measure tells pages apart: the empty second page is far off.
    const QImage empty = JpgPagePicture(printer, 2);
    EXPECT_GT(meanDifference(empty, sheet), 12.0);
}

TEST(JpgExport, FileNames)
{
    // Page 1 keeps the chosen name. Other pages insert the number, padded to three digits, before
    // the first dot of the file name: "report.x.jpg" becomes "report012.x.jpg", and dots in folder
    // names are not used. Page 1000 just grows to four digits, and a name without a dot gets the
    // number at its end.
    const std::tuple<const char*, int, const char*> cases[] = {
        {"report.jpg", 1, "report.jpg"},
        {"report.jpg", 2, "report002.jpg"},
        {"report.jpg", 1000, "report1000.jpg"},
        {"/tmp/a.b/report.x.jpg", 12, "/tmp/a.b/report012.x.jpg"},
        {"/tmp/a.b/noext", 3, "/tmp/a.b/noext003"},
    };
    for (const auto& [name, page, expected] : cases)
        EXPECT_EQ(JpgPageFileName(QString::fromLatin1(name), page), QString::fromLatin1(expected)) << name << page;
}

// 992 x 1403 is A4 at 120 pixels per inch: 210 mm is 8.27 in, and 8.27 * 120 gives 992. The "all"
// case starts with the unnumbered name even though page 2 is current. The landscape case exports
// page 3, the current page, as report003.jpg.
TEST(JpgExport, PagesSizesAndNames)
{
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("report.jpg"));
    struct Case {
        const char* name;
        TPaperOrientation recorded, after;
        const char* pages;
        int kind, current;
        QStringList files;
        QSize size;
    };
    const Case cases[] = {
        {"pages 2-3", poPortrait, poPortrait, "2-3", 2, 1, {"report002.jpg", "report003.jpg"}, QSize(992, 1403)},
        {"current page 1", poPortrait, poPortrait, "", 1, 1, {"report.jpg"}, QSize(992, 1403)},
        {"all", poPortrait, poPortrait, "", 0, 2, {"report.jpg", "report002.jpg", "report003.jpg"}, QSize(992, 1403)},
        {"landscape page, settings turned portrait", poLandscape, poPortrait, "", 1, 3, {"report003.jpg"},
         QSize(1403, 992)},
        {"empty range", poPortrait, poPortrait, "3-2", 2, 1, {}, QSize()},
    };
    for (const Case& c : cases) {
        // The folder is emptied first so the listing below sees only this case's files.
        for (const QString& old : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(old));
        PreviewFixture f(0);
        recordWith(*f.engine.printer, psA4, c.recorded, 3);
        f.engine.printer->PageSettings().SetOrientation(c.after);
        f.preview.CurrentPreviewPage = c.current;
        TPrintPreviewForm& form = f.show();
        QStringList written;
        form.ExportJpg(chosen, QString::fromLatin1(c.pages), written, c.kind);
        QStringList expected;
        for (const QString& name : c.files)
            expected << dir.filePath(name);
        EXPECT_EQ(written, expected) << c.name;
        // entryList sorts by name, and each case lists its files in that order. The "3-2" case
        // must write nothing and raise no error.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), c.files) << c.name;
        for (const QString& name : expected) {
            QImageReader reader(name);
            EXPECT_EQ(reader.format(), "jpeg") << c.name;
            EXPECT_EQ(reader.size(), c.size) << c.name;
            // No line along the paper's edges.
            const QImage picture(name);
            // Counts pixels darker than gray 200 along the four edges of the picture; any frame
            // drawn around the paper would make this nonzero.
            int dark = 0;
            for (int x = 0; x < picture.width(); ++x)
                dark += (qGray(picture.pixel(x, 0)) < 200) + (qGray(picture.pixel(x, picture.height() - 1)) < 200);
            for (int y = 0; y < picture.height(); ++y)
                dark += (qGray(picture.pixel(0, y)) < 200) + (qGray(picture.pixel(picture.width() - 1, y)) < 200);
            EXPECT_EQ(dark, 0) << c.name;
        }
    }
}

TEST(JpgExport, AsksOnceBeforeReplacingNumberedFiles)
{
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("report.jpg"));
    const QString second = dir.filePath(QStringLiteral("report002.jpg"));
    const QString third = dir.filePath(QStringLiteral("report003.jpg"));
    writeAll(second, "old 2");
    writeAll(third, "old 3");
    PreviewFixture f;
    TPrintPreviewForm& form = f.show();

    // The headless message box gives the queued answer to the next question the export asks.
    HeadlessMessageBoxes().queueAnswer(mrNo);
    QStringList written;
    form.ExportJpg(chosen, QStringLiteral("1-3"), written, 2);
    // Declining the single question about the existing numbered files stops the whole export,
    // including the chosen name, which did not exist yet.
    EXPECT_TRUE(written.isEmpty());
    EXPECT_EQ(HeadlessMessageBoxes().calls().size(), 1);
    EXPECT_EQ(readAll(second), "old 2");
    EXPECT_EQ(readAll(third), "old 3");
    EXPECT_FALSE(QFile::exists(chosen));

    HeadlessMessageBoxes().queueAnswer(mrYes);
    form.ExportJpg(chosen, QStringLiteral("1-3"), written, 2);
    EXPECT_EQ(written, (QStringList{chosen, second, third}));
    EXPECT_EQ(HeadlessMessageBoxes().calls().size(), 2);
    EXPECT_EQ(QImageReader(second).format(), "jpeg");

    // Only the chosen name exists: the file chooser asked about it already.
    QFile::remove(second);
    QFile::remove(third);
    written.clear();
    form.ExportJpg(chosen, QStringLiteral("1,2"), written, 2);
    EXPECT_EQ(written.size(), 2);
    EXPECT_EQ(HeadlessMessageBoxes().calls().size(), 2);
}

// Each answerNextDialog is queued before the action that opens the dialog, because the dialog's
// exec blocks until the polling timer answers it. SaveAnswers supplies the names the save dialogs
// return. TRecordingOpener records the URLs to open, and OnPrint collects the type and file name
// of each finished export.
TEST(PreviewExport, ThroughTheDialogs)
{
    QTemporaryDir dir;
    PreviewFixture f;
    f.preview.EmailEnabled = true;
    QList<std::pair<TPrintType, QString>> told;
    f.preview.OnPrint = [&told](TdsPrintPreview&, TPrintType type, const QString& name) { told.append({type, name}); };
    TRecordingOpener opener;
    TPrintPreviewForm& form = f.show();
    EXPECT_TRUE(form.bEmail->isEnabled());

    // PDF of pages 2-3, opened afterwards.
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    f.dialogs.SaveAnswers.enqueue(pdf);
    answerNextDialog<TPrintFromPreview>([](TPrintFromPreview& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Export to PDF"));
        d.rbPages->setChecked(true);
        d.ePagesToPrint->setText(QStringLiteral("2-3"));
        d.cbOpenDoc->setChecked(true);
        d.btnPDF->click();
    });
    key(form.ScrollBox1, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(pdfFacts(pdf).pages, 2);
    EXPECT_EQ(opener.Opened, QList<QUrl>{QUrl::fromLocalFile(pdf)});
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0], std::make_pair(ptPdf, pdf));

    // JPG for the mail: the list of names, nothing opened.
    const QString jpg = dir.filePath(QStringLiteral("page.jpg"));
    f.dialogs.SaveAnswers.enqueue(jpg);
    answerNextDialog<TPrintFromPreview>([](TPrintFromPreview& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Export to JPG"));
        d.rbAll->setChecked(true);
        d.btnJPG->click();
    });
    form.mnuJPGEmail->trigger();
    ASSERT_EQ(told.size(), 2);
    EXPECT_EQ(told[1].first, ptJpgMail);
    // The mail variant passes every written file name, each followed by a newline, including the
    // last.
    EXPECT_EQ(told[1].second, jpg + u'\n' + dir.filePath(QStringLiteral("page002.jpg")) + u'\n' +
                                  dir.filePath(QStringLiteral("page003.jpg")) + u'\n');
    EXPECT_EQ(opener.Opened.size(), 1);

    // The e-mail button sends a PDF; a JPG range that writes nothing opens nothing.
    const QString mailed = dir.filePath(QStringLiteral("mailed.pdf"));
    f.dialogs.SaveAnswers.enqueue(mailed);
    answerNextDialog<TPrintFromPreview>([](TPrintFromPreview& d) { d.btnPDF->click(); });
    form.bEmail->click();
    ASSERT_EQ(told.size(), 3);
    EXPECT_EQ(told[2], std::make_pair(ptPdfMail, mailed));
    // The "3-2" range writes nothing, so nothing is opened even though cbOpenDoc is checked.
    f.dialogs.SaveAnswers.enqueue(dir.filePath(QStringLiteral("none.jpg")));
    answerNextDialog<TPrintFromPreview>([](TPrintFromPreview& d) {
        d.rbPages->setChecked(true);
        d.ePagesToPrint->setText(QStringLiteral("3-2"));
        d.cbOpenDoc->setChecked(true);
        d.btnJPG->click();
    });
    form.bJpg->click();
    EXPECT_EQ(opener.Opened.size(), 1);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("none.jpg"))));

    // The save dialog cancelled: nothing written, nobody told.
    const int before = told.size();
    // No save answer is queued this time. Asked counts the five save dialogs opened: PDF, JPG for
    // mail, mailed PDF, none.jpg and this cancelled one.
    answerNextDialog<TPrintFromPreview>([](TPrintFromPreview& d) { d.btnPDF->click(); });
    form.bPdf->click();
    EXPECT_EQ(told.size(), before);
    EXPECT_EQ(f.dialogs.Asked, 5);
    EXPECT_TRUE(errorsShown().isEmpty());
}

} // namespace
} // namespace vornal
