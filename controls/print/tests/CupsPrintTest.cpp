// Printing through the real QPrinter to a CUPS-PDF queue (scripts/servers.sh
// starts it), read back with poppler's pdfinfo, pdftotext and pdftoppm.
#include "CupsJobWatch.h"
#include "CupsTestSupport.h"
#include "Exception.h"
#include "PrintTestSupport.h"
#include "SampleDashboardPage.h"
#include "TestPaths.h"
#include "dsMsgBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <cups/cups.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cmath>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vornal {
namespace {

using namespace printtest;

// Each test gets a new TdsPrinter selected onto the environment's CUPS-PDF queue. Its job title is
// unique, and waitForPdf later finds the job's PDF in the queue's folder by that title.
class CupsPrint : public ::testing::Test {
protected:
    void SetUp() override
    {
        CupsQueue queue;
        // ASSERT_NO_FATAL_FAILURE ends SetUp as soon as queueOfEnvironment raises a fatal failure,
        // so no test runs on a half-read queue.
        ASSERT_NO_FATAL_FAILURE(queue = queueOfEnvironment());
        // An empty printer name skips the test instead of failing it, so runs without the print
        // servers still pass.
        if (queue.printer.isEmpty())
            GTEST_SKIP() << "no print queue: VORNAL_CUPS_PRINTER is not set";
        queue_ = queue.printer;
        pdfFolder_ = queue.pdfFolder;
        engine_ = std::make_unique<TdsPrinter>();
        // selectPrinter reports false when the queue's name is not among the engine's printers.
        ASSERT_TRUE(selectPrinter(*engine_, queue_)) << "the queue " << queue_.toStdString() << " is not among the printers";
        engine_->Title = uniqueJobTitle(QStringLiteral("VornalPrintTest"));
    }

    // The PDF the queue wrote for the engine's title, once complete.
    QString waitForPdf() const { return printtest::waitForPdf(pdfFolder_, engine_->Title); }

    // Returns one field of pdfinfo's output, trimmed, or an empty string when the field is absent.
    // With "-f 1 -l 99", pdfinfo also prints the per-page size lines. MultilineOption anchors ^
    // and $ at each line, so "Pages:          6" yields "6".
    static QString info(const QString& pdf, const QString& field)
    {
        const auto match = QRegularExpression(QStringLiteral("^%1:\\s*(.*)$").arg(field),
                                              QRegularExpression::MultilineOption)
                               .match(runTool("pdfinfo", {"-f", "1", "-l", "99", pdf}));
        return match.hasMatch() ? match.captured(1).trimmed() : QString();
    }

    // "Page n" texts of the PDF in order.
    static QStringList pageTexts(const QString& pdf)
    {
        QStringList texts;
        // pdftotext writes to standard output with "-", and each "Page n" is taken in the order it
        // appears in the text.
        auto it = QRegularExpression(QStringLiteral("Page \\d+")).globalMatch(runTool("pdftotext", {pdf, "-"}));
        while (it.hasNext())
            texts << it.next().captured();
        return texts;
    }

    // Rasterises one page at dpi through a PNG in the temp folder whose name includes the process
    // id. -singlefile makes pdftoppm write prefix.png without a page suffix. The file is deleted
    // once loaded, and the result is RGB32 so pixel reads behave the same for every test.
    static QImage render(const QString& pdf, int page, int dpi)
    {
        const QString prefix = QDir::temp().filePath(QStringLiteral("vornal-print-%1").arg(QCoreApplication::applicationPid()));
        runTool("pdftoppm", {"-r", QString::number(dpi), "-f", QString::number(page), "-l", QString::number(page), "-png",
                         "-singlefile", pdf, prefix});
        QImage image(prefix + ".png");
        QFile::remove(prefix + ".png");
        return image.convertToFormat(QImage::Format_RGB32);
    }

    QString queue_;
    QString pdfFolder_;
    std::unique_ptr<TdsPrinter> engine_;
};

// Three recorded pages, two collated copies: six A4 pages (595 x 842 points) in the order 1, 2, 3,
// 1, 2, 3.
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
    const QString sizes = runTool("pdfinfo", {"-f", "1", "-l", "6", pdf});
    // Each page prints its own size line between pages 1 and 6, so six matches means every page is
    // A4.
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
    // Of four recorded pages, "2-3" must leave a two-page PDF holding only the texts of pages 2
    // and 3.
    p.PagesToPrint = QStringLiteral("2-3");
    p.SendToPrinter();
    const QString pdf = waitForPdf();
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(info(pdf, "Pages"), "2");
    EXPECT_EQ(pageTexts(pdf).join(", "), "Page 2, Page 3");
}

