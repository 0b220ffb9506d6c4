/*
 * Implements the PostgreSQL connection on libpq. Connect expands the settings, asks for a login
 * when the password is not saved, and opens the connection from keyword/value arrays. It then
 * stores the handle, the stop flag and an optional cancel hook in the shared session. The session
 * is what the row-source helpers (PostgreTextRows, NewRowSource) run statements through.
 * Transactions are plain BEGIN/COMMIT/ROLLBACK statements, and InTransaction reads libpq's own
 * transaction status.
 */
#include "ConnectionPostgre.h"

#include "LoginPrompt.h"
#include "PostgreDialect.h"

#include <libpq-fe.h>

#include <thread>

namespace vornal {

namespace {

// Passed as libpq's connect_timeout, so connecting gives up after this many seconds without an
// answer.
constexpr const char* kPgConnectTimeoutSeconds = "15";

// What the session must answer in: ISO dates and hex byte strings.
constexpr const char* kSessionOptions = "-c DateStyle=ISO,YMD -c bytea_output=hex";

// Lists the current schema's relations of kinds r, v, m, p and f: tables, views, materialized
// views, partitioned and foreign tables. In SQL the pattern reads pg\_%, where the backslash makes
// the underscore literal, so schemas starting with pg_ are left out.
const QString kTableNamesSql = QStringLiteral(
    "SELECT c.relname FROM pg_catalog.pg_class c"
    " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
    " WHERE n.nspname = pg_catalog.current_schema() AND c.relkind IN ('r', 'v', 'm', 'p', 'f')"
    " AND n.nspname <> 'information_schema' AND n.nspname NOT LIKE 'pg\\_%'"
    " ORDER BY c.relname");

} // namespace

const TClassInfo& TConnectionPostgre::StaticClassInfo()
{
    // Built once, on first use. Port defaults to DefaultPort, and the password is published
    // through PublishPassword, not as a plain string.
    static const TClassInfo info = DescribeClass<TConnectionPostgre>([](TPropertyBuilder<TConnectionPostgre>& p) {
        p.String("Server", &TConnectionPostgre::Server);
        p.Integer("Port", &TConnectionPostgre::Port).Default(DefaultPort);
        p.String("UserName", &TConnectionPostgre::UserName);
        PublishPassword(p, &TConnectionPostgre::Password);
        p.String("Database", &TConnectionPostgre::Database);
        p.String("Schema", &TConnectionPostgre::Schema);
    });
    return info;
}

TConnectionPostgre::TConnectionPostgre() = default;

TConnectionPostgre::~TConnectionPostgre()
{
    // Closes any open libpq connection, so the handle does not outlive the object.
    Disconnect();
}

void TConnectionPostgre::GetDescription(QStringList& lines)
{
    lines << QStringLiteral("Server: ") + Server << QStringLiteral("Port: ") + QString::number(Port)
          << QStringLiteral("UserName: ") + UserName << QStringLiteral("Password: ") + MaskedPassword(Password.Plain)
          << QStringLiteral("Database: ") + Database;
}

QString TConnectionPostgre::GetLocationText()
{
    return Database + QStringLiteral(" on ") + Server;
}

void TConnectionPostgre::Connect()
{
    // Any earlier connection is closed first, so calling Connect again replaces it.
    Disconnect();
    const QString server = ExpandMacros(Server);
    QString user = ExpandMacros(UserName);
    QString password = ExpandMacros(Password.Plain);
    const QString database = ExpandMacros(Database);
    const QString schema = ExpandMacros(Schema);
    // An unsaved password is asked for on every connect. The prompt starts from the unexpanded
    // UserName, and what is entered is used as typed, without macro expansion. Cancelling the
    // prompt raises EAbort.
    if (!Password.Save) {
        QString enteredUser = UserName;
        QString enteredPassword;
        if (!ShowLoginPrompt(Database, enteredUser, enteredPassword, true, true))
            throw EAbort();
        user = enteredUser;
        password = enteredPassword;
    }

    // Keyword/value pairs; an empty value is left out, so libpq's default applies.
    std::vector<std::pair<const char*, QByteArray>> pairs;
    // pairs owns the UTF-8 bytes that keywords and values point into. It must stay alive and
    // unchanged until PQconnectdbParams returns.
    const auto add = [&pairs](const char* keyword, const QString& value) {
        if (!value.isEmpty())
            pairs.emplace_back(keyword, value.toUtf8());
    };
    add("host", server);
    // Port is always a number, so this pair is always present, unlike the text settings.
    add("port", QString::number(Port));
    add("user", user);
    add("password", password);
    add("dbname", database);
    add("client_encoding", QStringLiteral("UTF8"));
    add("connect_timeout", QString::fromLatin1(kPgConnectTimeoutSeconds));
    add("options", QString::fromLatin1(kSessionOptions));
    std::vector<const char*> keywords;
    std::vector<const char*> values;
    for (const auto& [keyword, value] : pairs) {
        keywords.push_back(keyword);
        values.push_back(value.constData());
    }
    // libpq reads both arrays up to the first null keyword.
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    // expand_dbname 0: the database name is a name, never a connection string.
    PGconn* conn = PQconnectdbParams(keywords.data(), values.data(), 0);
    // PQconnectdbParams gives null only when it cannot allocate the connection object.
    if (!conn)
        throw Exception(QStringLiteral("Out of memory"));
    // A failed connection still owns a libpq object. The message is copied out before PQfinish
    // frees it.
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        PQfinish(conn);
        throw Exception(message);
    }
    // Server notices (a table that was not there to drop) are no errors and go nowhere.
    PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
    // The handle is stored only once the connection is good, so IsConnected stays false through
    // every failure above.
    session_->handle = conn;
    session_->stop = CurrentStopFlag();
    session_->cancel = {};
    // Without a stop flag no cancel hook is set. PQgetCancel may give null, and then the statement
    // cannot be stopped. The shared_ptr keeps the cancel object alive inside the detached thread
    // and frees it with PQfreeCancel.
    if (session_->stop) {
        // The cancel request goes over a connection of its own, off the raising thread.
        std::shared_ptr<PGcancel> request(PQgetCancel(conn), PQfreeCancel);
        if (request)
            session_->cancel = [request] {
                std::thread([request] {
                    char error[256];
                    if (!PQcancel(request.get(), error, sizeof error))
                        qWarning("postgresql: stopping a statement failed: %s", error);
                }).detach();
            };
    }
    // With no Schema, the server's default search_path stays in force.
    if (schema.isEmpty())
        return;
    // Passing false to set_config makes the path last for the whole session, not just one
    // transaction. Any failure closes the connection before rethrowing, so no session stays open
    // on the wrong schema.
    try {
        // The server resolves the quoted name, so an unknown schema is its error.
        PostgreTextRows(*session_,
                        QStringLiteral("SELECT pg_catalog.set_config('search_path',"
                                       " $1::pg_catalog.regnamespace::pg_catalog.text, false)"),
                        {QuotePostgreName(schema)});
    } catch (...) {
        Disconnect();
        throw;
    }
}

