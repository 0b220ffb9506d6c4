/*
 * Implements the SQLite connection on the sqlite3 library. Connect opens an existing file
 * read-write and checks that it holds a database. It then records in the shared session the text
 * code page, the stop flag and the handle, plus a progress handler that interrupts statements once
 * the flag is raised. Transactions, table and field lists run as SQL through fresh row sources of
 * that session.
 */
#include "ConnectionSQLite.h"

#include "CodePage.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace vornal {

namespace {

// Milliseconds sqlite waits on a locked database before a statement fails as busy.
constexpr int kBusyTimeoutMs = 5000;
// Virtual-machine steps between two looks at the stop flag.
constexpr int kStopCheckSteps = 1000;

// Used as sqlite's progress handler: a nonzero result interrupts the running statement. It is
// registered only when the session has a stop flag, so stop is set whenever this runs.
int StopRequested(void* session)
{
    const StopFlag& stop = static_cast<TSQLiteSession*>(session)->stop;
    return stop->raised() ? 1 : 0;
}

} // namespace

const TClassInfo& TConnectionSQLite::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TConnectionSQLite>([](TPropertyBuilder<TConnectionSQLite>& p) {
        p.String("DatabaseName", &TConnectionSQLite::DatabaseName);
        p.String("Encoding", &TConnectionSQLite::Encoding);
    });
    return info;
}

TConnectionSQLite::TConnectionSQLite() = default;

TConnectionSQLite::~TConnectionSQLite()
{
    // Closes the database so the sqlite handle does not outlive the object.
    Disconnect();
}

void TConnectionSQLite::GetDescription(QStringList& lines)
{
    lines << QStringLiteral("Database name: ") + DatabaseName;
}

QString TConnectionSQLite::GetLocationText()
{
    return DatabaseName;
}

void TConnectionSQLite::Connect()
{
    Disconnect();
    QString fileName = ExpandMacros(DatabaseName);
    fileName.replace(u'\\', u'/');
    if (fileName.isEmpty())
        throw Exception(QStringLiteral("Missing database property"));
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE: a wrong path must not leave an empty database behind.
    const int rc = sqlite3_open_v2(QFile::encodeName(fileName).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        // SQLITE_CANTOPEN for a missing file gets a message naming the path; any other failure
        // uses sqlite's own text. sqlite3_open_v2 can hand back a handle even when it fails, so
        // the handle is closed either way.
        const QString message = rc == SQLITE_CANTOPEN && !QFileInfo::exists(fileName)
            ? QStringLiteral("Database file %1 not found.").arg(fileName)
            : QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        throw Exception(message);
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Reading the schema tells a file that is no database at once.
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        throw Exception(message);
    }
    // An empty code page means texts are UTF-8. Any other Encoding value reads texts in the
    // process code page.
    session_->codePage = Encoding.isEmpty() || IsUtf8Encoding(Encoding) ? QString() : ProcessCodePage();
    session_->stop = CurrentStopFlag();
    // The handler receives the session itself and checks the flag every kStopCheckSteps
    // virtual-machine steps.
    if (session_->stop)
        sqlite3_progress_handler(db, kStopCheckSteps, StopRequested, session_.get());
    // The handle is stored last, so IsConnected stays false until every check above has passed.
    session_->handle = db;
}

void TConnectionSQLite::Disconnect()
{
    // Open statements are released first, because sqlite3_close refuses a connection that still
    // has unfinalized statements.
    session_->ReleaseOpenResults();
    if (session_->handle)
        sqlite3_close(session_->handle);
    session_->handle = nullptr;
}

bool TConnectionSQLite::IsConnected() const
{
    return session_->handle != nullptr;
}

void TConnectionSQLite::StartTransaction()
{
    // Each of these runs through a fresh row source of the same session. InTransaction reads
    // sqlite3_get_autocommit to see whether a BEGIN is still open.
    NewRowSource()->Execute(QStringLiteral("BEGIN"), TParams());
}

void TConnectionSQLite::Commit()
{
    NewRowSource()->Execute(QStringLiteral("COMMIT"), TParams());
}

void TConnectionSQLite::Rollback()
{
    NewRowSource()->Execute(QStringLiteral("ROLLBACK"), TParams());
}

bool TConnectionSQLite::InTransaction() const
{
    return session_->handle && !sqlite3_get_autocommit(session_->handle);
}

void TConnectionSQLite::GetTableNames(QStringList& list)
{
    if (!IsConnected())
        Connect();
    // ESCAPE makes the underscore literal, so sqlite's own sqlite_ tables are skipped. Temporary
    // tables come from sqlite_temp_master, and all names sort without regard to case.
    list << NewRowSource()->FirstColumn(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
        "UNION ALL SELECT name FROM sqlite_temp_master WHERE type = 'table' "
        "ORDER BY name COLLATE NOCASE"));
}

void TConnectionSQLite::GetFieldNames(const QString& tableName, QStringList& list)
{
    TParams params;
    params.Add(QStringLiteral("table")).SetValue(Variant(tableName));
    // The table name is bound as :table rather than spliced into the text. Columns come back in
    // their declared order (cid).
    list << NewRowSource()->FirstColumn(QStringLiteral("SELECT name FROM pragma_table_info(:table) ORDER BY cid"),
                                        params);
}

int TConnectionSQLite::ExecSQL(const QString& sql, const TVornalParams& params)
{
    RunSQL(sql, params);
    // No count of changed rows is read, so -1 stands for unknown.
    return -1;
}

int TConnectionSQLite::ExecQuery(TQueryDataSet& query, const TVornalParams& params)
{
    RunQuery(query, params);
    return -1;
}

SqlLexicalRules TConnectionSQLite::GetSQLLexicalRules() const
{
    return SQLiteLexicalRules();
}

QString TConnectionSQLite::GetSQLLiteralText(const QString& text) const
{
    return SQLiteLiteralText(text);
}

QString TConnectionSQLite::GetPreviewSQL(const QString& tableName)
{
    return QStringLiteral("SELECT * FROM ") + QuoteSQLiteName(tableName) + QStringLiteral(" LIMIT 100");
}

} // namespace vornal
