/*
 * Drives a MySQL or MariaDB server through the C client library. Connect expands macros in the
 * settings, may replace the credentials with the login prompt's answer, opens the handle with
 * UTF-8, timeouts and found-rows counting, and stores it in the shared session. Transactions are
 * plain statements run on that handle. When the current work carries a stop flag, the session gets
 * a cancel callback that opens a second connection with the same credentials and sends KILL QUERY
 * for this connection's thread id. Catalogue listings and table scripts go through MySQLTextRows
 * on the session.
 */
#include "ConnectionMySQL.h"

#include "DashboardServerSettings.h"
#include "LoginPrompt.h"
#include "MySQLDialect.h"

#include <mysql.h>
#include <mysqld_error.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace vornal {

namespace {

// Used for the main connection's timeout, for each attempt of the kill connection, and as the
// total time the kill retries last.
constexpr unsigned kConnectTimeoutSeconds = 15;

// The client library sets itself up once per process, before any thread
// opens a connection.
void InitClientLibrary()
{
    // call_once runs the setup a single time even when two threads connect at once.
    static std::once_flag once;
    std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

const QString LineBreak = QStringLiteral("\r\n");

// Where and as whom a connection was opened: a second connection there ends
// the first one's running statement.
struct TMySQLKillTarget {
    // The bytes used for the main connection, copied so the kill does not read the driver's
    // settings or expand macros again.
    QByteArray host, user, password;
    unsigned port = 0;
    // The server's id for the main connection, from mysql_thread_id, which KILL QUERY names.
    unsigned long threadId = 0;

    // Starts the KILL QUERY on a thread of its own and returns at once. A
    // server at its connection limit is tried again for a while: the stops
    // of many statements at once free each other's places.
    void Start() const
    {
        // The lambda holds its own copy of the target, so the detached thread can outlive the
        // session or driver that started it.
        std::thread([target = *this] {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(kConnectTimeoutSeconds);
            for (;;) {
                MYSQL* mysql = mysql_init(nullptr);
                if (!mysql)
                    break;
                const unsigned timeout = kConnectTimeoutSeconds;
                mysql_options(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
                // An empty host is passed as null so the library uses its default host, as Connect
                // does.
                const bool connected = mysql_real_connect(mysql, target.host.isEmpty() ? nullptr : target.host.constData(),
                                                          target.user.constData(), target.password.constData(), nullptr,
                                                          target.port, nullptr, 0);
                const unsigned error = mysql_errno(mysql);
                if (connected) {
                    const QByteArray kill = "KILL QUERY " + QByteArray::number(qulonglong(target.threadId));
                    if (mysql_real_query(mysql, kill.constData(), static_cast<unsigned long>(kill.size())))
                        qWarning("mysql: stopping a statement failed: %s", mysql_error(mysql));
                }
                mysql_close(mysql);
                // Only a connection-count refusal is retried; any other connect error ends the
                // loop at once, and so does a success whether or not the KILL went through.
                const bool full = error == ER_CON_COUNT_ERROR || error == ER_TOO_MANY_USER_CONNECTIONS;
                if (connected || !full || std::chrono::steady_clock::now() > giveUp)
                    break;
                // Every 50 ms until 15 seconds from the start have passed, so a full server sees
                // at most about 300 attempts.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            // Frees the per-thread state the client library keeps for this thread before it ends.
            mysql_thread_end();
        }).detach();
    }
};

} // namespace

const TClassInfo& TConnectionMySQL::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TConnectionMySQL>([](TPropertyBuilder<TConnectionMySQL>& p) {
        p.String("Host", &TConnectionMySQL::Host);
        // Default(DefaultPort) gives the port its standard value when none is stored.
        p.Integer("Port", &TConnectionMySQL::Port).Default(DefaultPort);
        p.String("UserName", &TConnectionMySQL::UserName);
        PublishPassword(p, &TConnectionMySQL::Password);
        p.String("DatabaseName", &TConnectionMySQL::DatabaseName);
    });
    return info;
}

TConnectionMySQL::TConnectionMySQL() = default;

TConnectionMySQL::~TConnectionMySQL()
{
    Disconnect();
}

void TConnectionMySQL::GetDescription(QStringList& lines)
{
    lines << QStringLiteral("Host: ") + Host << QStringLiteral("Port: ") + QString::number(Port)
          << QStringLiteral("Database name: ") + DatabaseName << QStringLiteral("User name: ") + UserName
          << QStringLiteral("Password: ") + MaskedPassword(Password.Plain);
}

QString TConnectionMySQL::GetLocationText()
{
    return DatabaseName + QStringLiteral(" on ") + Host + u':' + QString::number(Port);
}

void TConnectionMySQL::Connect()
{
    Disconnect();
    // Macros are expanded in every setting, but a prompted user and password replace the expanded
    // ones as entered, and unlike in the InterBase driver they are not written back into UserName
    // or Password.
    const QByteArray host = ExpandMacros(Host).toUtf8();
    QString user = ExpandMacros(UserName);
    QString password = ExpandMacros(Password.Plain);
    const QByteArray database = ExpandMacros(DatabaseName).toUtf8();
    if (!Password.Save) {
        QString enteredUser = UserName;
        QString enteredPassword;
        if (!ShowLoginPrompt(DatabaseName, enteredUser, enteredPassword, true, true))
            throw EAbort();
        user = enteredUser;
        password = enteredPassword;
    }

    // Runs on every connect so the library is set up before mysql_init; only the first call does
    // work.
    InitClientLibrary();
    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql)
        throw Exception(QStringLiteral("Out of memory"));
    // Asks for utf8mb4 on the handshake, so characters outside the basic multilingual plane
    // survive.
    mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    const unsigned timeout = kConnectTimeoutSeconds;
    mysql_options(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    // A statement that hangs ends after this time instead of holding its session's work.
    const unsigned ioTimeout = unsigned(GetMySQLTimeout());
    mysql_options(mysql, MYSQL_OPT_READ_TIMEOUT, &ioTimeout);
    mysql_options(mysql, MYSQL_OPT_WRITE_TIMEOUT, &ioTimeout);
    // No CLIENT_MULTI_STATEMENTS: the server runs one statement per call.
    // CLIENT_FOUND_ROWS: an update counts the rows it matched, so one that
    // sets a value a row already holds still finds the row.
    if (!mysql_real_connect(mysql, host.isEmpty() ? nullptr : host.constData(), user.toUtf8().constData(),
                            password.toUtf8().constData(), database.isEmpty() ? nullptr : database.constData(),
                            unsigned(Port), nullptr, CLIENT_FOUND_ROWS)) {
        // The error text is read before mysql_close frees the handle that holds it.
        const QString message = QString::fromUtf8(mysql_error(mysql));
        mysql_close(mysql);
        throw Exception(message);
    }
    // Stored before SET NAMES because Run reaches the handle through the session.
    session_->handle = mysql;
    // The server may give every session another character set (init_connect);
    // the statements and their results go as UTF-8.
    try {
        if (!session_->ReadsUtf8())
            Run("SET NAMES utf8mb4");
    } catch (const Exception&) {
        // A failed SET NAMES closes the new handle again, so IsConnected does not stay true for a
        // session with the wrong character set.
        Disconnect();
        throw;
    }
    session_->stop = CurrentStopFlag();
    // The cancel callback is cleared first, so a reconnect without a stop flag keeps no kill aimed
    // at an old thread id.
    session_->cancel = {};
    if (session_->stop) {
        // Built from the host, credentials and port just used plus this connection's thread id;
        // Start runs only when the callback is called.
        const TMySQLKillTarget target{host, user.toUtf8(), password.toUtf8(), unsigned(Port), mysql_thread_id(mysql)};
        session_->cancel = [target] { target.Start(); };
    }
}

void TConnectionMySQL::Disconnect()
{
    if (session_->handle)
        mysql_close(session_->handle);
    // Nulling the handle after closing makes a second Disconnect, such as the destructor's, do
    // nothing.
    session_->handle = nullptr;
}

bool TConnectionMySQL::IsConnected() const
{
    return session_->handle != nullptr;
}

bool TConnectionMySQL::ConnectionLost()
{
    // No automatic reconnection is set, so a ping fails while the server is gone.
    return session_->handle && mysql_ping(session_->handle) != 0;
}

void TConnectionMySQL::Run(const char* statement)
{
    MYSQL& mysql = session_->Require();
    // A non-zero result is a failure, and the server's message becomes the Exception text.
    if (mysql_query(&mysql, statement))
        throw Exception(QString::fromUtf8(mysql_error(&mysql)));
}

void TConnectionMySQL::StartTransaction()
{
    Run("START TRANSACTION");
}

void TConnectionMySQL::Commit()
{
    Run("COMMIT");
}

void TConnectionMySQL::Rollback()
{
    Run("ROLLBACK");
}

bool TConnectionMySQL::InTransaction() const
{
    if (!session_->handle)
        return false;
    unsigned status = 0;
    // The status flags come from the last reply the server sent, so no round trip is made;
    // SERVER_STATUS_IN_TRANS is set while a transaction is open.
    mariadb_get_infov(session_->handle, MARIADB_CONNECTION_SERVER_STATUS, &status);
    return status & SERVER_STATUS_IN_TRANS;
}

void TConnectionMySQL::GetTableNames(QStringList& list)
{
    // Lists the tables of the database chosen at connect; the first column of each row is the
    // name.
    for (const QStringList& row : MySQLTextRows(*session_, QStringLiteral("SHOW TABLES")))
        list << row.value(0);
}

void TConnectionMySQL::GetFieldNames(const QString& tableName, QStringList& list)
{
    for (const QStringList& row :
         MySQLTextRows(*session_, QStringLiteral("SHOW COLUMNS FROM ") + QuoteMySQLName(tableName)))
        list << row.value(0);
}

QString TConnectionMySQL::GetTableScript(const QString& tableName)
{
    session_->Require();
    QString script = QStringLiteral("CREATE TABLE ") + QuoteMySQLName(tableName) + u'(';
    QList<QStringList> columns;
    try {
        // A failing DESCRIBE leaves columns empty instead of throwing.
        columns = MySQLTextRows(*session_, QStringLiteral("DESCRIBE ") + QuoteMySQLName(tableName));
    } catch (const Exception&) {
        // the outline alone
    }
    for (const QStringList& column : columns)
        script += LineBreak + u' ' + QuoteMySQLName(column.value(0)) + u' ' + column.value(1) + u',';
    script.chop(1);
    return script + LineBreak + u')';
}

SqlLexicalRules TConnectionMySQL::GetSQLLexicalRules() const
{
    // Whether a backslash escapes inside strings depends on the session's SQL mode, so the rules
    // and literal quoting ask the session each time.
    return MySQLLexicalRules(session_->BackslashEscapes());
}

QString TConnectionMySQL::GetSQLLiteralText(const QString& text) const
{
    return MySQLLiteralText(text, session_->BackslashEscapes());
}

bool TConnectionMySQL::CarriesSQLText(const QString&) const
{
    // The text itself is not examined: any SQL passes while the session reads UTF-8.
    return session_->ReadsUtf8();
}

QString TConnectionMySQL::GetPreviewSQL(const QString& tableName)
{
    // LIMIT 100 keeps the preview to one hundred rows.
    return QStringLiteral("SELECT * FROM ") + QuoteMySQLName(tableName) + QStringLiteral(" LIMIT 100");
}

} // namespace vornal
