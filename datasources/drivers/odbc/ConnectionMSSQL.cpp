/*
 * Implements the SQL Server driver over ODBC. Connect expands the properties, may ask for
 * credentials, and lets ConnectMSSQLServer build the FreeTDS attribute list. Every connection,
 * transaction and catalogue call goes through the shared session_. The catalogue queries quote and
 * split names through MSSQLDialect, so brackets and schemas are handled the same way in each.
 */
#include "ConnectionMSSQL.h"

#include "DashboardServerSettings.h"
#include "LoginPrompt.h"
#include "OdbcConnect.h"

namespace vornal {

namespace {

// The order follows the enum: index 0 is auWindows and 1 is auServer.
constexpr const char* const kAuthenticationNames[] = {"auWindows", "auServer"};
const TEnumInfo kAuthenticationInfo{"TMSAuthentication", kAuthenticationNames};

const QString kMSSQLLineBreak = QStringLiteral("\r\n");
const QString kNoStruct = QStringLiteral("Unable to retrieve struct");

// %1 becomes either nothing or the schema condition, so the :schema parameter exists only when the
// table name has a schema.
const QString kScriptColumnsSql = QStringLiteral(
    "SELECT COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, IS_NULLABLE FROM INFORMATION_SCHEMA.COLUMNS"
    " WHERE TABLE_NAME = :name%1 ORDER BY ORDINAL_POSITION");

// The types whose declaration carries a length.
bool HasLength(const QString& type)
{
    static const QStringList types{QStringLiteral("char"),   QStringLiteral("varchar"), QStringLiteral("nchar"),
                                   QStringLiteral("nvarchar"), QStringLiteral("binary"), QStringLiteral("varbinary")};
    return types.contains(type, Qt::CaseInsensitive);
}

} // namespace

// Closing brackets are doubled: a]b becomes [a]]b].
QString QuoteMSSQLName(const QString& name)
{
    QString quoted = name;
    return u'[' + quoted.replace(u']', QStringLiteral("]]")) + u']';
}

TOdbcDialect MSSQLDialect()
{
    TOdbcDialect dialect;
    dialect.rules.bracketNames = true;
    dialect.rules.nestedComments = true;
    dialect.quoteName = QuoteMSSQLName;
    dialect.schemaNames = true;
    return dialect;
}

// The server is split at its first comma: "db1,1433" gives Server db1 and Port 1433, while "db1"
// leaves Port empty.
std::unique_ptr<IOdbcConnection> ConnectMSSQLServer(QString server, const QString& database, bool windowsLogin,
                                                    const QString& user, const QString& password)
{
    // "host,port" names the port; "host\instance" FreeTDS resolves itself.
    QString port;
    const qsizetype comma = server.indexOf(u',');
    if (comma >= 0) {
        port = server.mid(comma + 1).trimmed();
        server = server.left(comma).trimmed();
    }
    TOdbcAttributes attributes{{QStringLiteral("Server"), server}, {QStringLiteral("Port"), port},
                               {QStringLiteral("Database"), database}};
    // Windows login sends Trusted_Connection=Yes and leaves out the user and password entirely.
    if (!windowsLogin)
        attributes << std::pair{QStringLiteral("UID"), user} << std::pair{QStringLiteral("PWD"), password};
    else
        attributes << std::pair{QStringLiteral("Trusted_Connection"), QStringLiteral("Yes")};
    // The TDS version and client charset are the same for every connection.
    attributes << std::pair{QStringLiteral("TDS_Version"), QStringLiteral("7.4")}
               << std::pair{QStringLiteral("ClientCharset"), QStringLiteral("UTF-8")};
    return ConnectOdbcDriver(
        GetMSSQLOdbcDriver(), attributes,
        QStringLiteral("The ODBC driver \"%1\" for SQL Server is not installed. Install FreeTDS's ODBC driver (Debian "
                       "package tdsodbc) or name the installed one in MSSQLOdbcDriver."));
}

// Skips the server's own schemas. A table in the default schema, or with no schema, is listed by
// name alone, and any other as schema.name, comparing schemas ignoring case. With default schema
// dbo, dbo.Orders becomes Orders and sales.Orders stays sales.Orders.
QStringList MSSQLTableNames(const QList<TOdbcTable>& tables, const QString& defaultSchema)
{
    QStringList list;
    for (const TOdbcTable& table : tables) {
        if (table.schema.compare(QLatin1String("sys"), Qt::CaseInsensitive) == 0
            || table.schema.compare(QLatin1String("INFORMATION_SCHEMA"), Qt::CaseInsensitive) == 0)
            continue; // the server's own views
        list << (table.schema.isEmpty() || table.schema.compare(defaultSchema, Qt::CaseInsensitive) == 0
                     ? table.name
                     : table.schema + u'.' + table.name);
    }
    return list;
}

const TClassInfo& TConnectionMSSQL::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TConnectionMSSQL>([](TPropertyBuilder<TConnectionMSSQL>& p) {
        p.String("Server", &TConnectionMSSQL::Server);
        p.Enum("Authentication", kAuthenticationInfo, &TConnectionMSSQL::Authentication).NoDefault();
        p.String("Database", &TConnectionMSSQL::Database);
        p.String("UserName", &TConnectionMSSQL::UserName);
        PublishPassword(p, &TConnectionMSSQL::Password);
    });
    return info;
}

TConnectionMSSQL::TConnectionMSSQL() = default;

TConnectionMSSQL::~TConnectionMSSQL()
{
    Disconnect();
}

void TConnectionMSSQL::GetDescription(QStringList& lines)
{
    lines << QStringLiteral("Server: ") + Server;
    if (Authentication == auServer)
        lines << QStringLiteral("Authentication: Server") << QStringLiteral("UserName: ") + UserName
              << QStringLiteral("Password: ") + MaskedPassword(Password.Plain);
    else
        lines << QStringLiteral("Authentication: Windows");
    lines << QStringLiteral("Database: ") + Database;
}