// lpadmin's arguments for a queue writing PDF files like the model queue
// (through cairo, which keeps the texts).
QStringList PdfDevice(const QString& model)
{
    return {"-v", "cups-pdf:/" + model, "-P", "/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd", "-o",
            "pdftops-renderer-default=pdftocairo"};
}

// A queue of its own on the test's cupsd with lpadmin's device and options;
// removed afterwards.
class ExtraQueue {
public:
    // lpadmin -E creates the queue enabled and accepting. The process id in the name keeps
    // parallel test processes on one cupsd apart, and ok_ is true only when lpadmin exits with 0.
    ExtraQueue(const QString& kind, const QStringList& arguments)
        : server_(qEnvironmentVariable("CUPS_SERVER")),
          name_(QStringLiteral("Vornal%1%2").arg(kind).arg(QCoreApplication::applicationPid()))
    {
        ok_ = QProcess::execute("lpadmin", QStringList{"-h", server_, "-p", name_, "-E"} + arguments) == 0;
    }
    // Deletes the queue with -x even when creation failed; the exit status is not checked.
    ~ExtraQueue() { QProcess::execute("lpadmin", {"-h", server_, "-x", name_}); }
    bool Ok() const { return ok_; }
    const QString& Name() const { return name_; }
    const QString& Server() const { return server_; }

private:
    QString server_;
    QString name_;
    bool ok_ = false;
};

TEST_F(CupsPrint, AJobTheQueueRefusesRaisesAnErrorNamingThePrinterAndTheReason)
{
    const ExtraQueue refusing(QStringLiteral("Refusing"), PdfDevice(queue_));
    // cupsreject makes the new queue refuse jobs with the given reason before anything is sent to
    // it.
    ASSERT_TRUE(refusing.Ok() && QProcess::execute("cupsreject", {"-h", refusing.Server(), "-r", "Paper jam in tray 2",
                                                                  refusing.Name()}) == 0)
        << "lpadmin or cupsreject failed on " << qgetenv("CUPS_SERVER").toStdString();
    TdsPrinter p;
    // indexOf gives -1 for a name not in the list, which the next assertion catches before
    // SetPrinterIndex.
    const int index = int(p.Printers().indexOf(refusing.Name()));
    ASSERT_GE(index, 0);
    p.SetPrinterIndex(index);
    // Reuses the fixture's unique title so this job cannot be mistaken for another.
    p.Title = engine_->Title;
    p.SetFont(QFont(QStringLiteral("Arial"), 24));
    recordPages(p, 1);
    try {
        p.SendToPrinter();
        ADD_FAILURE() << "a refused job passed as printed";
    } catch (const Exception& e) {
        // The message must name the printer and either CUPS's "not accepting" state or the reason
        // passed to cupsreject.
        EXPECT_TRUE(e.message().contains(refusing.Name())) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("not accepting"), Qt::CaseInsensitive)
                    || e.message().contains(QStringLiteral("Paper jam")))
            << e.message().toStdString();
    }

    // The same document on the accepting queue is no failure.
    engine_->SetFont(QFont(QStringLiteral("Arial"), 24));
    // Sending the same one-page document to the accepting queue shows the error came from the
    // queue, not from the document.
    recordPages(*engine_, 1);
    EXPECT_NO_THROW(engine_->SendToPrinter());
    EXPECT_FALSE(waitForPdf().isEmpty());
}

