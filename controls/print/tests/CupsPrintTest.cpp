// Printing through the real QPrinter to a CUPS-PDF queue (scripts/servers.sh
// starts it), read back with poppler's pdfinfo, pdftotext and pdftoppm.
#include "PrintTestSupport.h"
#include "SampleDashboardPage.h"
#include "TestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace vornal {
namespace {

using namespace printtest;

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

class CupsPrint : public ::testing::Test {
protected:
    void SetUp() override
    {
        queue_ = qEnvironmentVariable("VORNAL_CUPS_PRINTER");
        pdfFolder_ = qEnvironmentVariable("VORNAL_CUPS_PDF_DIR");
        if (queue_.isEmpty() || pdfFolder_.isEmpty()) {
            if (qEnvironmentVariable("VORNAL_REQUIRE_SERVERS") == u"1")
                GTEST_FAIL() << "VORNAL_REQUIRE_SERVERS=1 but VORNAL_CUPS_PRINTER is not set"
                                " (scripts/servers.sh starts the print queue with the database servers)";
            GTEST_SKIP() << "no print queue: VORNAL_CUPS_PRINTER is not set";
        }
        if (!qEnvironmentVariableIsSet("CUPS_SERVER"))
            qputenv("CUPS_SERVER", qgetenv("VORNAL_CUPS_SERVER"));
        engine_ = std::make_unique<TdsPrinter>();
        const int index = int(engine_->Printers().indexOf(queue_));
        ASSERT_GE(index, 0) << "the queue " << queue_.toStdString() << " is not among the printers";
        engine_->SetPrinterIndex(index);
        static int jobs = 0;
        engine_->Title = QStringLiteral("VornalPrintTest%1x%2").arg(QCoreApplication::applicationPid()).arg(++jobs);
    }

    // The PDF the queue wrote for the engine's title, once complete.
    QString waitForPdf() const
    {
        QElapsedTimer timer;
        timer.start();
        qint64 lastSize = -1;
        while (timer.elapsed() < 90000) {
            const QStringList found =
                QDir(pdfFolder_).entryList({engine_->Title + QStringLiteral("*.pdf")}, QDir::Files);
            if (!found.isEmpty()) {
                const QString path = QDir(pdfFolder_).filePath(found.first());
                const qint64 size = QFileInfo(path).size();
                if (size > 0 && size == lastSize && !run("pdfinfo", {path}).isEmpty())
                    return path;
                lastSize = size;
            }
            QThread::msleep(300);
        }
        ADD_FAILURE() << "no PDF for " << engine_->Title.toStdString() << " in " << pdfFolder_.toStdString();
        return QString();
    }

    static QString info(const QString& pdf, const QString& field)
    {
        const auto match = QRegularExpression(QStringLiteral("^%1:\\s*(.*)$").arg(field),
                                              QRegularExpression::MultilineOption)
                               .match(run("pdfinfo", {"-f", "1", "-l", "99", pdf}));
        return match.hasMatch() ? match.captured(1).trimmed() : QString();
    }

    // "Page n" texts of the PDF in order.
    static QStringList pageTexts(const QString& pdf)
    {
        QStringList texts;
        auto it = QRegularExpression(QStringLiteral("Page \\d+")).globalMatch(run("pdftotext", {pdf, "-"}));
        while (it.hasNext())
            texts << it.next().captured();
        return texts;
    }

    static QImage render(const QString& pdf, int page, int dpi)
    {
        const QString prefix = QDir::temp().filePath(QStringLiteral("vornal-print-%1").arg(QCoreApplication::applicationPid()));
        run("pdftoppm", {"-r", QString::number(dpi), "-f", QString::number(page), "-l", QString::number(page), "-png",
                         "-singlefile", pdf, prefix});
        QImage image(prefix + ".png");
        QFile::remove(prefix + ".png");
        return image.convertToFormat(QImage::Format_RGB32);
    }

