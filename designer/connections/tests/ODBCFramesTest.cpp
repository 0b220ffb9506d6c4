// The SQL Server and Oracle settings frames on Qt's offscreen platform, over
// the fake ODBC; the server search with a SQL Server Browser responder on
// the loopback address.
#include "ConnectionFrames.h"
#include "ConnectionMSSQL.h"
#include "ConnectionMSSQLFrame.h"
#include "ConnectionOracle2.h"
#include "ConnectionOracleFrame.h"
#include "DriverTestSupport.h"
#include "FakeOdbc.h"
#include "FrameTestFixtures.h"
#include "MSSQLServerSearch.h"
#include "dsMsgBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

using namespace vornal;
using namespace vornal::test;

namespace {

// Each test starts with no recorded message boxes, so the checks on calls() and messages() see
// only what that test raised. The suite setup inherited from TFramesTest creates the one
// QApplication and registers the frames before any test runs.
class OdbcFramesTest : public test::TFramesTest {
protected:
    void SetUp() override { HeadlessMessageBoxes().clear(); }

    // Collects the item texts in index order, so a test can compare a whole list at once. An empty
    // combo gives an empty list.
    static QStringList Items(const QComboBox& box)
    {
        QStringList items;
        for (int i = 0; i < box.count(); ++i)
            items << box.itemText(i);
        return items;
    }
};

// Answers one SQL Server Browser request on a loopback UDP port.
class BrowserResponder {
public:
    // The zero-initialised address has port 0, so bind lets the system choose a free loopback
    // port, and getsockname reads it back. This keeps parallel test runs from needing a fixed
    // port.
    explicit BrowserResponder(QByteArray answer) : answer_(std::move(answer))
    {
        socket_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(socket_, reinterpret_cast<sockaddr*>(&address), length);
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // The 5-second receive timeout bounds the thread's wait. When no request comes, recvfrom
        // fails, the thread returns with nothing recorded, and the join in the destructor or in
        // Requests does not hang.
        timeval wait{5, 0};
        ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        thread_ = std::thread([this] {
            // Only one datagram is read, into 64 bytes; a longer request is cut to 64 bytes. The
            // reply goes back to the sender's own address and port.
            char request[64];
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t got =
                ::recvfrom(socket_, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (got <= 0)
                return;
            // The thread writes requests_, and Requests reads it only after joining. The join
            // orders that write before the read.
            requests_.append(QByteArray(request, int(got)));
            ::sendto(socket_, answer_.constData(), size_t(answer_.size()), 0, reinterpret_cast<sockaddr*>(&from),
                     fromLength);
        });
    }
    // Joins before closing, so the thread never uses a closed descriptor. This can block for up to
    // the 5-second timeout if no request came.
    ~BrowserResponder()
    {
        if (thread_.joinable())
            thread_.join();
        ::close(socket_);
    }
    int Port() const { return port_; }
    // Call after the search: the thread has answered.
    QList<QByteArray> Requests()
    {
        // Blocks until the single request has been answered or the timeout has passed. A second
        // call finds the thread already joined.
        if (thread_.joinable())
            thread_.join();
        return requests_;
    }

private:
    QByteArray answer_;
    int socket_ = -1;
    int port_ = 0;
    std::thread thread_;
    QList<QByteArray> requests_;
};

// Puts a leading byte 0x05 and then the text length as two bytes, low byte first, before the text.
// For a 300-byte text the header is 0x05, 0x2C, 0x01.
QByteArray BrowserAnswer(const QByteArray& text)
{
    QByteArray answer(1, char(0x05));
    answer += char(text.size() & 0xFF);
    answer += char(text.size() >> 8);
    return answer + text;
}

// A frame made by the driver opens on index 1 (SQL Server Authentication) with the login enabled.
// Typed values read into a second driver and written into a second frame come back unchanged.
TEST_F(OdbcFramesTest, ANewSqlServerFrameStartsAtSqlServerAuthenticationAndRoundTrips)
{
    TConnectionMSSQL driver;
    std::unique_ptr<IConnectionFrame> made = driver.CreateFrame();
    auto* frame = dynamic_cast<TConnectionMSSQLFrame*>(made.get());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), QSize(500, 263));
    EXPECT_EQ(frame->eAuthentication->currentIndex(), 1);
    EXPECT_EQ(Items(*frame->eAuthentication), QStringList({"Windows Authentication", "SQL Server Authentication"}));
    EXPECT_TRUE(frame->eUserName->isEnabled());
    EXPECT_EQ(frame->ePassword->echoMode(), QLineEdit::Password);

