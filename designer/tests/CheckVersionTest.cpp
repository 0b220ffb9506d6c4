/*
 * Tests the version-check thread and the download thread against loopback HTTP and HTTPS servers
 * that run inside the test process. Each test sets a thread's public fields (URL, timeouts,
 * callbacks), runs it through RunToEnd, then checks the fields the thread leaves behind and how
 * often, and on which thread, its callbacks ran. The version-check cases cover a plain page, a
 * redirect, a port nobody listens on, a server that never answers, a 404 and a Stop while a
 * request is pending. The DownloadTest fixture serves a random archive slowly, together with
 * checksum files, and its tests check that a verified archive arrives whole and that every refused
 * download leaves the folder as it was.
 */
#include "dsCheckVersion.h"

#include "LoopbackServers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QCryptographicHash>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace vornal::desktop {
namespace {

// Runs the thread to its end and a little beyond, so that a second OnDone
// would be seen.
void RunToEnd(QThread& thread, const int& doneCalls)
{
    thread.start();
    QElapsedTimer clock;
    clock.start();
    // The loop keeps the GUI event loop turning so that the OnDone call can be delivered, for at
    // most 20 s. doneCalls is passed by reference because the loop ends as soon as the callback
    // raises it above zero.
    while (doneCalls == 0 && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // ASSERT_TRUE inside a void helper only returns from this helper; the calling test goes on to
    // its own checks.
    ASSERT_TRUE(thread.wait(5000));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A port nobody listens on.
quint16 ClosedPort()
{
    QTcpServer server;
    // With no port given, the system picks a free one. The port is read before close() because
    // QTcpServer reports 0 once it no longer listens.
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

TEST(CheckVersionTest, FetchesWithTheUserAgentFollowsRedirectsComparesOnTheWorkerAndEndsOnceOnTheGuiThread)
{
    TRunningServer<httplib::Server> http;
    http.server.Get("/page", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("latest 2.0.0.0", "text/html");
    });
    http.server.Get("/moved", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("/page");
    });
    http.Start();

    // Both paths run the same checks. /moved only answers with a redirect to /page, so passing for
    // it shows that the redirect was followed.
    for (const QString path : {"/page", "/moved"}) {
        TCheckNewVersionThread thread;
        thread.URL = http.Url("http", path);
        QString seenText;
        bool compareOnWorker = false;
        int doneCalls = 0;
        bool doneOnGui = false;
        // OnCompare receives the page text through sender->PageText and must find newVersion false
        // on entry. Comparing the current thread with sender shows that it runs inside the
        // QThread's own run.
        thread.OnCompare = [&](TCheckNewVersionThread* sender, bool& newVersion) {
            compareOnWorker = QThread::currentThread() == sender;
            seenText = sender->PageText;
            EXPECT_FALSE(newVersion);
            newVersion = seenText.contains("2.0.0.0");
        };
        thread.OnDone = [&](TCheckNewVersionThread* sender) {
            ++doneCalls;
            // Counts as on the GUI thread only if the call comes from the application's thread and
            // passes this very thread object.
            doneOnGui = QThread::currentThread() == qApp->thread() && sender == &thread;
        };
        RunToEnd(thread, doneCalls);
        EXPECT_EQ(http.lastUserAgent(), "Mozilla/4.0");
        EXPECT_TRUE(compareOnWorker);
        EXPECT_EQ(seenText, "latest 2.0.0.0");
        EXPECT_TRUE(thread.NewVersion) << path.toStdString();
        EXPECT_EQ(thread.ErrorMessage, "");
        EXPECT_EQ(doneCalls, 1);
        EXPECT_TRUE(doneOnGui);
    }
}

TEST(CheckVersionTest, FailuresEndQuietlyWithAnErrorNoNewVersionAndOneDone)
{
    QTcpServer silent; // takes connections and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));

    TRunningServer<httplib::Server> http;
    http.server.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content("not here", "text/plain");
    });
    http.Start();