// Words 12 mm in from each corner of the page as the settings lay it out.
void recordCorners(TdsPrinter& p)
{
    p.SetFont(QFont(QStringLiteral("Arial"), 12));
    p.BeginDoc();
    const TdsPageSettings& s = p.PageSettings();
    // Page sizes are in tenths of a millimetre, so in = 120 is 12 mm.
    const int in = 120, width = s.GetPageWidth(), height = s.GetPageHeight();
    TdsMetafileCanvas& c = p.GetCanvas();
    const QFontMetrics metrics(c.font(), c.device());
    // drawText places the baseline at y. A right-aligned word is moved left by its advance so that
    // it ends, rather than starts, at the margin.
    const auto at = [&](int x, int y, const QString& word, bool right) {
        c.drawText(QPointF(p.UnitsToPixelsX(x) - (right ? metrics.horizontalAdvance(word) : 0), p.UnitsToPixelsY(y)), word);
    };
    at(in, in, QStringLiteral("NorthWest"), false);
    at(width - in, in, QStringLiteral("NorthEast"), true);
    at(in, height - in, QStringLiteral("SouthWest"), false);
    at(width - in, height - in, QStringLiteral("SouthEast"), true);
    p.EndDoc();
}

// Every corner word on the Letter pages of the PDF (612 x 792 points).
void expectCornersOnLetter(const QString& pdf)
{
    // Page 1's size line must read 612 x 792 points, Letter's size.
    const QString sizes = runTool("pdfinfo", {"-f", "1", "-l", "1", pdf});
    EXPECT_TRUE(sizes.contains(QRegularExpression("size:\\s+612 x 792 pts"))) << sizes.toStdString();
    QStringList found;
    for (const PdfWord& word : pdfWords(pdf)) {
        found << word.text;
        // Every word's box, in points, must lie inside the Letter sheet, or the word was cut off.
        EXPECT_TRUE(QRectF(0, 0, 612, 792).contains(word.box)) << word.text.toStdString() << " leaves the paper";
    }
    // Sorting makes the check independent of the order in which pdfWords returns the words.
    found.sort();
    EXPECT_EQ(found.join(u' '), "NorthEast NorthWest SouthEast SouthWest");
}

TEST_F(CupsPrint, LetterPaperOfTheQueueOrChosenLaterKeepsEveryWordOnThePaper)
{
    // Adding PageSize=Letter to the PDF device's options makes Letter the new queue's default
    // paper.
    const ExtraQueue letter(QStringLiteral("Letter"), PdfDevice(queue_) << "-o" << "PageSize=Letter");
    ASSERT_TRUE(letter.Ok());
    TdsPrinter own;
    ASSERT_TRUE(selectPrinter(own, letter.Name()));
    // A printer selected onto that queue must start with Letter page settings before anything is
    // set by hand.
    EXPECT_EQ(own.PageSettings().PageSize(), psLetter) << "the page starts on the queue's paper";
    own.Title = uniqueJobTitle(QStringLiteral("VornalLetter"));
    recordCorners(own);
    own.SendToPrinter();
    const QString ownPdf = printtest::waitForPdf(pdfFolder_, own.Title);
    ASSERT_FALSE(ownPdf.isEmpty());
    expectCornersOnLetter(ownPdf);

    // A4 landscape laid out, then Letter taken in the properties dialog.
    TdsPrinter& p = *engine_;
    p.PageSettings().SetPageSize(psA4);
    p.PageSettings().SetOrientation(poLandscape);
    recordCorners(p);
    // The layout is done on A4 landscape. MatchPaperSize(1) must switch the paper to one whose
    // text ends "(215x279)", Letter in millimetres, and the corners must still land on that paper.
    p.MatchPaperSize(1);
    EXPECT_TRUE(p.PaperText().endsWith(QStringLiteral("(215x279)"))) << p.PaperText().toStdString();
    p.SendToPrinter();
    const QString chosenPdf = waitForPdf();
    ASSERT_FALSE(chosenPdf.isEmpty());
    expectCornersOnLetter(chosenPdf);
}

