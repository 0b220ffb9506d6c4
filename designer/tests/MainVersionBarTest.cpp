// The main window's new-version bar against loopback servers: the comparison
// of the page's version, the bar after the check, the download with its
// progress, a refused archive, and closing the window during a download.
#include "DesignerTestSupport.h"
#include "FMain.h"
#include "LoopbackServers.h"
#include "Process.h"
#include "ScopedEnv.h"
#include "dsCheckVersion.h"
#include "dsMsgBox.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace vornal::desktop {
namespace {

// A page is new only when "Vornal Dashboard (" is followed by one to four dot-separated
// non-negative numbers and ")", and that version is greater than the running one. Letters, empty
// or doubled dots, a missing bracket or five numbers give false.
TEST(IsNewVersionTest, OnlyAGreaterVersionOfUpToFourNumbersIsNew)
{
    const QVersionNumber running(2, 5, 1);
    const struct {
        const char* page;
        bool isNew;
    } cases[] = {
        {"Vornal Dashboard (2.5.1.0)", false},
        {"Vornal Dashboard (2.5.1)", false},
        {"Vornal Dashboard (3.5.1.0)", true},
        {"Vornal Dashboard (2.6.1.0)", true},
        {"Vornal Dashboard (2.5.2.0)", true},
        {"Vornal Dashboard (2.5.1.1)", true},
        {"<p>Latest: Vornal Dashboard (2.10) of May</p>", true},
        {"Vornal Dashboard (2.4.9.9)", false},
        {"Vornal Dashboard (1.99)", false},
        {"Vornal Dashboard (3.0.0.0", false},
        {"Version 3.0.0.0 of Vornal Dashboard", false},
        {"Vornal Dashboard (beta)", false},
        {"Vornal Dashboard (3.0.x)", false},
        {"Vornal Dashboard (3..0)", false},
        {"Vornal Dashboard (3.0.0.0.1)", false},
        {"Vornal Dashboard (-3)", false},
        {"Vornal Dashboard ()", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsNewVersion(QString::fromUtf8(c.page), running), c.isNew) << c.page;
}

// Waits until Done holds, handling events, for at most 20 s.
bool WaitFor(const std::function<bool()>& Done)
{
    QElapsedTimer clock;
    clock.start();
    // Events are handled in 20 ms slices so that signals queued from other threads reach the
    // widgets while waiting. After 20000 ms the loop gives up.
    while (!Done() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // A few more passes after Done holds deliver work posted at that moment, such as widget
    // updates after a thread ends, before the result is read.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return Done();
}

// Serves the version pages over HTTP, and the archives with their .sha256 files over HTTPS, on
// loopback. Start then creates one TMainForm per test.
class MainVersionBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::RegisterFakes();
        SetMessageBoxes(nullptr);
        HeadlessMessageBoxes().clear();
        // The bytes follow i * 7 % 251; for example, byte 36 is 252 % 251 = 1. The pattern doesn't
        // line up with 256-byte boundaries, so a piece written at the wrong offset would change
        // the saved bytes.
        archive = QByteArray(200 * 1024, 'z');
        for (qsizetype i = 0; i < archive.size(); ++i)
            archive[i] = char(i * 7 % 251);
        const std::string body = archive.toStdString();
        const std::string digest = QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex().toStdString();

        QList<int> newer = ProductVersion().segments();
        newer[3] += 1;
        const std::string newerText = QVersionNumber(newer).toString().toStdString();
        const std::string runningText = ProductVersion().toString().toStdString();
        http.server.Get("/newer", [newerText](const httplib::Request&, httplib::Response& response) {
            response.set_content("<h1>Vornal Dashboard (" + newerText + ")</h1>", "text/html");
        });
        http.server.Get("/equal", [runningText](const httplib::Request&, httplib::Response& response) {
            response.set_content("<h1>Vornal Dashboard (" + runningText + ")</h1>", "text/html");
        });
        http.Start();

        https = std::make_unique<TRunningServer<httplib::SSLServer>>(certificate.cert, certificate.key);
        // Sends at most 16 KiB per call with a 20 ms pause. The 200 KiB archive therefore goes out
        // in 13 pieces over about a quarter second, and progress moves in steps.
        const auto send = [body](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(body.size(), "application/zip",
                                          [body](size_t offset, size_t length, httplib::DataSink& sink) {
                                              sink.write(body.data() + offset, std::min<size_t>(length, 16 * 1024));
                                              std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                              return true;
                                          });
        };
        https->server.Get("/update.zip", send);
        https->server.Get("/update.zip.sha256", [digest](const httplib::Request&, httplib::Response& response) {
            response.set_content(digest + "  update.zip\n", "text/plain");
        });
        https->server.Get("/wrong.zip", send);
        // Serves the same bytes as /update.zip, but 64 'a' digits never match this archive's
        // digest, so the download must be refused.
        https->server.Get("/wrong.zip.sha256", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::string(64, 'a') + "  wrong.zip\n", "text/plain");
        });
        https->server.Get("/stalled.zip.sha256", [digest](const httplib::Request&, httplib::Response& response) {
            response.set_content(digest + "  stalled.zip\n", "text/plain");
        });
        // Announces 1 GiB and sends 64 KiB, then sets stalling. It then blocks until stopServing
        // and ends the response by returning false.
        https->server.Get("/stalled.zip", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(size_t(1) << 30, "application/zip",
                                          [this](size_t, size_t, httplib::DataSink& sink) {
                                              const std::string start(64 * 1024, 'P');
                                              sink.write(start.data(), start.size());
                                              stalling = true;
                                              while (!stopServing)
                                                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                              return false;
                                          });
        });
        https->Start();
    }
    void TearDown() override
    {
        // The window goes first so that its download ends. stopServing is set before https is
        // destroyed because the stalled provider returns only once it sees it.
        window.reset();
        stopServing = true;
        https.reset();
        HeadlessMessageBoxes().clear();
    }

    // A window whose check reads Page of the http server.
    void Start(const char* page)
    {
        // The variable holds only for the length of this call, which covers both constructing the
        // window and waiting for its check.
        test::ScopedEnv address("VORNAL_UPDATE_PAGE_URL", http.Url("http", QString::fromLatin1(page)).toUtf8());
        window = std::make_unique<TMainForm>(QStringList(), &dialogs);
        window->show();
        ASSERT_NE(window->CheckThread(), nullptr);
        ASSERT_TRUE(WaitFor([this] { return window->CheckThread()->isFinished(); }));
    }
    // Clicks the bar's label with the archive at Path of the https server.
    void Download(const char* path)
    {
        // The address and the CA list must be set before the click. The queued save answer makes
        // the file dialog return target().
        window->UpdateArchiveUrl = https->Url("https", QString::fromLatin1(path));
        window->UpdateCaCertificates = QSslCertificate::fromData(certificate.pem);
        dialogs.SaveAnswers.enqueue(target());
        QTest::mouseClick(window->lblNewVersion, Qt::LeftButton);
    }
    bool DownloadEnded()
    {
        return WaitFor([this] { return window->DownloadThread() && window->DownloadThread()->isFinished(); });
    }
    QString target() const { return folder.filePath("update.zip"); }

    TTestCertificate certificate;
    QByteArray archive;
    TRunningServer<httplib::Server> http;
    std::unique_ptr<TRunningServer<httplib::SSLServer>> https;
    // These are atomic because the server's handler threads read stopServing and write stalling,
    // while the test thread does the reverse.
    std::atomic<bool> stopServing = false;
    std::atomic<bool> stalling = false;
    QTemporaryDir folder;
    test::TScriptedFileDialogs dialogs;
    test::TRecordingOpener opener;
    std::unique_ptr<TMainForm> window;
};