void TConnectionPostgre::Disconnect()
{
    // With no handle this only clears the pointer again, so the destructor and Connect can call it
    // at any time.
    if (session_->handle)
        PQfinish(session_->handle);
    session_->handle = nullptr;
}

bool TConnectionPostgre::IsConnected() const
{
    return session_->handle != nullptr;
}

bool TConnectionPostgre::ConnectionLost()
{
    // libpq marks the connection bad once the server closed it.
    return session_->handle && PQstatus(session_->handle) == CONNECTION_BAD;
}

// Only fixed ASCII statements pass through here, so Latin-1 conversion is enough.
void TConnectionPostgre::Run(const char* statement)
{
    PostgreTextRows(*session_, QString::fromLatin1(statement));
}

void TConnectionPostgre::StartTransaction()
{
    Run("BEGIN");
}

void TConnectionPostgre::Commit()
{
    Run("COMMIT");
}

void TConnectionPostgre::Rollback()
{
    Run("ROLLBACK");
}

bool TConnectionPostgre::InTransaction() const
{
    if (!session_->handle)
        return false;
    const PGTransactionStatusType status = PQtransactionStatus(session_->handle);
    // PQTRANS_INERROR counts as well: a transaction that hit an error stays open until Rollback.
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
}

void TConnectionPostgre::GetTableNames(QStringList& list)
{
    for (const QStringList& row : PostgreTextRows(*session_, kTableNamesSql))
        list << row.value(0);
}

void TConnectionPostgre::GetFieldNames(const QString& tableName, QStringList& list)
{
    // The row source prepares the statement and its field definitions are read. The condition 1 =
    // -1 matches no row, and the quoted table name is taken as one identifier.
    TQueryDataSet probe(NewRowSource());
    probe.SetSQL(QStringLiteral("SELECT * FROM ") + QuotePostgreName(tableName) + QStringLiteral(" WHERE 1 = -1"));
    const TFieldDefs& defs = probe.FieldDefs();
    probe.FieldDefs().Update();
    for (int i = 0; i < defs.Count(); ++i)
        list << defs[i].Name;
}

QString TConnectionPostgre::GetTableScript(const QString&)
{
    return QStringLiteral("Unable to retrieve struct");
}

QStringList TConnectionPostgre::GetDatabaseNames()
{
    QStringList names;
    for (const QStringList& row :
         PostgreTextRows(*session_, QStringLiteral("SELECT datname FROM pg_catalog.pg_database"
                                                   " WHERE datallowconn AND NOT datistemplate ORDER BY datname")))
        names << row.value(0);
    return names;
}

void TConnectionPostgre::GetSQLParams(const QString& sql, TVornalParams& params)
{
    // Each :name reference found under the session's lexical rules adds a parameter with an empty
    // value, in order of appearance.
    for (const TSqlParamRef& ref : FindSqlParams(sql, GetSQLLexicalRules()))
        params.append({ref.name, Variant()});
}

SqlLexicalRules TConnectionPostgre::GetSQLLexicalRules() const
{
    // The rules come from the session, so they follow its current settings.
    return session_->LexicalRules();
}

QString TConnectionPostgre::GetSQLLiteralText(const QString& text) const
{
    return PostgreLiteralText(text, session_->StandardConformingStrings());
}

bool TConnectionPostgre::CarriesSQLText(const QString&) const
{
    // The session asks for UTF8; a SET of client_encoding since then shows here.
    const char* encoding = session_->handle ? PQparameterStatus(session_->handle, "client_encoding") : nullptr;
    // When not connected the text counts as carried; when connected, only while client_encoding is
    // still UTF8.
    return !encoding || qstrcmp(encoding, "UTF8") == 0;
}

QString TConnectionPostgre::GetPreviewSQL(const QString& tableName)
{
    // Previews at most the first 100 rows, with the table name quoted as one identifier.
    return QStringLiteral("SELECT * FROM ") + QuotePostgreName(tableName) + QStringLiteral(" LIMIT 100");
}

} // namespace vornal