// Papers Qt gives no Windows number: the page starts on the queue's paper
// and prints on it.
TEST_F(CupsPrint, AQueuesPaperWithoutAWindowsNumberIsThePagesPaper)
{
    // A PPD page-size name and the paper's expected size in tenths of a millimetre.
    struct Case {
        const char* ppdName;
        QSize tenthsOfMm;
    };
    const Case cases[] = {{"A2", QSize(4200, 5940)}, {"ISOB5", QSize(1760, 2500)}, {"EnvC5", QSize(1620, 2290)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ppdName);
        const ExtraQueue queue(QString::fromLatin1(c.ppdName),
                               PdfDevice(queue_) << "-o" << QStringLiteral("PageSize=%1").arg(QLatin1String(c.ppdName)));
        ASSERT_TRUE(queue.Ok());
        TdsPrinter p;
        ASSERT_TRUE(selectPrinter(p, queue.Name()));
        // The page settings must take the queue's paper to within 1 mm, although the paper has no
        // Windows number.
        EXPECT_NEAR(p.PageSettings().PageWidth(), c.tenthsOfMm.width(), 10);
        EXPECT_NEAR(p.PageSettings().PageHeight(), c.tenthsOfMm.height(), 10);
        p.Title = uniqueJobTitle(QStringLiteral("VornalPaper"));
        recordCorners(p);
        p.SendToPrinter();
        const QString pdf = printtest::waitForPdf(pdfFolder_, p.Title);
        ASSERT_FALSE(pdf.isEmpty());
        const QRegularExpressionMatch size =
            QRegularExpression(QStringLiteral("size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(runTool("pdfinfo", {pdf}));
        ASSERT_TRUE(size.hasMatch());
        // Tenths of a millimetre times 72/254 gives points. A2's 4200 becomes 1190.55 points and
        // must match pdfinfo within 1.5.
        EXPECT_NEAR(size.captured(1).toDouble(), c.tenthsOfMm.width() * 72 / 254.0, 1.5);
        EXPECT_NEAR(size.captured(2).toDouble(), c.tenthsOfMm.height() * 72 / 254.0, 1.5);
        // Four words means none of the corners fell off the paper.
        EXPECT_EQ(pdfWords(pdf).size(), 4u) << "every corner on the paper";
    }
}

// Queues of scripts/servers.sh whose backend takes the job and fails it a
// little later: the failure is reported once the window's events run.
TEST_F(CupsPrint, AJobThePrinterEndsUnprintedIsReportedWithItsReason)
{
    struct Case {
        const char* queueVariable;
        const char* state;
        const char* reason;
    };
    const Case cases[] = {{"VORNAL_CUPS_ABORT_PRINTER", "aborted", "The fuser overheated"},
                          {"VORNAL_CUPS_CANCEL_PRINTER", "cancelled", "cancelled on the printer's panel"}};
    THeadlessMessageBoxes& boxes = HeadlessMessageBoxes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queueVariable);
        // The queue's name comes from the environment. A missing one only fails the test when
        // VORNAL_REQUIRE_SERVERS is 1.
        const QString queue = qEnvironmentVariable(c.queueVariable);
        if (queue.isEmpty()) {
            EXPECT_NE(qEnvironmentVariable("VORNAL_REQUIRE_SERVERS"), u"1") << c.queueVariable << " is not set";
            continue;
        }
        // Clearing the headless boxes keeps the previous case's messages from matching this queue.
        boxes.clear();
        TdsPrinter p;
        ASSERT_TRUE(selectPrinter(p, queue));
        p.Title = uniqueJobTitle(QStringLiteral("VornalFailing"));
        p.SetFont(QFont(QStringLiteral("Arial"), 24));
        recordPages(p, 1);
        // The backend fails only after taking the job, so SendToPrinter itself must not throw.
        EXPECT_NO_THROW(p.SendToPrinter()) << "the queue takes the job";
        QString reported;
        QElapsedTimer timer;
        timer.start();
        // Runs the event loop for up to 90 s in steps of 100 ms until a message box naming the
        // queue appears. Each pass keeps the last such message.
        while (reported.isEmpty() && timer.elapsed() < 90000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
            for (const QString& message : boxes.messages())
                if (message.contains(queue))
                    reported = message;
        }
        EXPECT_TRUE(reported.contains(QStringLiteral("did not print the job"))) << reported.toStdString();
        EXPECT_TRUE(reported.contains(QLatin1String(c.state))) << reported.toStdString();
        EXPECT_TRUE(reported.contains(QLatin1String(c.reason))) << reported.toStdString();
    }
}

// The first message box that names the queue, once the window's events ran
// for up to 90 s.
QString ReportedFor(const QString& queue)
{
    // Unlike the loop above, this returns the first matching message. It returns an empty string
    // after 90 s, so the caller's contains checks then fail and print that empty text.
    THeadlessMessageBoxes& boxes = HeadlessMessageBoxes();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 90000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        for (const QString& message : boxes.messages())
            if (message.contains(queue))
                return message;
    }
    return {};
}