    // Three failures: a refused connection, a connection that is accepted but never answered (this
    // one must end with the fixed timeout message), and a 404 from a live server.
    struct Case {
        QString url;
        QString error; // empty: any message
    };
    const Case cases[] = {
        {QStringLiteral("http://127.0.0.1:%1/").arg(ClosedPort()), {}},
        {QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()), "The server did not answer in time."},
        {http.Url("http", "/missing"), {}},
    };
    for (const Case& c : cases) {
        TCheckNewVersionThread thread;
        thread.URL = c.url;
        // The short connect timeout keeps the silent-server case well inside the 10 s bound
        // checked below.
        thread.ConnectTimeoutMs = 300;
        int compares = 0;
        int doneCalls = 0;
        // Setting newVersion to true would show up in NewVersion if a failure ever reached the
        // comparison, and the count must stay 0.
        thread.OnCompare = [&](TCheckNewVersionThread*, bool& newVersion) {
            ++compares;
            newVersion = true;
        };
        thread.OnDone = [&](TCheckNewVersionThread*) { ++doneCalls; };
        QElapsedTimer clock;
        clock.start();
        RunToEnd(thread, doneCalls);
        EXPECT_LT(clock.elapsed(), 10000) << c.url.toStdString();
        EXPECT_NE(thread.ErrorMessage, "") << c.url.toStdString();
        if (!c.error.isEmpty()) {
            EXPECT_EQ(thread.ErrorMessage, c.error);
        }
        EXPECT_FALSE(thread.NewVersion);
        EXPECT_EQ(compares, 0);
        EXPECT_EQ(doneCalls, 1) << c.url.toStdString();
    }
}

TEST(CheckVersionTest, StopEndsARequestThatWouldWaitLong)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    TCheckNewVersionThread thread;
    thread.URL = QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort());
    int doneCalls = 0;
    thread.OnDone = [&](TCheckNewVersionThread*) { ++doneCalls; };
    QElapsedTimer clock;
    clock.start();
    thread.start();
    // The pause lets the request connect and start waiting on the silent server. Without Stop, the
    // request would wait there until the thread's own timeout ran out.
    QThread::msleep(200);
    thread.Stop();
    ASSERT_TRUE(thread.wait(5000));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(thread.ErrorMessage, "Operation canceled");
    // OnDone runs on the GUI thread (see the first test), so it can only arrive while events are
    // being processed here, after wait() has returned.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(doneCalls, 1);
}

class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 256 KiB of random bytes, seeded with 44, so the content is the same on every run and any
        // mix-up of bytes shows in the comparison.
        archive.resize(256 * 1024);
        QRandomGenerator generator(44);
        for (char& byte : archive)
            byte = char(generator.bounded(256));
        // The digest is served in the sha256sum layout: lowercase hex, two spaces, then the file
        // name.
        const std::string digest = QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex().toStdString();

        https = std::make_unique<TRunningServer<httplib::SSLServer>>(certificate.cert, certificate.key);
        auto& server = https->server;
        const std::string body = archive.toStdString();
        // Each provider call writes at most 16 KiB and sleeps 25 ms. The 256 KiB therefore take 16
        // calls and about 400 ms, long enough for several progress reports. body is captured by
        // value, so the handlers do not depend on SetUp's locals.
        const auto sendArchive = [body](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(body.size(), "application/octet-stream",
                                          [body](size_t offset, size_t length, httplib::DataSink& sink) {
                                              const size_t chunk = std::min<size_t>(length, 16 * 1024);
                                              // The provider writes less than length when the
                                              // chunk is smaller, and is called again at the
                                              // advanced offset until all of body has been sent.
                                              sink.write(body.data() + offset, chunk);
                                              // Qt reports progress at most every 100 ms.
                                              std::this_thread::sleep_for(std::chrono::milliseconds(25));
                                              return true;
                                          });
        };
        server.Get("/update.zip", sendArchive);
        server.Get("/update.zip.sha256", [digest](const httplib::Request&, httplib::Response& response) {
            response.set_content(digest + "  update.zip\n", "text/plain");
        });
        // Serves the same archive as update.zip, but its checksum file holds 64 'a' characters.
        // That is a well-formed hex digest which does not match the archive.
        server.Get("/wrong.zip", sendArchive);
        server.Get("/wrong.zip.sha256", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::string(64, 'a') + "  wrong.zip\n", "text/plain");
        });
        // nosum.zip has no .sha256 route, so asking for its checksum gets no digest.
        server.Get("/nosum.zip", sendArchive);
        // This checksum answers with a redirect to the plain-HTTP server; the unverified-download
        // test expects that server never to receive a request.
        server.Get("/unsafe.zip.sha256", [this](const httplib::Request&, httplib::Response& response) {
            response.set_redirect(http.Url("http", "/update.zip.sha256").toStdString());
        });
        https->Start();
        http.Start();
    }

    // Runs a download into target and returns its thread's report.
    void Download(TDownloadThread& thread, const QString& url, bool trustTestCertificate = true)
    {
        thread.URL = url;
        thread.FileName = target();
        if (trustTestCertificate)
            thread.CaCertificates = QSslCertificate::fromData(certificate.pem);
        thread.OnProgress = [&](TDownloadThread* sender) {
            progress.append({sender->Progress, sender->ProgressMax});
            // Starts true and stays true only while every progress call arrives on the GUI thread.
            progressOnGui = progressOnGui && QThread::currentThread() == qApp->thread();
        };
        thread.OnDone = [&](TDownloadThread*) { ++doneCalls; };
        RunToEnd(thread, doneCalls);
    }
    QString target() const { return folder.filePath("update.zip"); }

    TTestCertificate certificate;
    QByteArray archive;
    // Held by pointer because it can only be built in SetUp, from the certificate's cert and key.
    std::unique_ptr<TRunningServer<httplib::SSLServer>> https;
    TRunningServer<httplib::Server> http;
    QTemporaryDir folder;
    QList<std::pair<qint64, qint64>> progress;
    bool progressOnGui = true;
    int doneCalls = 0;
};

