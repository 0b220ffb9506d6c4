/*
 * Window tests of TFormIWMain against a real server on the fixture's free loopback port. Each test
 * builds the window, which starts serving at once, then checks labels and buttons found by object
 * name together with what answers over HTTP. Stopping ends on another thread, so checks after a
 * stop first wait on isStopping while processing events.
 */
#include "StandaloneFixture.h"

#include "FormIWMain.h"
#include "TestPaths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QThread>

#include <regex>

using namespace vornal::web;
using namespace vornal::web::test;

namespace {

class StandaloneWindow : public StandaloneFixture {
protected:
    static QString text(const TFormIWMain& w, const char* label)
    {
        // Labels are looked up by object name, so the window has to keep the names "StatusLabel",
        // "AddressLabel" and "ErrorLabel".
        return w.findChild<QLabel*>(QLatin1String(label))->text();
    }
    static QPushButton* button(const TFormIWMain& w, const char* name)
    {
        return w.findChild<QPushButton*>(QLatin1String(name));
    }

    // The link the window shows under "Address:".
    static std::string shownAddress(const TFormIWMain& w)
    {
        // The address label holds HTML; the first href value is returned, or an empty string when
        // there is no link, as after a stop.
        const std::string html = text(w, "AddressLabel").toStdString();
        std::smatch m;
        return std::regex_search(html, m, std::regex(R"re(href="([^"]*)")re")) ? m[1].str() : std::string();
    }

    void expectRunning(const TFormIWMain& w)
    {
        EXPECT_TRUE(w.isRunning());
        EXPECT_EQ(text(w, "StatusLabel"), QStringLiteral("Running"));
        EXPECT_EQ(shownAddress(w), url());
        EXPECT_FALSE(button(w, "StartButton")->isEnabled());
        EXPECT_TRUE(button(w, "StopButton")->isEnabled());
        auto res = get("/");
        ASSERT_TRUE(res) << "nothing answers at " << url();
        EXPECT_EQ(res->status, 200);
        EXPECT_NE(res->body.find("id=\"btnLogin\""), std::string::npos) << "the login page";
    }

    // Stopping runs on a thread of its own that reports back through the event loop.
    static void waitUntilStopped(const TFormIWMain& w)
    {
        QElapsedTimer waited;
        waited.start();
        // Gives up after 30 seconds and leaves the expectations that follow to report the stop
        // that never ended.
        while (w.isStopping() && waited.elapsed() < 30000) {
            // Processing events lets the stop thread's report reach the window; the short sleep
            // keeps the loop from spinning.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(5);
        }
    }

    void expectStopped(const TFormIWMain& w)
    {
        waitUntilStopped(w);
        EXPECT_FALSE(w.isRunning());
        EXPECT_EQ(text(w, "StatusLabel"), QStringLiteral("Stopped"));
        EXPECT_EQ(shownAddress(w), "");
        EXPECT_TRUE(button(w, "StartButton")->isEnabled());
        EXPECT_FALSE(button(w, "StopButton")->isEnabled());
        // A fresh Listener on the port binds only once the server has released it.
        EXPECT_TRUE(Listener(port_).ok()) << "port " << port_ << " is still taken";
        // get gives a null result when nothing answers, so this checks that no connection is
        // accepted any more.
        EXPECT_FALSE(get("/"));
    }
};

TEST_F(StandaloneWindow, ServesTheLoginPageWithItsPicturesAtTheShownAddress)
{
    TFormIWMain w;
    w.show();
    expectRunning(w);
    EXPECT_FALSE(Listener(port_).ok()) << "the server holds its port";

    // The logo is painted on a server thread while the GUI platform is up.
    auto page = get("/");
    ASSERT_TRUE(page);
    std::smatch m;
    // The first image whose src starts with "/s/" is taken as the logo.
    ASSERT_TRUE(std::regex_search(page->body, m, std::regex(R"re(<img[^>]* src="(/s/[^"]+)")re")));
    auto picture = get(m[1].str());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200);
    const QImage logo = QImage::fromData(QByteArray::fromStdString(picture->body));
    ASSERT_FALSE(logo.isNull());
    EXPECT_EQ(logo.size(), QSize(48, 48));
    // A corner pixel against one near the lower middle tells a drawn logo from a plain square.
    EXPECT_NE(logo.pixelColor(0, 0), logo.pixelColor(24, 40)) << "something is drawn on the background";

    const QImage shot = w.grab().toImage();
    // Only the success of the save is checked; the picture is left in the build folder.
    EXPECT_TRUE(shot.save(QStringLiteral(VORNAL_BINARY_DIR "/standalone/VornalDashboardWeb.png")));
}

TEST_F(StandaloneWindow, StopReleasesThePortAndStartServesAgain)
{
    TFormIWMain w;
    w.show();
    expectRunning(w);
    // Two rounds show that a stopped server starts again more than once on the same port.
    for (int round = 0; round < 2; ++round) {
        button(w, "StopButton")->click();
        expectStopped(w);
        button(w, "StartButton")->click();
        expectRunning(w);
    }
}

TEST_F(StandaloneWindow, ClosingTheWindowStopsTheServerDespiteAnOpenConnection)
{
    TFormIWMain w;
    w.show();
    // A keep-alive client holds an idle connection open, which the stop must not wait out.
    httplib::Client browser("127.0.0.1", port_);
    browser.set_keep_alive(true);
    ASSERT_TRUE(browser.Get("/"));
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isVisible());
    // Right after close the stop is still under way, so Start stays disabled until it ends.
    EXPECT_FALSE(button(w, "StartButton")->isEnabled()) << "no start before the stop has ended";
    expectStopped(w);
}

TEST_F(StandaloneWindow, AFailedStartIsShownAndStartTriesAgain)
{
    struct Case {
        const char* what;
        std::function<void()> breakIt;
        std::function<void()> mendIt;
        std::string error;
    };
    std::unique_ptr<Listener> other;
    // Each case breaks the start, checks the error the window shows, then mends the cause and
    // expects a click on Start to serve again.
    const Case cases[] = {
        {"port taken by another program", [&] { other = std::make_unique<Listener>(port_); }, [&] { other.reset(); },
         "Cannot listen on 127.0.0.1:" + std::to_string(port_)},
        {"ServerPort out of range", [this] { writeSettings(QStringLiteral("ServerPort=70000")); },
         [this] { writeSettings(QStringLiteral("ServerPort=%1").arg(port_)); },
         "is not a port number from 1 to 65535"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.breakIt();
        TFormIWMain w;
        w.show();
        EXPECT_FALSE(w.isRunning());
        EXPECT_EQ(text(w, "StatusLabel"), QStringLiteral("Stopped"));
        EXPECT_TRUE(w.findChild<QLabel*>(QStringLiteral("ErrorLabel"))->isVisible());
        EXPECT_NE(text(w, "ErrorLabel").toStdString().find(c.error), std::string::npos) << text(w, "ErrorLabel").toStdString();
        EXPECT_TRUE(button(w, "StartButton")->isEnabled());
        EXPECT_FALSE(button(w, "StopButton")->isEnabled());

        // The port or the settings file is restored before the retry, which reads them anew.
        c.mendIt();
        button(w, "StartButton")->click();
        expectRunning(w);
        EXPECT_FALSE(w.findChild<QLabel*>(QStringLiteral("ErrorLabel"))->isVisible());
    }
}

} // namespace