// A queue with CUPS's default error policy whose backend fails (the printer
// stops and keeps the job), and a queue stopped with a reason before the job.
TEST_F(CupsPrint, AJobTheQueueKeepsIsReportedWithThePrintersReason)
{
    // kind names the queue, arguments go to lpadmin, and reported lists the texts the message must
    // contain.
    struct Case {
        const char* kind;
        QStringList arguments;
        const char* stopReason; // given to cupsdisable before the job
        QStringList reported;
    };
    // The "Stopping" queue's backend fails the job, so with the default error policy the printer
    // stops and holds it. The "Stopped" queue is disabled before the job arrives.
    const Case cases[] = {{"Stopping", {"-v", "vornal-abort:/"}, nullptr, {"is held", "The fuser overheated"}},
                          {"Stopped", PdfDevice(queue_), "Out of toner",
                           {"is waiting", "the printer is stopped", "Out of toner"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const ExtraQueue queue(QString::fromLatin1(c.kind), c.arguments);
        ASSERT_TRUE(queue.Ok());
        // A null stopReason leaves the queue running. Otherwise cupsdisable stops it with that
        // reason, so the job waits behind a stopped printer.
        if (c.stopReason) {
            ASSERT_EQ(QProcess::execute("cupsdisable", {"-h", queue.Server(), "-r", c.stopReason, queue.Name()}), 0);
        }
        HeadlessMessageBoxes().clear();
        TdsPrinter p;
        ASSERT_TRUE(selectPrinter(p, queue.Name()));
        p.Title = uniqueJobTitle(QStringLiteral("VornalKept"));
        p.SetFont(QFont(QStringLiteral("Arial"), 24));
        recordPages(p, 1);
        EXPECT_NO_THROW(p.SendToPrinter()) << "the queue takes the job";
        const QString reported = ReportedFor(queue.Name());
        // "has not printed the job yet" is the wording for a kept job, unlike "did not print the
        // job" for one that ended.
        EXPECT_TRUE(reported.contains(QStringLiteral("has not printed the job yet"))) << reported.toStdString();
        for (const QString& part : c.reported)
            EXPECT_TRUE(reported.contains(part)) << reported.toStdString();
    }
}

// A loopback port whose connections the kernel takes and nobody answers.
class SilentServer {
public:
    SilentServer()
    {
        // The address is zeroed, so sin_port 0 lets the kernel pick a free port. getsockname then
        // reads that port back.
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // Each step runs only if the previous one worked. On any failure name_ stays empty, which
        // the test checks first. Connections wait in the listen backlog of 16, but nothing ever
        // accepts them or answers.
        if (socket_ >= 0 && ::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) == 0
            && ::listen(socket_, 16) == 0 && ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            name_ = QStringLiteral("127.0.0.1:%1").arg(ntohs(address.sin_port));
    }
    ~SilentServer()
    {
        // Closes only a socket that was actually opened.
        if (socket_ >= 0)
            ::close(socket_);
    }
    const QString& Name() const { return name_; }

private:
    int socket_ = -1;
    QString name_;
};

// The message of what Run raises while the silent server is CUPS's, how
// long it took, and how often the window's timer ran meanwhile.
struct Waited {
    // Empty when Run raised no Exception.
    QString message;
    qint64 milliseconds = 0;
    int ticks = 0;
};

// Points CUPS at the silent server for the duration of Run and measures it. A 50 ms timer counts
// ticks, and it only fires when Run keeps the event loop going. cupsSetServer(nullptr) restores
// the default server afterwards.
Waited WhileSilent(const SilentServer& silent, const std::function<void()>& Run)
{
    Waited waited;
    QTimer window;
    QObject::connect(&window, &QTimer::timeout, [&] { ++waited.ticks; });
    window.start(50);
    cupsSetServer(silent.Name().toUtf8().constData());
    QElapsedTimer timer;
    timer.start();
    try {
        Run();
    } catch (const Exception& e) {
        waited.message = e.message();
    }
    waited.milliseconds = timer.elapsed();
    cupsSetServer(nullptr);
    return waited;
}

TEST_F(CupsPrint, APrintServerThatNeverAnswersIsNamedWithinABoundAndTheWindowGoesOn)
{
    const SilentServer silent;
    ASSERT_FALSE(silent.Name().isEmpty());
    // A unit of this machine's speed: a job handed to the answering server.
    recordPages(*engine_, 1);
    QElapsedTimer unit;
    unit.start();
    engine_->SendToPrinter();
    // The bound is 20 s plus 50 times a normal job's time on the answering server. A 200 ms job
    // gives 5000 + 15000 + 10000 = 30000 ms.
    const qint64 bound = 5000 + 15000 + 50 * unit.elapsed();

    // Three operations run with the server silent: sending a job, reselecting the queue, and
    // printing from a new TdsPrinter that has no printer list yet.
    const Waited job = WhileSilent(silent, [&] { engine_->SendToPrinter(); });
    const Waited chosen = WhileSilent(silent, [&] { engine_->SetPrinterIndex(int(engine_->Printers().indexOf(queue_))); });
    // A print started while the server is silent finds no printers.
    const Waited started = WhileSilent(silent, [&] {
        TdsPrinter fresh;
        recordPages(fresh, 1);
        fresh.SendToPrinter();
    });
    for (const Waited& w : {job, chosen, started}) {
        EXPECT_TRUE(w.message.contains(QStringLiteral("the print server %1 does not answer").arg(silent.Name())))
            << w.message.toStdString();
        EXPECT_LT(w.milliseconds, bound);
        // Ten 50 ms ticks require Run to take at least half a second while still processing the
        // window's events.
        EXPECT_GE(w.ticks, 10) << "the window's events ran while the server was asked";
    }
    // Only the job names the queue in its message; the other two need only name the server.
    EXPECT_TRUE(job.message.contains(queue_)) << job.message.toStdString();
}

TEST(CupsJobNotice, SaysWhatKeepsTheJobFromPrintingWithTheReasons)
{
    // A job state with the expected notice for job 7, and whether CupsJobEnded must count that job
    // state as finished.
    struct Case {
        TCupsJobState state;
        const char* notice;
        bool ended;
    };
    // In these cases, pending or processing jobs on an idle printer give no notice, and a
    // completed job gives none even on a stopped printer. Only aborted, cancelled and completed
    // jobs count as ended.
    const Case cases[] = {
        {{IPP_JSTATE_PENDING, "", IPP_PSTATE_IDLE, ""}, "", false},
        {{IPP_JSTATE_PROCESSING, "Printing page 1", IPP_PSTATE_PROCESSING, ""}, "", false},
        {{IPP_JSTATE_PENDING, "", IPP_PSTATE_STOPPED, "Out of toner"},
         "job 7 is waiting: the printer is stopped: Out of toner", false},
        {{IPP_JSTATE_HELD, "The fuser overheated", IPP_PSTATE_STOPPED, "The fuser overheated"},
         "job 7 is held: the printer is stopped: The fuser overheated", false},
        {{IPP_JSTATE_HELD, "", IPP_PSTATE_IDLE, ""}, "job 7 is held", false},
        {{IPP_JSTATE_STOPPED, "Cover open", IPP_PSTATE_IDLE, "Paper low"}, "job 7 is stopped: Cover open: Paper low", false},
        {{IPP_JSTATE_ABORTED, "The fuser overheated", IPP_PSTATE_STOPPED, "Other"},
         "job 7 was aborted: The fuser overheated", true},
        {{IPP_JSTATE_CANCELED, "", IPP_PSTATE_IDLE, ""}, "job 7 was cancelled", true},
        {{IPP_JSTATE_COMPLETED, "", IPP_PSTATE_STOPPED, "Out of toner"}, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice);
        EXPECT_EQ(CupsJobNotice(7, c.state), QLatin1String(c.notice));
        EXPECT_EQ(CupsJobEnded(c.state.Job), c.ended);
    }
}

TEST_F(CupsPrint, AnUnreachablePrintServerIsNamed)
{
    // Port 1 of the loopback: no service listens there.
    const QString server = QStringLiteral("127.0.0.1:1");
    recordPages(*engine_, 1);
    // Nothing between the two cupsSetServer calls is caught except Exception, so an Exception
    // still lets the server setting be reset.
    cupsSetServer(server.toUtf8().constData());
    QString message;
    try {
        engine_->SendToPrinter();
    } catch (const Exception& e) {
        message = e.message();
    }
    cupsSetServer(nullptr);
    EXPECT_TRUE(message.contains(queue_)) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("the print server %1 cannot be reached").arg(server)))
        << message.toStdString();
}