    // A host with an instance after a backslash is kept exactly as typed, in both directions.
    frame->eHost->setEditText("db1\\SQLEXPRESS");
    frame->eUserName->setText("clerk");
    frame->ePassword->setText("secret");
    frame->cbSavePassword->setChecked(true);
    frame->eDatabase->setEditText("Sales");
    // Reading into a separate driver shows that ReadFromFrame fills every field from the controls,
    // not from the driver that made the frame.
    TConnectionMSSQL read;
    read.ReadFromFrame(*frame);
    EXPECT_EQ(read.Server, "db1\\SQLEXPRESS");
    EXPECT_EQ(read.Authentication, auServer) << "what a user types on a new frame is a SQL Server login";
    EXPECT_EQ(read.UserName, "clerk");
    EXPECT_EQ(read.Password.Plain, "secret");
    EXPECT_TRUE(read.Password.Save);
    EXPECT_EQ(read.Database, "Sales");

    TConnectionMSSQLFrame shown(driver);
    read.WriteToFrame(shown);
    EXPECT_EQ(shown.eHost->currentText(), "db1\\SQLEXPRESS");
    EXPECT_EQ(shown.eAuthentication->currentIndex(), 1);
    EXPECT_EQ(shown.eUserName->text(), "clerk");
    EXPECT_EQ(shown.ePassword->text(), "secret");
    EXPECT_TRUE(shown.cbSavePassword->isChecked());
    EXPECT_EQ(shown.eDatabase->currentText(), "Sales");
}

// Index 0 disables the three login controls, and ReadSettings then stores auWindows without
// touching UserName or Password. A frame written from a driver set to Windows authentication shows
// an empty user name, even though the driver still holds one.
TEST_F(OdbcFramesTest, WindowsAuthenticationDisablesTheLoginAndKeepsItsValues)
{
    TConnectionMSSQL driver;
    driver.UserName = "clerk";
    driver.Password.Plain = "secret";
    driver.Password.Save = true;
    TConnectionMSSQLFrame frame(driver);
    driver.WriteToFrame(frame);
    frame.eAuthentication->setCurrentIndex(0);
    for (QWidget* control : std::initializer_list<QWidget*>{frame.eUserName, frame.ePassword, frame.cbSavePassword})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    frame.ReadSettings(driver);
    EXPECT_EQ(driver.Authentication, auWindows);
    EXPECT_EQ(driver.UserName, "clerk") << "the driver keeps its login";
    EXPECT_EQ(driver.Password.Plain, "secret");

    // Switching back enables the login again with the text it had, since only the enabled state
    // changed.
    frame.eAuthentication->setCurrentIndex(1);
    EXPECT_TRUE(frame.eUserName->isEnabled());
    EXPECT_EQ(frame.eUserName->text(), "clerk") << "the frame keeps the values it showed";

    TConnectionMSSQLFrame windows(driver);
    driver.WriteToFrame(windows);
    EXPECT_EQ(windows.eAuthentication->currentIndex(), 0);
    EXPECT_FALSE(windows.ePassword->isEnabled());
    EXPECT_EQ(windows.eUserName->text(), "") << "Windows authentication shows no login";
}

// The first popup runs FindServers, which throws. The exception is swallowed without a message
// box, and the typed host text survives. Replacing FindServers afterwards has no effect, because
// the frame does not search a second time whether the first search failed or succeeded.
TEST_F(OdbcFramesTest, TheHostListIsSearchedOnlyOnce)
{
    TConnectionMSSQL driver;
    TConnectionMSSQLFrame frame(driver);
    int searches = 0;
    frame.FindServers = [&searches]() -> QStringList {
        ++searches;
        throw Exception("network down");
    };
    frame.eHost->setEditText("typed");
    frame.eHost->showPopup();
    frame.eHost->hidePopup();
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(frame.eHost->currentText(), "typed");
    frame.FindServers = [&searches] {
        ++searches;
        return QStringList{"other"};
    };
    frame.eHost->showPopup();
    frame.eHost->hidePopup();
    EXPECT_EQ(searches, 1) << "a failed search is not repeated either";
    EXPECT_TRUE(HeadlessMessageBoxes().calls().isEmpty());
}

