/*
 * Connects from an ADO-style connection string to one of three back ends. TranslateAdoString turns
 * the expanded string into a target: SQL Server and other ODBC targets open an ODBC session, while
 * Excel and Access files are read into memory and their sheets or tables registered with an SQL
 * engine. backEnd_ records which back end is live and routes each call: files go to the engine
 * with SQLite rules, ODBC goes through the SQL Server dialect or one derived from the DBMS.
 * StartTransaction, ExecSQL, ExecQuery and ImportTable call RequireServer, which refuses the files
 * back end, and Disconnect clears every back end.
 */
#include "CustomConnectionADO.h"

#include "ConnectionMSSQL.h"
#include "ExcelSheet.h"
#include "LoginPrompt.h"
#include "OdbcConnect.h"
#include "SharedFileReads.h"
#include "SQLiteRowSource.h"
#include "SqlTableDataSet.h"

#include <QFile>

namespace vornal {

namespace {

// An .xlsx file is a zip; anything else goes to the .xls reader, which tells
// a file that is no workbook.
bool IsZipFile(const QString& fileName)
{
    QFile file(fileName);
    // Reads only the first two bytes; a file that cannot be opened counts as not a zip and goes to
    // the .xls reader.
    return file.open(QIODevice::ReadOnly) && file.read(2) == "PK";
}

// The dialect of the database behind an ODBC string, found when it connected.
TOdbcDialect GenericOdbcDialect(const TOdbcDbms& dbms)
{
    TOdbcDialect dialect;
    // Both the lexical rules and the name quoting follow the DBMS details read on connect.
    dialect.rules = OdbcDbmsLexicalRules(dbms);
    dialect.quoteName = OdbcDbmsNameQuote(dbms);
    return dialect;
}

} // namespace

const TClassInfo& TCustomConnectionADO::StaticClassInfo()
{
    // The connection publishes no properties of its own.
    static const TClassInfo info = DescribeClass<TCustomConnectionADO>([](TPropertyBuilder<TCustomConnectionADO>&) {});
    return info;
}

TCustomConnectionADO::TCustomConnectionADO()
    : odbc_(std::make_shared<TOdbcSession>()), engine_(std::make_shared<TSqlEngine>())
{
}

TCustomConnectionADO::~TCustomConnectionADO()
{
    Disconnect();
}

void TCustomConnectionADO::Assign(const TPersistent* source)
{
    // From another ADO connection only the connection string is copied; any other source goes to
    // the base class.
    if (const auto* ado = dynamic_cast<const TCustomConnectionADO*>(source)) {
        connectionString_ = ado->connectionString_;
        return;
    }
    TConnection::Assign(source);
}

void TCustomConnectionADO::GetDescription(QStringList& lines)
{
    // The macros are expanded and the string is masked before it is shown.
    lines << QStringLiteral("Connection string:")
          << QStringLiteral("  ") + TAdoConnectionString(ExpandMacros(PlainConnectionString())).Masked();
}

QString TCustomConnectionADO::GetLocationText()
{
    // Built from the unexpanded string and listing only the keys that have values, for example
    // "Provider X, Data Source srv".
    const TAdoConnectionString text(PlainConnectionString());
    QStringList parts;
    for (const QString& name : {QStringLiteral("Provider"), QStringLiteral("Data Source"), QStringLiteral("Initial Catalog")})
        if (const QString value = text.Value(name); !value.isEmpty())
            parts << name + u' ' + value;
    return parts.join(QStringLiteral(", "));
}

void TCustomConnectionADO::Connect()
{
    Disconnect();
    TAdoConnectionString text(ExpandMacros(PlainConnectionString()));
    TAdoTarget target = TranslateAdoString(text);
    // A Windows login has nothing to ask.
    const bool windowsLogin = target.kind == TAdoTarget::SqlServer && target.windowsLogin;
    // The login is asked for unless the string keeps its security info or SQL Server is reached
    // with a Windows login.
    if (!text.PersistsSecurityInfo() && !windowsLogin) {
        QString user = AdoUserName(text);
        QString password = AdoPassword(text);
        if (!ShowLoginPrompt(AdoDatabaseName(text), user, password, true, true))
            throw Exception(QStringLiteral("Login cancelled."));
        // ODBC key names are kept only when the string has UID but no User ID; otherwise User ID
        // and Password are written.
        const bool odbcNames = !text.Has(QStringLiteral("User ID")) && text.Has(QStringLiteral("UID"));
        text.Set(odbcNames ? QStringLiteral("UID") : QStringLiteral("User ID"), user);
        text.Set(odbcNames ? QStringLiteral("PWD") : QStringLiteral("Password"), password);
        // The string is translated again so the target carries the entered login.
        target = TranslateAdoString(text);
    }
    ConnectTarget(target);
}

void TCustomConnectionADO::ConnectTarget(const TAdoTarget& target)
{
    switch (target.kind) {
    case TAdoTarget::SqlServer:
        // No DBMS details are read for SQL Server; sqlServer_ makes Dialect use MSSQLDialect
        // instead.
        odbc_->connection = ConnectMSSQLServer(target.server, target.database, target.windowsLogin, target.user,
                                               target.password);
        sqlServer_ = true;
        backEnd_ = TBackEnd::Odbc;
        break;
    case TAdoTarget::Odbc:
        odbc_->connection = ConnectOdbcString(target.odbcString);
        // Other ODBC targets read the DBMS details that GenericOdbcDialect needs.
        ReadOdbcDbms(odbc_);
        sqlServer_ = false;
        backEnd_ = TBackEnd::Odbc;
        break;
    case TAdoTarget::Excel:
    // Both file kinds are read into memory, with the header flag saying whether the first row
    // holds column names.
    case TAdoTarget::Access: OpenFile(target.fileName, target.kind, target.header); break;
    }
}

void TCustomConnectionADO::OpenFile(const QString& name, TAdoTarget::Kind kind, bool header)
{
    QString fileName = name;
    // Backslashes become slashes before the file is opened or identified.
    fileName.replace(u'\\', u'/');
    if (fileName.isEmpty())
        throw Exception(QStringLiteral("No file is named."));
    // The sessions of one file share its read and the rows of their queries,
    // while the file stays as it was read.
    const QString identity = FileIdentity(fileName);
    try {
        if (kind == TAdoTarget::Access) {
            access_ = std::make_shared<TAccessFile>(
                fileName, identity.isEmpty() ? QString() : QStringLiteral("mdb") + QChar(0x1F) + identity);
            for (const TAccessFile::Table& table : access_->Tables())
                engine_->RegisterTable(table.name, access_->Provider(table));
        } else {
            const bool zip = IsZipFile(fileName);
            // The read runs directly when there is no key, or through SharedFileRead, which can
            // hand back an earlier read under the same key.
            const auto read = [&] {
                return std::make_shared<const TExcelSheets>(zip ? ReadXlsxFile(fileName) : ReadXlsFileApart(fileName));
            };
            const QString key = identity.isEmpty() ? QString()
                                                   : (zip ? QStringLiteral("xlsx") : QStringLiteral("xls")) + QChar(0x1F) + identity;
            sheets_ = key.isEmpty() ? read() : SharedFileRead<TExcelSheets>(key, read);
            for (size_t i = 0; i < sheets_->size(); ++i) {
                const auto& sheet = (*sheets_)[i];
                // The rows key adds the sheet index and the header flag, so a sheet read with and
                // without a header row is cached apart.
                const QString rowsKey = key.isEmpty() ? QString()
                                                      : QStringList{key, QString::number(i), QString::number(header)}.join(QChar(0x1F));
                engine_->RegisterTable(ExcelTableName(sheet->name),
                                       std::make_shared<TExcelSheetProvider>(sheet, header, rowsKey));
            }
        }
    } catch (...) {
        // Tables registered before the failure are dropped and the file is released, leaving no
        // back end.
        engine_->Reset();
        access_.reset();
        sheets_.reset();
        throw;
    }
    // The files back end is recorded only after every table registered.
    backEnd_ = TBackEnd::Files;
}

void TCustomConnectionADO::Disconnect()
{
    odbc_->Close();
    engine_->Reset();
    access_.reset();
    sheets_.reset();
    // Clearing backEnd_ and sqlServer_ keeps the next connect from inheriting the old routing.
    backEnd_ = TBackEnd::None;
    sqlServer_ = false;
}

bool TCustomConnectionADO::IsConnected() const
{
    return backEnd_ != TBackEnd::None;
}

bool TCustomConnectionADO::ConnectionLost()
{
    // Only the ODBC session can be lost; a files back end always reports false here.
    return odbc_->Lost();
}

bool TCustomConnectionADO::HasServerSession() const
{
    return backEnd_ == TBackEnd::Odbc;
}

void TCustomConnectionADO::RequireServer() const
{
    // Only the files back end is refused here.
    if (backEnd_ == TBackEnd::Files)
        throw Exception(kAdoFilesReadOnly);
}

void TCustomConnectionADO::StartTransaction()
{
    RequireServer();
    odbc_->StartTransaction();
}

void TCustomConnectionADO::Commit()
{
    // Commit and Rollback do nothing without an ODBC back end, rather than raising.
    if (backEnd_ == TBackEnd::Odbc)
        odbc_->Commit();
}

void TCustomConnectionADO::Rollback()
{
    if (backEnd_ == TBackEnd::Odbc)
        odbc_->Rollback();
}

bool TCustomConnectionADO::InTransaction() const
{
    return backEnd_ == TBackEnd::Odbc && odbc_->inTransaction;
}

TOdbcDialect TCustomConnectionADO::Dialect() const
{
    // The SQL Server flag wins; otherwise the dialect follows the connected DBMS.
    return sqlServer_ ? MSSQLDialect() : GenericOdbcDialect(odbc_->dbms);
}

std::shared_ptr<TOdbcRowSource> TCustomConnectionADO::OdbcRowSource() const
{
    return std::make_shared<TOdbcRowSource>(odbc_, Dialect());
}

void TCustomConnectionADO::GetTableNames(QStringList& list)
{
    if (backEnd_ == TBackEnd::Files) {
        list << engine_->TableNames();
        return;
    }
    const QList<TOdbcTable> tables = odbc_->Require().Tables();
    if (sqlServer_) {
        // The login's default schema comes from SELECT SCHEMA_NAME(); with no row, value(0) gives
        // an empty schema.
        list << MSSQLTableNames(tables, OdbcRowSource()->FirstColumn(QStringLiteral("SELECT SCHEMA_NAME()")).value(0));
        return;
    }
    for (const TOdbcTable& table : tables)
        list << table.name;
}

void TCustomConnectionADO::GetFieldNames(const QString& tableName, QStringList& list)
{
    if (backEnd_ == TBackEnd::Files) {
        list << engine_->FieldNames(tableName);
        return;
    }
    // The name is split into schema and table by the current dialect before the ODBC column
    // lookup.
    const auto [schema, name] = OdbcTableParts(tableName, Dialect());
    list << odbc_->Require().Columns(schema, name);
}

std::unique_ptr<TQueryDataSet> TCustomConnectionADO::NewQuery()
{
    // With no back end connected the query still gets an ODBC row source.
    if (backEnd_ == TBackEnd::Files)
        return std::make_unique<TQueryDataSet>(std::make_shared<TSqlEngineRowSource>(engine_));
    return std::make_unique<TQueryDataSet>(OdbcRowSource());
}

int TCustomConnectionADO::ExecSQL(const QString& sql, const TVornalParams& params)
{
    RequireServer();
    return int(OdbcRowSource()->Execute(sql, ToParams(params)));
}

int TCustomConnectionADO::ExecQuery(TQueryDataSet& query, const TVornalParams& params)
{
    RequireServer();
    TOdbcRowSource& source = DriverRowSource<TOdbcRowSource>(query);
    AssignParams(query, params);
    return int(source.Execute(query.SQL(), query.Params()));
}

std::unique_ptr<TDataSet> TCustomConnectionADO::CreateTableDataSet(const QString& tableName)
{
    if (backEnd_ == TBackEnd::Files) {
        auto table = std::make_unique<TQueryDataSet>(std::make_shared<TSqlEngineRowSource>(engine_));
        // The engine reads SQLite syntax, so the table name is quoted the SQLite way.
        table->SetSQL(QStringLiteral("SELECT * FROM ") + QuoteSQLiteName(tableName));
        return table;
    }
    return std::make_unique<TSqlTableDataSet>(OdbcRowSource(), tableName);
}

int TCustomConnectionADO::ImportTable(TDataSet& source, const QString& tableName, const QString& fieldNames,
                                      const QString& keyFields, const QString& mode)
{
    RequireServer();
    TSqlTableDataSet target(OdbcRowSource(), tableName);
    target.Open();
    return ImportIntoTable(source, target, fieldNames, keyFields, mode);
}

SqlLexicalRules TCustomConnectionADO::GetSQLLexicalRules() const
{
    // SQLite rules apply to the files back end and also when nothing is connected.
    return backEnd_ == TBackEnd::Odbc ? Dialect().rules : SQLiteLexicalRules();
}

QString TCustomConnectionADO::GetSQLLiteralText(const QString& text) const
{
    if (backEnd_ != TBackEnd::Odbc)
        return SQLiteLiteralText(text);
    // SQL Server gets standard literal text; other ODBC databases follow their DBMS details.
    return sqlServer_ ? StandardSQLLiteralText(text) : OdbcLiteralText(odbc_, text);
}

bool TCustomConnectionADO::CarriesSQLText(const QString&) const
{
    // Without an ODBC back end the answer is always true.
    return backEnd_ != TBackEnd::Odbc || OdbcCarriesText(odbc_);
}

QString TCustomConnectionADO::GetPreviewSQL(const QString& tableName)
{
    if (backEnd_ == TBackEnd::Files)
        return QStringLiteral("SELECT * FROM [") + tableName + u']';
    // ODBC back ends use the base class's preview.
    return TConnection::GetPreviewSQL(tableName);
}

} // namespace vornal