// The first dark pixel of a rendered page, scanning rows from the top.
QPoint firstDark(const QImage& image)
{
    // Scans row by row, so the result is the leftmost dark pixel of the topmost dark row. Gray
    // below 100 counts as dark, and (-1, -1) means no dark pixel was found.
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
        // 254 tenths of a millimetre is one inch and 508 is two.
        p.GetCanvas().fillRect(QRect(p.UnitsToPixelsX(254), p.UnitsToPixelsY(508), p.UnitsToPixelsX(254),
                                     p.UnitsToPixelsY(254)),
                               Qt::black);
    };
    p.BeginDoc();
    square();
    // Only the second page is laid out landscape. Switching back to portrait before SendToPrinter
    // makes the job portrait, so the landscape page must be turned.
    p.PageSettings().SetOrientation(poLandscape);
    p.NewPage();
    square();
    p.EndDoc();
    p.PageSettings().SetOrientation(poPortrait);
    p.SendToPrinter();
    const QString pdf = waitForPdf();
    ASSERT_FALSE(pdf.isEmpty());
    const QString sizes = runTool("pdfinfo", {"-f", "1", "-l", "2", pdf});
    // Both pages, the turned one included, must be portrait A4.
    EXPECT_EQ(sizes.count(QRegularExpression("size:\\s+595 x 842 pts")), 2) << sizes.toStdString();

    const QImage portrait = render(pdf, 1, 20);
    const QImage turned = render(pdf, 2, 20);
    // A4 is 8.27 x 11.69 inches, so 20 dpi gives 166 x 234 pixels.
    ASSERT_EQ(portrait.size(), QSize(166, 234));
    const QPoint a = firstDark(portrait), b = firstDark(turned);
    // The portrait square's top-left corner is at 1 and 2 inches, which is (20, 40) at 20 dpi.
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
                    // Neighbours outside b are skipped, so pixels at the edge compare against
                    // fewer candidates.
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
    // A single scale factor is used for both axes, so the printer's resolution must be square.
    ASSERT_EQ(p.Resolution().width(), p.Resolution().height());
    // Scales the sample page from its own dpi to the printer's resolution.
    paintSamplePage(canvas, p.Resolution().width() / double(kSamplePageDpi));
    p.EndDoc();
    p.SendToPrinter();

    QImage direct(kSamplePageSize, QImage::Format_RGB32);
    direct.fill(Qt::white);
    // QImage derives its dpi from dots per metre, so dpi / 0.0254 sets it. For 96 dpi this is
    // 3780, so sizes given in points render as on the page.
    direct.setDotsPerMeterX(int(std::lround(kSamplePageDpi / 0.0254)));
    direct.setDotsPerMeterY(int(std::lround(kSamplePageDpi / 0.0254)));
    {
        // The painter is scoped so it finishes before the image is read.
        QPainter painter(&direct);
        paintSamplePage(painter);
    }
    const QString pdf = waitForPdf();
    ASSERT_FALSE(pdf.isEmpty());
    QImage printed = render(pdf, 1, kSamplePageDpi);
    // The printed page may be larger, and only its top-left part the size of the direct image is
    // compared.
    ASSERT_GE(printed.width(), direct.width());
    ASSERT_GE(printed.height(), direct.height());
    printed = printed.copy(direct.rect());

    QImage diff = direct.convertToFormat(QImage::Format_RGB32);
    // About 850 pixels of text edges differ between Qt's and poppler's
    // antialiasing; a missing needle adds 1200, a shift of 3 pixels 28000.
    const int missing = unmatched(direct, printed, 2, 64, diff) + unmatched(printed, direct, 2, 64, diff);
    if (missing > 1100) {
        // The three images are saved only on failure, for inspection.
        const QDir out(QStringLiteral(VORNAL_BINARY_DIR));
        direct.save(out.filePath("print-dashboard-direct.png"));
        printed.save(out.filePath("print-dashboard-printed.png"));
        diff.save(out.filePath("print-dashboard-diff.png"));
    }
    EXPECT_LE(missing, 1100) << "pixels without a close match; images in " VORNAL_BINARY_DIR;
}

} // namespace
} // namespace vornal
