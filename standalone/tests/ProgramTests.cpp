// VornalDashboardWeb as a process: it serves at once and ends cleanly on SIGTERM.
#include "StandaloneFixture.h"
#include "TestPaths.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

using namespace vornal::web::test;

namespace {

// Adds nothing to the fixture; the child process inherits the environment, settings folder and
// port the fixture sets up.
class StandaloneProgram : public StandaloneFixture {};

TEST_F(StandaloneProgram, ServesUntilTerminatedThenReleasesThePort)
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program show its window without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    // The program's output goes straight into the test's own output.
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(VORNAL_BINARY_DIR "/bin/VornalDashboardWeb"), {});
    ASSERT_TRUE(program.waitForStarted(10000));

    // It answers once its window is up.
    int status = 0;
    std::string body;
    QElapsedTimer waited;
    waited.start();
    // Polls every 50 ms until the first answer, the exit of the program or 30 seconds; status
    // stays 0 while nothing answers.
    while (status == 0 && program.state() == QProcess::Running && waited.elapsed() < 30000) {
        QThread::msleep(50);
        if (auto page = get("/")) {
            status = page->status;
            body = page->body;
        }
    }
    ASSERT_EQ(status, 200) << "VornalDashboardWeb did not serve at " << url();
    EXPECT_NE(body.find("id=\"btnLogin\""), std::string::npos);

    // terminate sends SIGTERM, which the program turns into a window close and exit code 0.
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    // A successful bind shows the ended process left the port free.
    EXPECT_TRUE(Listener(port_).ok());
}

} // namespace