QString TConnectionMSSQL::GetLocationText()
{
    return Database + QStringLiteral(" on ") + Server;
}

// Server, Database, UserName and the stored password are macro-expanded first. With server
// authentication and an unsaved password, the prompt replaces user and password. The prompt shows
// the unexpanded Database and UserName, its answers are used as typed without expansion, and
// cancelling aborts.
void TConnectionMSSQL::Connect()
{
    Disconnect();
    const QString database = ExpandMacros(Database);
    const QString server = ExpandMacros(Server);
    QString user = ExpandMacros(UserName);
    QString password = ExpandMacros(Password.Plain);
    if (Authentication == auServer && !Password.Save) {
        QString enteredUser = UserName;
        QString enteredPassword;
        if (!ShowLoginPrompt(Database, enteredUser, enteredPassword, true, true))
            throw EAbort();
        user = enteredUser;
        password = enteredPassword;
    }
    session_->connection = ConnectMSSQLServer(server, database, Authentication == auWindows, user, password);
}

void TConnectionMSSQL::Disconnect()
{
    session_->Close();
}

bool TConnectionMSSQL::IsConnected() const
{
    return session_->connection != nullptr;
}

bool TConnectionMSSQL::ConnectionLost()
{
    return session_->Lost();
}

void TConnectionMSSQL::StartTransaction()
{
    session_->StartTransaction();
}

void TConnectionMSSQL::Commit()
{
    session_->Commit();
}

void TConnectionMSSQL::Rollback()
{
    session_->Rollback();
}

bool TConnectionMSSQL::InTransaction() const
{
    return session_->inTransaction;
}

void TConnectionMSSQL::GetTableNames(QStringList& list)
{
    const QList<TOdbcTable> tables = session_->Require().Tables();
    // value(0) gives an empty schema when the query returns no row; then only tables without a
    // schema are listed unqualified.
    const QString defaultSchema = NewRowSource()->FirstColumn(QStringLiteral("SELECT SCHEMA_NAME()")).value(0);
    list << MSSQLTableNames(tables, defaultSchema);
}

void TConnectionMSSQL::GetFieldNames(const QString& tableName, QStringList& list)
{
    TQueryDataSet probe(NewRowSource());
    // The condition is never true, so no rows come back and only the column metadata is fetched.
    probe.SetSQL(QStringLiteral("SELECT * FROM ") + QuoteOdbcTableName(tableName, MSSQLDialect())
                 + QStringLiteral(" WHERE 1 = -1"));
    probe.FieldDefs().Update();
    const TFieldDefs& defs = probe.FieldDefs();
    for (int i = 0; i < defs.Count(); ++i)
        list << defs[i].Name;
}

QString TConnectionMSSQL::GetTableScript(const QString& tableName)
{
    // Schema and name are split by the dialect and passed as parameters, not written into the SQL
    // text.
    const auto [schema, name] = OdbcTableParts(tableName, MSSQLDialect());
    TQueryDataSet columns(NewRowSource());
    columns.SetSQL(kScriptColumnsSql.arg(schema.isEmpty() ? QString() : QStringLiteral(" AND TABLE_SCHEMA = :schema")));
    columns.ParamByName(QStringLiteral("name")).SetValue(Variant(name));
    if (!schema.isEmpty())
        columns.ParamByName(QStringLiteral("schema")).SetValue(Variant(schema));
    columns.Open();
    // A table the catalogue does not know yields kNoStruct rather than an empty script.
    if (columns.IsEmpty())
        return kNoStruct;
    // The table name goes into the script as given, without quoting.
    QString script = QStringLiteral("CREATE TABLE ") + tableName + u'(';
    for (columns.First(); !columns.Eof(); columns.Next()) {
        // Field indexes follow the SELECT list: name, type, maximum length, nullable.
        const QString type = columns.Fields()[1]->AsString();
        script += kMSSQLLineBreak + u' ' + columns.Fields()[0]->AsString() + u' ' + type;
        const TField& length = *columns.Fields()[2];
        if (HasLength(type) && !length.IsNull())
            script += u'(' + (length.AsInteger() == -1 ? QStringLiteral("max") : length.AsString()) + u')';
        // Any IS_NULLABLE value other than YES adds NOT NULL.
        if (columns.Fields()[3]->AsString().compare(QLatin1String("YES"), Qt::CaseInsensitive) != 0)
            script += QStringLiteral(" NOT NULL");
        script += u',';
    }
    // Drops the comma after the last column; the loop ran at least once because the result was not
    // empty. The result reads CREATE TABLE T(\r\n Id int NOT NULL,\r\n Name nvarchar(50)\r\n).
    script.chop(1);
    return script + kMSSQLLineBreak + u')';
}

QStringList TConnectionMSSQL::GetDatabaseNames()
{
    return NewRowSource()->FirstColumn(QStringLiteral("SELECT name FROM sys.databases ORDER BY name"));
}

bool TConnectionMSSQL::CarriesSQLText(const QString&) const
{
    // The SQL text is ignored; the answer depends only on the session.
    return OdbcCarriesText(session_);
}

SqlLexicalRules TConnectionMSSQL::GetSQLLexicalRules() const
{
    return MSSQLDialect().rules;
}

QString TConnectionMSSQL::GetPreviewSQL(const QString& tableName)
{
    // TOP 100 limits the preview to the first hundred rows of the quoted table.
    return QStringLiteral("SELECT TOP 100 * FROM ") + QuoteOdbcTableName(tableName, MSSQLDialect());
}

} // namespace vornal
