/*
 * Implements the desktop-table driver over a local SQL engine. Connect resolves the folder, either
 * directly or through an alias in the settings file's Aliases section, and registers each listed
 * desktop table with the engine; queries get row sources over that engine. Connect always calls
 * Disconnect first, which resets the engine, so a reconnect starts empty. A table data set for a
 * file found by name gets an engine of its own, and both statement methods raise.
 */
#include "ConnectionBDE.h"

#include "DashboardServerSettings.h"
#include "DesktopTables.h"
#include "IniFile.h"
#include "SQLiteRowSource.h"

#include <QDir>
#include <QFileInfo>

namespace vornal {

namespace {

const QString kAliasesSection = QStringLiteral("Aliases");

// name + extension in the folder, in any letter case of the extension; empty when absent.
QString DesktopFile(const QString& folder, const QString& name, const QString& extension)
{
    // Only the given spelling and its upper-case form are tried, the given one first: for orders
    // and .db, orders.db is checked before orders.DB.
    for (const QString& candidate : {extension, extension.toUpper()}) {
        const QString path = folder + name + candidate;
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

} // namespace

const TClassInfo& TConnectionBDE::StaticClassInfo()
{
    // A function-local static, so the class description is built once, on the first call.
    static const TClassInfo info = DescribeClass<TConnectionBDE>(
        [](TPropertyBuilder<TConnectionBDE>& p) { p.String("DatabaseName", &TConnectionBDE::DatabaseName); });
    return info;
}

TConnectionBDE::TConnectionBDE() : engine_(std::make_shared<TSqlEngine>()) {}

TConnectionBDE::~TConnectionBDE()
{
    Disconnect();
}

void TConnectionBDE::GetDescription(QStringList& lines)
{
    lines << QStringLiteral("Database name: ") + DatabaseName;
}

QString TConnectionBDE::Folder() const
{
    QString folder = DatabaseName;
    // DatabaseName counts as a folder only when it names an existing directory; otherwise it is
    // looked up as an alias, and an empty name skips the lookup and raises.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        const QString aliased = DatabaseName.isEmpty()
            ? QString()
            : IniFile(GetServerSettingsFileName()).readString(kAliasesSection, DatabaseName);
        // The alias must also name an existing folder; an alias pointing to a missing folder
        // raises like an unknown name.
        if (aliased.isEmpty() || !QFileInfo(aliased).isDir())
            throw Exception(QStringLiteral("%1 is neither a folder nor a defined alias.").arg(DatabaseName));
        folder = aliased;
    }
    // Backslashes become slashes and a trailing slash is ensured, so callers append file names
    // directly: C:\data becomes C:/data/.
    folder.replace(u'\\', u'/');
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

void TConnectionBDE::Connect()
{
    // Empties the engine first, so tables from an earlier folder do not linger.
    Disconnect();
    const QString folder = Folder();
    try {
        for (const TDesktopTableFile& table : ListDesktopTables(folder))
            engine_->RegisterTable(table.name, OpenDesktopTable(table.path));
    } catch (...) {
        // Drops the tables registered before the failing one, so a failed connect leaves the
        // engine empty and connected_ false.
        engine_->Reset();
        throw;
    }
    connected_ = true;
}

void TConnectionBDE::Disconnect()
{
    engine_->Reset();
    connected_ = false;
}

void TConnectionBDE::GetTableNames(QStringList& list)
{
    // Reads the folder on each call and needs no connection.
    for (const TDesktopTableFile& table : ListDesktopTables(Folder()))
        list << table.name;
}

void TConnectionBDE::GetFieldNames(const QString& tableName, QStringList& list)
{
    try {
        // The probe runs on the shared engine, so it finds only tables that Connect registered;
        // the condition is never true, so it yields columns without rows.
        TQueryDataSet probe(std::make_shared<TSqlEngineRowSource>(engine_));
        probe.SetSQL(QStringLiteral("SELECT * FROM ") + tableName + QStringLiteral(" WHERE 1 = -1"));
        probe.FieldDefs().Update();
        const TFieldDefs& defs = probe.FieldDefs();
        for (int i = 0; i < defs.Count(); ++i)
            list << defs[i].Name;
    } catch (const Exception&) {
        // Completion only: what was found so far.
    }
}

std::unique_ptr<TQueryDataSet> TConnectionBDE::NewQuery()
{
    if (!connected_)
        throw Exception(QStringLiteral("Not connected."));
    return std::make_unique<TQueryDataSet>(std::make_shared<TSqlEngineRowSource>(engine_));
}

int TConnectionBDE::ExecSQL(const QString&, const TVornalParams&)
{
    throw Exception(kDesktopTablesReadOnly);
}

int TConnectionBDE::ExecQuery(TQueryDataSet&, const TVornalParams&)
{
    throw Exception(kDesktopTablesReadOnly);
}

std::unique_ptr<TDataSet> TConnectionBDE::CreateTableDataSet(const QString& tableName)
{
    const QString folder = Folder();
    // When t.db and t.dbf both exist, t.db is used.
    QString file = DesktopFile(folder, tableName, QStringLiteral(".db"));
    if (file.isEmpty())
        file = DesktopFile(folder, tableName, QStringLiteral(".dbf"));
    // A text file raises only when neither a .db nor a .dbf file of that name exists.
    if (file.isEmpty() && !DesktopFile(folder, tableName, QStringLiteral(".txt")).isEmpty())
        throw Exception(
            QStringLiteral("Text table %1 is not supported by this driver; use the Txt Files driver.").arg(tableName));
    auto engine = engine_;
    QString name = tableName;
    if (!file.isEmpty()) {
        // A table of its own, so that the file chosen here is the one read.
        engine = std::make_shared<TSqlEngine>();
        // The engine name comes from the file found, so the query uses that file's base-name
        // spelling.
        name = QFileInfo(file).completeBaseName();
        engine->RegisterTable(name, OpenDesktopTable(file));
    } else if (const QString given = folder + tableName; QFileInfo(given).isFile()) {
        engine = std::make_shared<TSqlEngine>();
        name = QFileInfo(given).completeBaseName();
        engine->RegisterTable(name, OpenDesktopTable(given));
    }
    // When no file matched, the query runs on the shared engine under tableName, which needs
    // Connect to have registered it.
    auto table = std::make_unique<TQueryDataSet>(std::make_shared<TSqlEngineRowSource>(engine));
    table->SetSQL(QStringLiteral("SELECT * FROM ") + QuoteSQLiteName(name));
    return table;
}

SqlLexicalRules TConnectionBDE::GetSQLLexicalRules() const
{
    return SQLiteLexicalRules();
}

QString TConnectionBDE::GetSQLLiteralText(const QString& text) const
{
    return SQLiteLiteralText(text);
}

} // namespace vornal