TEST_F(MainVersionBarTest, TheBarAppearsOnlyForAGreaterVersion)
{
    // The page repeats the running version, which is not greater, so the bar stays hidden.
    Start("/equal");
    EXPECT_TRUE(window->pNewVersion->isHidden());
    window.reset();

    Start("/newer");
    EXPECT_TRUE(window->pNewVersion->isVisible());
    EXPECT_EQ(window->lblNewVersion->text(), "New version available. Click here to download.");
    EXPECT_TRUE(window->ProgressBar1->isHidden());
    window->SpeedButton1->click();
    EXPECT_TRUE(window->pNewVersion->isHidden());
}

TEST_F(MainVersionBarTest, AVerifiedDownloadFillsTheProgressHidesTheBarAndOpensTheArchive)
{
    Start("/newer");
    Download("/update.zip");
    EXPECT_EQ(window->lblNewVersion->text(), "Downloading...");
    ASSERT_TRUE(DownloadEnded());
    EXPECT_EQ(window->DownloadThread()->ErrorMessage, "");
    // The value reached a positive maximum, so progress covered the whole archive even though the
    // bar is hidden afterwards.
    EXPECT_GT(window->ProgressBar1->maximum(), 0);
    EXPECT_EQ(window->ProgressBar1->value(), window->ProgressBar1->maximum());
    EXPECT_TRUE(window->ProgressBar1->isHidden());
    EXPECT_TRUE(window->pNewVersion->isHidden());
    EXPECT_EQ(opener.Opened, QList<QUrl>{QUrl::fromLocalFile(target())});
    EXPECT_EQ(test::ReadBytes(target()), archive);
    EXPECT_TRUE(test::TakeMessages().isEmpty());
}

TEST_F(MainVersionBarTest, ARefusedArchiveLeavesTheBarAsItWasAndSaysWhy)
{
    Start("/newer");
    Download("/wrong.zip");
    ASSERT_TRUE(DownloadEnded());
    const QStringList messages = test::TakeMessages();
    // Expects exactly one message, with the same text the download thread recorded as its error.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], window->DownloadThread()->ErrorMessage);
    EXPECT_FALSE(messages[0].isEmpty());
    // The bar returns to its offer and the progress bar hides. Nothing is opened, and no file
    // stays at the target.
    EXPECT_TRUE(window->pNewVersion->isVisible());
    EXPECT_EQ(window->lblNewVersion->text(), "New version available. Click here to download.");
    EXPECT_TRUE(window->ProgressBar1->isHidden());
    EXPECT_TRUE(opener.Opened.isEmpty());
    EXPECT_FALSE(QFile::exists(target()));
}

TEST_F(MainVersionBarTest, ClosingTheWindowEndsAStalledDownloadPromptly)
{
    Start("/newer");
    Download("/stalled.zip");
    ASSERT_NE(window->DownloadThread(), nullptr);
    // Waiting on stalling means the download is stuck inside the server's provider, not merely
    // starting.
    ASSERT_TRUE(WaitFor([this] { return bool(stalling); }));
    EXPECT_TRUE(window->DownloadThread()->isRunning());
    QElapsedTimer clock;
    clock.start();
    // close must succeed within 5 s although the response never finishes. Afterwards the window
    // has no download thread.
    EXPECT_TRUE(window->close());
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(window->DownloadThread(), nullptr);
    EXPECT_TRUE(opener.Opened.isEmpty());
}

} // namespace
} // namespace vornal::desktop