    QString queue_;
    QString pdfFolder_;
    std::unique_ptr<TdsPrinter> engine_;
};

TEST_F(CupsPrint, CopiesCollatedWithTitleAndA4Pages)
{
    TdsPrinter& p = *engine_;
    p.SetFont(QFont(QStringLiteral("Arial"), 24));
    recordPages(p, 3);
    p.SetCopies(2);
    p.Collate = true;
    p.SendToPrinter();
    const QString pdf = waitForPdf();
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(info(pdf, "Pages"), "6");
    const QString sizes = run("pdfinfo", {"-f", "1", "-l", "6", pdf});
    EXPECT_EQ(sizes.count(QRegularExpression("size:\\s+595 x 842 pts")), 6) << sizes.toStdString();
    // Ghostscript in the CUPS-PDF queue keeps the PostScript string's parentheses.
    EXPECT_THAT(info(pdf, "Title").toStdString(),
                ::testing::AnyOf(p.Title.toStdString(), "(" + p.Title.toStdString() + ")"));
    EXPECT_EQ(pageTexts(pdf).join(", "), "Page 1, Page 2, Page 3, Page 1, Page 2, Page 3");
}

TEST_F(CupsPrint, RangeOfPages)
{
    TdsPrinter& p = *engine_;
    p.SetFont(QFont(QStringLiteral("Arial"), 24));
    recordPages(p, 4);
    p.PagesToPrint = QStringLiteral("2-3");
    p.SendToPrinter();
    const QString pdf = waitForPdf();
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(info(pdf, "Pages"), "2");
    EXPECT_EQ(pageTexts(pdf).join(", "), "Page 2, Page 3");
}

// The first dark pixel of a rendered page, scanning rows from the top.
QPoint firstDark(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                return QPoint(x, y);
    return QPoint(-1, -1);
}

TEST_F(CupsPrint, LandscapePageTurnedOnAPortraitJob)
{
    TdsPrinter& p = *engine_;
    p.SetPen(QPen(Qt::NoPen));
    // A square of one inch, one inch from the left and two from the top.
    const auto square = [&] {
        p.GetCanvas().fillRect(QRect(p.UnitsToPixelsX(254), p.UnitsToPixelsY(508), p.UnitsToPixelsX(254),
                                     p.UnitsToPixelsY(254)),
                               Qt::black);
    };
    p.BeginDoc();
    square();
    p.PageSettings().SetOrientation(poLandscape);
    p.NewPage();
    square();
    p.EndDoc();
    p.PageSettings().SetOrientation(poPortrait);
    p.SendToPrinter();
    const QString pdf = waitForPdf();
    ASSERT_FALSE(pdf.isEmpty());
    const QString sizes = run("pdfinfo", {"-f", "1", "-l", "2", pdf});
    EXPECT_EQ(sizes.count(QRegularExpression("size:\\s+595 x 842 pts")), 2) << sizes.toStdString();

    const QImage portrait = render(pdf, 1, 20);
    const QImage turned = render(pdf, 2, 20);
    ASSERT_EQ(portrait.size(), QSize(166, 234));
    const QPoint a = firstDark(portrait), b = firstDark(turned);
    EXPECT_LE((a - QPoint(20, 40)).manhattanLength(), 2) << a.x() << "," << a.y();
    // (x, y) of the landscape page lands at (H - y, x): 8.27 - 3 inches from the left.
    EXPECT_LE((b - QPoint(105, 20)).manhattanLength(), 2) << b.x() << "," << b.y();
}

// Pixels of one image with no pixel of the other within radius whose
// channels all lie within tolerance; marked red in diff.
int unmatched(const QImage& a, const QImage& b, int radius, int tolerance, QImage& diff)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            bool found = false;
            for (int dy = -radius; dy <= radius && !found; ++dy) {
                for (int dx = -radius; dx <= radius && !found; ++dx) {
                    const QPoint q(x + dx, y + dy);
                    if (!b.rect().contains(q))
                        continue;
                    const QRgb o = b.pixel(q);
                    found = std::abs(qRed(p) - qRed(o)) <= tolerance && std::abs(qGreen(p) - qGreen(o)) <= tolerance
                         && std::abs(qBlue(p) - qBlue(o)) <= tolerance;
                }
            }
            if (!found) {
                ++count;
                diff.setPixel(x, y, qRgb(255, 0, 0));
            }
        }
    }
    return count;
}

TEST_F(CupsPrint, DashboardPageMatchesThePagePaintedDirectly)
{
    TdsPrinter& p = *engine_;
    p.SetPen(QPen(Qt::NoPen));
    p.BeginDoc();
    TdsMetafileCanvas& canvas = p.GetCanvas();
    ASSERT_EQ(p.Resolution().width(), p.Resolution().height());
    paintSamplePage(canvas, p.Resolution().width() / double(kSamplePageDpi));
    p.EndDoc();
    p.SendToPrinter();

    QImage direct(kSamplePageSize, QImage::Format_RGB32);
    direct.fill(Qt::white);
    direct.setDotsPerMeterX(int(std::lround(kSamplePageDpi / 0.0254)));
    direct.setDotsPerMeterY(int(std::lround(kSamplePageDpi / 0.0254)));
    {
        QPainter painter(&direct);
        paintSamplePage(painter);
    }
    const QString pdf = waitForPdf();
    ASSERT_FALSE(pdf.isEmpty());
    QImage printed = render(pdf, 1, kSamplePageDpi);
    ASSERT_GE(printed.width(), direct.width());
    ASSERT_GE(printed.height(), direct.height());
    printed = printed.copy(direct.rect());

    QImage diff = direct.convertToFormat(QImage::Format_RGB32);
    // About 600 pixels of text edges differ between Qt's and poppler's
    // antialiasing; a missing needle gives 1200, a shift of 3 pixels 28000.
    const int missing = unmatched(direct, printed, 2, 64, diff) + unmatched(printed, direct, 2, 64, diff);
    if (missing > 800) {
        const QDir out(QStringLiteral(VORNAL_BINARY_DIR));
        direct.save(out.filePath("print-dashboard-direct.png"));
        printed.save(out.filePath("print-dashboard-printed.png"));
        diff.save(out.filePath("print-dashboard-diff.png"));
    }
    EXPECT_LE(missing, 800) << "pixels without a close match; images in " VORNAL_BINARY_DIR;
}

} // namespace
} // namespace vornal
