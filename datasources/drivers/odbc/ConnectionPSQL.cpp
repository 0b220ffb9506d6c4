/*
 * Runs Pervasive.SQL on two sides: an ODBC session for SQL, catalogue and transactions, and a
 * Btrieve database on the DDF dictionary for table data sets and imports. Connect opens the ODBC
 * side first, retrying once with a prompted login when the engine refuses the first one, and reads
 * the DBMS details that the dialect and lexical rules come from. It then connects the Btrieve side
 * to the DDFPath folder, and a failure there closes the ODBC side again. Disconnect closes ODBC
 * only; the Btrieve side stays connected until a different folder is set. Each query gets a fresh
 * row source over the shared session.
 */
#include "ConnectionPSQL.h"

#include "BTRVDatabase.h"
#include "BTRVTable.h"
#include "LoginPrompt.h"
#include "OdbcConnect.h"
#include "SqlRowSource.h"

#include <QDir>

namespace vornal {

namespace {

// Lines of the generated table script end with CR LF.
const QString kPSQLLineBreak = QStringLiteral("\r\n");
const QString kPSQLNoStruct = QStringLiteral("Unable to retrieve struct");
// The engine's SQLSTATE of a refused login.
const QString kPSQLLoginRefused = QStringLiteral("28000");

// Joins each catalogue file row to its field rows by file id and filters on the :name parameter,
// giving one row per column with its name, type code and size.
const QString kPSQLScriptSql = QStringLiteral("SELECT Xe$Name, Xe$DataType, Xe$Size\r\n"
                                             "FROM X$File\r\n"
                                             "INNER JOIN X$Field ON X$Field.Xe$file = X$File.Xf$id\r\n"
                                             "WHERE X$File.Xf$Name = :name");

// The engine's names; the texts as the database behind the data source reads them.
TOdbcDialect PSQLDialect(const TOdbcDbms& dbms)
{
    // The rules come from the DBMS details read on connect, while names are always double-quoted.
    TOdbcDialect dialect;
    dialect.rules = OdbcDbmsLexicalRules(dbms);
    dialect.quoteName = QuotePSQLName;
    return dialect;
}

QString PSQLSizedWord(int size, const char* one, const char* two, const char* four, const char* other)
{
    // Picks a word by byte size: for 1, 2 and 4 the matching word, for any other size the last
    // one, so size 8 gives the fourth word.
    switch (size) {
    case 1: return QString::fromLatin1(one);
    case 2: return QString::fromLatin1(two);
    case 4: return QString::fromLatin1(four);
    default: return QString::fromLatin1(other);
    }
}

} // namespace

QString QuotePSQLName(const QString& name)
{
    QString quoted = name;
    // Example: a"b becomes "a""b".
    return u'"' + quoted.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString PSQLColumnType(int dataType, int size)
{
    // Traced examples: type 1 with size 2 gives SMALLINT, with size 8 BIGINT; type 11 with size 30
    // gives VARCHAR(30); type 2 with size 8 gives DOUBLE; codes 7 and 16 both give BIT; a code not
    // listed, such as 6, gives UNKNOWN.
    switch (dataType) {
    case 0: return QStringLiteral("CHAR");
    case 1: return PSQLSizedWord(size, "TINYINT", "SMALLINT", "INTEGER", "BIGINT");
    case 2: return size == 4 ? QStringLiteral("REAL") : QStringLiteral("DOUBLE");
    case 3: return QStringLiteral("DATE");
    case 4: return QStringLiteral("TIME");
    case 5: return QStringLiteral("DECIMAL");
    case 7:
    case 16: return QStringLiteral("BIT");
    case 8: return QStringLiteral("NUMERIC");
    case 9: return size == 4 ? QStringLiteral("BFLOAT4") : QStringLiteral("BFLOAT8");
    case 11: return QStringLiteral("VARCHAR(%1)").arg(size);
    case 14: return PSQLSizedWord(size, "UTINYINT", "USMALLINT", "UINTEGER", "UBIGINT");
    case 15: return size == 2 ? QStringLiteral("SMALLIDENTITY") : QStringLiteral("IDENTITY");
    case 17: return QStringLiteral("NUMERICSTS");
    case 18: return QStringLiteral("NUMERICSA");
    case 19: return QStringLiteral("CURRENCY");
    case 20: return QStringLiteral("TIMESTAMP");
    case 21: return QStringLiteral("LONGVARBINARY");
    case 27: return QStringLiteral("UNIQUEIDENTIFIER");
    case 30: return QStringLiteral("DATETIME");
    default: return QStringLiteral("UNKNOWN");
    }
}

const TClassInfo& TConnectionPSQL::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TConnectionPSQL>([](TPropertyBuilder<TConnectionPSQL>& p) {
        // UseConnectionString is written only when it differs from its false default.
        p.Boolean("UseConnectionString", &TConnectionPSQL::UseConnectionString).Default(false);
        p.String("DatabaseName", &TConnectionPSQL::DatabaseName);
        p.String("DDFPath", &TConnectionPSQL::DDFPath);
    });
    return info;
}

// The session is held by shared pointer because every row source made by NewRowSource holds the
// same one.
TConnectionPSQL::TConnectionPSQL()
    : session_(std::make_shared<TOdbcSession>()), btrieve_(std::make_unique<TBTRVDatabase>())
{
}

TConnectionPSQL::~TConnectionPSQL()
{
    Disconnect();
}

void TConnectionPSQL::GetDescription(QStringList& lines)
{
    lines << QStringLiteral("Database name: ") + DatabaseName;
}

void TConnectionPSQL::Connect()
{
    // Any earlier ODBC session is closed before the new one opens.
    Disconnect();
    // The switch as it is now: a driver that Assign turned back reads a data source name again.
    ConnectOdbc(ExpandMacros(DatabaseName));
    // A Btrieve failure closes the ODBC side too, so Connect never leaves it half done; the
    // Btrieve side may keep the new folder name while unconnected.
    try {
        ConnectBtrieve();
    } catch (...) {
        Disconnect();
        throw;
    }
}

void TConnectionPSQL::ConnectOdbc(const QString& name)
{
    // Without UseConnectionString the name is wrapped as a DSN attribute; with it the text is used
    // whole.
    const QString text = UseConnectionString ? name : OdbcAttribute(QStringLiteral("DSN"), name);
    try {
        session_->connection = ConnectOdbcString(text);
    } catch (const EOdbcError& error) {
        // Only a refused login is retried; any other ODBC error goes to the caller, as does a
        // failure of the second try.
        if (error.State() != kPSQLLoginRefused)
            throw;
        QString user;
        QString password;
        // The prompt starts with an empty user name, and cancelling raises EAbort.
        if (!ShowLoginPrompt(name, user, password, true, true))
            throw EAbort();
        // The prompted UID and PWD are appended to the same text for this one try and are not kept
        // in the settings.
        session_->connection = ConnectOdbcString(text + u';' + OdbcAttribute(QStringLiteral("UID"), user) + u';'
                                                 + OdbcAttribute(QStringLiteral("PWD"), password));
    }
    // The DBMS details read here feed PSQLDialect, GetSQLLexicalRules and the literal and text
    // checks.
    ReadOdbcDbms(session_);
}

void TConnectionPSQL::ConnectBtrieve()
{
    // Another folder disconnects the Btrieve side (and closes its tables); the same one keeps it.
    QString wanted = ExpandMacros(DDFPath);
    // The folder is normalised before comparing, so "C:\Data" becomes "C:/Data/" and an unchanged
    // setting keeps the Btrieve side and its open tables.
    wanted.replace(u'\\', u'/');
    if (!wanted.isEmpty() && !wanted.endsWith(u'/'))
        wanted += u'/';
    if (wanted != btrieve_->DatabaseName())
        btrieve_->SetDatabaseName(wanted);
    const QString folder = btrieve_->DatabaseName();
    // An empty DDFPath leaves the Btrieve side unconnected, so SupportsTables is false and import
    // falls back to the base class.
    if (folder.isEmpty() || btrieve_->Connected())
        return;
    if (!QDir(folder).exists())
        throw Exception(QStringLiteral("The DDF folder %1 does not exist.").arg(folder));
    if (!btrieve_->HasDictionary())
        throw Exception(QStringLiteral("The folder %1 holds no DDF dictionary (FILE.DDF, FIELD.DDF and INDEX.DDF).")
                            .arg(folder));
    // The Btrieve side counts as connected only after the folder and its dictionary have been
    // checked.
    btrieve_->SetConnected(true);
}

void TConnectionPSQL::Disconnect()
{
    // btrieve_ is not touched, so Btrieve tables stay usable across reconnects to the same folder.
    session_->Close();
}

bool TConnectionPSQL::IsConnected() const
{
    return session_->connection != nullptr;
}

bool TConnectionPSQL::ConnectionLost()
{
    return session_->Lost();
}

void TConnectionPSQL::StartTransaction()
{
    session_->StartTransaction();
}

void TConnectionPSQL::Commit()
{
    session_->Commit();
}

void TConnectionPSQL::Rollback()
{
    session_->Rollback();
}

bool TConnectionPSQL::InTransaction() const
{
    // The session's own flag, set by StartTransaction and cleared by Commit or Rollback on the
    // session.
    return session_->inTransaction;
}

bool TConnectionPSQL::SupportsTables() const
{
    return btrieve_->Connected();
}

void TConnectionPSQL::GetTableNames(QStringList& list)
{
    for (const TOdbcTable& table : session_->Require().Tables())
        list << table.name;
}

void TConnectionPSQL::GetFieldNames(const QString& tableName, QStringList& list)
{
    TQueryDataSet probe(NewRowSource());
    probe.SetSQL(QStringLiteral("SELECT * FROM ") + QuotePSQLName(tableName) + QStringLiteral(" WHERE 1 = -1"));
    probe.FieldDefs().Update();
    const TFieldDefs& defs = probe.FieldDefs();
    for (int i = 0; i < defs.Count(); ++i)
        list << defs[i].Name;
}

QString TConnectionPSQL::GetTableScript(const QString& tableName)
{
    TQueryDataSet columns(NewRowSource());
    columns.SetSQL(kPSQLScriptSql);
    // The table name is bound as a parameter rather than spliced into the SQL.
    columns.ParamByName(QStringLiteral("name")).SetValue(Variant(tableName));
    columns.Open();
    // A table without catalogue rows gets the fixed text instead of an empty CREATE TABLE.
    if (columns.IsEmpty())
        return kPSQLNoStruct;
    // The table name goes into the script as given, without quoting.
    QString script = QStringLiteral("CREATE TABLE ") + tableName + u'(';
    for (columns.First(); !columns.Eof(); columns.Next()) {
        const TFields& fields = columns.Fields();
        // Each column adds a line such as " Id INTEGER," built from its trimmed name, type code
        // and size.
        script += kPSQLLineBreak + u' ' + fields[0]->AsString().trimmed() + u' '
            + PSQLColumnType(fields[1]->AsInteger(), fields[2]->AsInteger()) + u',';
    }
    // Removes the comma after the last column; the table has at least one column here, since an
    // empty result returned earlier.
    script.chop(1);
    // Example: columns Id (type 1, size 4) and Name (type 11, size 20) give "CREATE TABLE t(", "
    // Id INTEGER,", " Name VARCHAR(20)" and ")" on CR LF lines.
    return script + kPSQLLineBreak + u')';
}

std::shared_ptr<TOdbcRowSource> TConnectionPSQL::NewRowSource() const
{
    // The dialect is built anew each time from the session's current DBMS details.
    return std::make_shared<TOdbcRowSource>(session_, PSQLDialect(session_->dbms));
}

std::unique_ptr<TQueryDataSet> TConnectionPSQL::NewQuery()
{
    return std::make_unique<TQueryDataSet>(NewRowSource());
}

int TConnectionPSQL::ExecSQL(const QString& sql, const TVornalParams& params)
{
    return int(NewRowSource()->Execute(sql, ToParams(params)));
}

int TConnectionPSQL::ExecQuery(TQueryDataSet& query, const TVornalParams& params)
{
    // The query's own ODBC row source runs its SQL after the caller's parameters are copied into
    // the query.
    TOdbcRowSource& source = DriverRowSource<TOdbcRowSource>(query);
    AssignParams(query, params);
    return int(source.Execute(query.SQL(), query.Params()));
}

std::unique_ptr<TDataSet> TConnectionPSQL::CreateTableDataSet(const QString& tableName)
{
    // The table is returned unopened; its structure is taken from the DDF dictionary once it
    // opens.
    auto table = std::make_unique<TBTRVTable>();
    table->SetDatabase(btrieve_.get());
    table->SetStructFromDDF(true);
    table->SetTableName(tableName);
    return table;
}

int TConnectionPSQL::ImportTable(TDataSet& source, const QString& tableName, const QString& fieldNames,
                                 const QString& keyFields, const QString& mode)
{
    // Without the Btrieve side the base class handles the import, which refuses it.
    if (!btrieve_->Connected())
        return TConnection::ImportTable(source, tableName, fieldNames, keyFields, mode);
    std::unique_ptr<TDataSet> target = CreateTableDataSet(tableName);
    // The target must be open before ImportIntoTable writes rows into it.
    target->Open();
    return ImportIntoTable(source, *target, fieldNames, keyFields, mode);
}

SqlLexicalRules TConnectionPSQL::GetSQLLexicalRules() const
{
    return OdbcDbmsLexicalRules(session_->dbms);
}

QString TConnectionPSQL::GetSQLLiteralText(const QString& text) const
{
    // Literal text follows the DBMS the session connected to.
    return OdbcLiteralText(session_, text);
}

bool TConnectionPSQL::CarriesSQLText(const QString&) const
{
    return OdbcCarriesText(session_);
}

QString TConnectionPSQL::GetPreviewSQL(const QString& tableName)
{
    // Pervasive.SQL limits the rows with TOP, the name double-quoted.
    return QStringLiteral("SELECT TOP 100 * FROM ") + QuotePSQLName(tableName);
}

} // namespace vornal