TEST_F(DownloadTest, AVerifiedArchiveArrivesWholeWithProgressAndOneDone)
{
    // The second pass first writes "old" into the target, so it shows that a finished download
    // replaces an existing file.
    for (const bool oldFile : {false, true}) {
        if (oldFile) {
            QFile file(target());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("old");
        }
        progress.clear();
        doneCalls = 0;
        TDownloadThread thread;
        Download(thread, https->Url("https", "/update.zip"));
        EXPECT_EQ(thread.ErrorMessage, "");
        EXPECT_EQ(doneCalls, 1);
        // About 400 ms of transfer gives room for at least three reports.
        EXPECT_GE(progress.size(), 3);
        for (qsizetype i = 1; i < progress.size(); ++i)
            EXPECT_LE(progress[i - 1].first, progress[i].first);
        EXPECT_TRUE(progressOnGui);
        ASSERT_FALSE(progress.isEmpty());
        EXPECT_EQ(progress.last(), (std::pair<qint64, qint64>{archive.size(), archive.size()}));
        QFile file(target());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll() == archive);
        // Only the target is left in the folder: no partial or checksum file remains.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"update.zip"});
        EXPECT_EQ(https->lastUserAgent(), "Mozilla/4.0");
    }
}

TEST_F(DownloadTest, AnUnverifiedDownloadLeavesNoFileAndAnOldFileUntouched)
{
    struct Case {
        QString url;
        bool trusted;
        QString error; // empty: the network layer's message
        bool httpsAsked;
    };
    // Cases: a checksum that does not match; no checksum at all; the test certificate not trusted,
    // so HTTPS never gets a request; a checksum redirected to HTTP; and an HTTP URL and an FTP
    // URL, both refused before any request is sent.
    const Case cases[] = {
        {https->Url("https", "/wrong.zip"), true, "Downloaded file does not match its checksum.", true},
        {https->Url("https", "/nosum.zip"), true, {}, true},
        {https->Url("https", "/update.zip"), false, {}, false},
        {https->Url("https", "/unsafe.zip"), true, {}, true},
        {http.Url("http", "/update.zip"), true, "Update address must use HTTPS.", false},
        {"ftp://127.0.0.1/update.zip", true, "Update address must use HTTPS.", false},
    };
    for (const Case& c : cases) {
        for (const bool oldFile : {false, true}) {
            // Each pass starts from either no target at all or a target holding "old".
            QFile::remove(target());
            if (oldFile) {
                QFile file(target());
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("old");
            }
            // Only the HTTPS count is reset; the HTTP server's count must stay 0 across every
            // case.
            https->requests = 0;
            doneCalls = 0;
            TDownloadThread thread;
            Download(thread, c.url, c.trusted);
            const std::string what = c.url.toStdString();
            EXPECT_NE(thread.ErrorMessage, "") << what;
            if (!c.error.isEmpty()) {
                EXPECT_EQ(thread.ErrorMessage, c.error) << what;
            }
            EXPECT_EQ(doneCalls, 1) << what;
            EXPECT_EQ(http.requests, 0) << what;
            EXPECT_EQ(https->requests > 0, c.httpsAsked) << what;
            EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files),
                      oldFile ? QStringList{"update.zip"} : QStringList())
                << what;
            if (oldFile) {
                QFile file(target());
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                EXPECT_EQ(file.readAll(), "old") << what;
            }
        }
    }
}

} // namespace
} // namespace vornal::desktop