// The product ini points the browse address at the responder's port. freetds.conf holds a [global]
// section and one server section. The fake ODBC lists one FreeTDS source and one SQLite3 source.
TEST_F(OdbcFramesTest, TheServerSearchReadsFreeTdsOdbcSourcesAndTheBrowser)
{
    TestFolders folders;
    BrowserResponder browser(BrowserAnswer("ServerName;DB7;InstanceName;MSSQLSERVER;IsClustered;No;Version;16.0;tcp;"
                                           "1433;;ServerName;DB7;InstanceName;SQLEXPRESS;IsClustered;No;tcp;50123;;"));
    QFile ini(folders.ProductFolder() + "VornalDashboard.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[Settings]\r\nMSSQLBrowseAddress=127.0.0.1:%1\r\n").arg(browser.Port()).toUtf8());
    ini.close();
    QFile conf(folders.Path() + "freetds.conf");
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write("[global]\n  tds version = 7.4\n[reports]\n  host = 10.0.0.5\n  port = 1433\n");
    conf.close();
    ScopedEnv freetds("FREETDSCONF", QFile::encodeName(conf.fileName()));
    ScopedEnv driverName("VORNAL_MSSQL_ODBC_DRIVER", QByteArray());
    TFakeOdbc odbc;
    odbc.dataSources = {{"Payroll", "FreeTDS"}, {"Local", "SQLite3"}};

    TConnectionMSSQL driver;
    TConnectionMSSQLFrame frame(driver);
    frame.eHost->showPopup();
    frame.eHost->hidePopup();
    // Sources come in this order: freetds.conf server sections ([global] left out), then ODBC
    // sources whose driver is FreeTDS (so "Local" is dropped), then browser instances. The
    // MSSQLSERVER instance is shown as the bare server name, and others as server\instance.
    EXPECT_EQ(Items(*frame.eHost), QStringList({"reports", "Payroll", "DB7", "DB7\\SQLEXPRESS"}));
    const QList<QByteArray> requests = browser.Requests();
    ASSERT_EQ(requests.size(), 1);
    // The search sent exactly one browser request, a single byte 0x02.
    EXPECT_EQ(requests[0], QByteArray(1, char(0x02)));

    // An answer without the 0x05 header, or a header with no length and text, gives no servers.
    EXPECT_TRUE(ParseBrowserAnswer("not an answer").isEmpty());
    EXPECT_TRUE(ParseBrowserAnswer(QByteArray(1, char(0x05))).isEmpty());
}

// Opening the database popup queries sys.databases through the driver with the frame's current
// values, typed database included. The driver is then left disconnected and the typed text is not
// replaced by a list item.
TEST_F(OdbcFramesTest, TheDatabaseListComesThroughTheDriverAndLeavesItDisconnected)
{
    TFakeOdbc odbc;
    odbc.Answer("sys.databases", {{{"name", ftWideString}}, {{Variant(QStringLiteral("master"))},
                                                             {Variant(QStringLiteral("Sales"))}}});
    ScopedEnv driverName("VORNAL_MSSQL_ODBC_DRIVER", QByteArray());
    TConnectionMSSQL driver;
    TConnectionMSSQLFrame frame(driver);
    frame.eHost->setEditText("db1");
    frame.eUserName->setText("sa");
    frame.ePassword->setText("pw");
    frame.cbSavePassword->setChecked(true);
    frame.eDatabase->setEditText("Sal");
    frame.eDatabase->showPopup();
    frame.eDatabase->hidePopup();
    EXPECT_EQ(Items(*frame.eDatabase), QStringList({"master", "Sales"}));
    EXPECT_EQ(frame.eDatabase->currentText(), "Sal") << "the typed name stays";
    EXPECT_FALSE(driver.IsConnected());
    EXPECT_TRUE(odbc.connectionStrings.last().contains("Server=db1;Database=Sal;UID=sa;PWD=pw;"));

    // When the connection fails, the list is emptied, the driver stays disconnected, and exactly
    // one message box shows the ODBC error text unchanged.
    odbc.connectError = EOdbcError("[FreeTDS][SQL Server]Login failed for user 'sa'.", "28000");
    frame.eDatabase->showPopup();
    frame.eDatabase->hidePopup();
    EXPECT_TRUE(Items(*frame.eDatabase).isEmpty());
    EXPECT_FALSE(driver.IsConnected());
    const auto calls = HeadlessMessageBoxes().calls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].message, "[FreeTDS][SQL Server]Login failed for user 'sa'.");
}

// The Oracle frame has only server, login, password and save controls. Unlike the SQL Server
// frame, it is built without a driver argument.
TEST_F(OdbcFramesTest, TheOracleFrameRoundTripsEveryControl)
{
    TConnectionOracle driver;
    std::unique_ptr<IConnectionFrame> made = driver.CreateFrame();
    auto* frame = dynamic_cast<TConnectionOracleFrame*>(made.get());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), QSize(500, 263));
    EXPECT_EQ(frame->ePassword->echoMode(), QLineEdit::Password);
    frame->eServer->setText("ORCL");
    frame->eUserName->setText("scott");
    frame->ePassword->setText("tiger");
    frame->cbSavePassword->setChecked(true);
    driver.ReadFromFrame(*frame);
    EXPECT_EQ(driver.Server, "ORCL");
    EXPECT_EQ(driver.UserName, "scott");
    EXPECT_EQ(driver.Password.Plain, "tiger");
    EXPECT_TRUE(driver.Password.Save);

    TConnectionOracleFrame shown;
    driver.WriteToFrame(shown);
    EXPECT_EQ(shown.eServer->text(), "ORCL");
    EXPECT_EQ(shown.eUserName->text(), "scott");
    EXPECT_EQ(shown.ePassword->text(), "tiger");
    EXPECT_TRUE(shown.cbSavePassword->isChecked());
}

} // namespace
