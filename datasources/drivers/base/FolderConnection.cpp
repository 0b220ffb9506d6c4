/*
 * Implements the folder-driver base: Database is macro-expanded with its backslashes turned to
 * slashes, Connect only checks that the folder exists, and every query first lets the subclass
 * register its tables, then runs on the connection's one shared engine.
 */
#include "FolderConnection.h"

#include "SQLiteRowSource.h"
#include "dsFileUtils.h"

namespace vornal {

const TClassInfo& TFolderConnection::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TFolderConnection>(
        [](TPropertyBuilder<TFolderConnection>& p) { p.String("Database", &TFolderConnection::Database); });
    return info;
}

TFolderConnection::TFolderConnection() : engine_(std::make_shared<TSqlEngine>()) {}

TFolderConnection::~TFolderConnection() = default;

QString TFolderConnection::ExpandedFolder()
{
    QString folder = ExpandMacros(Database);
    folder.replace(u'\\', u'/');
    // C:\data becomes C:/data/; an empty folder stays empty rather than becoming "/".
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

bool TFolderConnection::FolderExists()
{
    return DirectoryExistsEx(ExpandMacros(Database).replace(u'\\', u'/'));
}

void TFolderConnection::Connect()
{
    if (!FolderExists())
        throw Exception(QStringLiteral("%1 doesn't exists.").arg(ExpandMacros(Database)));
}

std::unique_ptr<TQueryDataSet> TFolderConnection::NewQuery()
{
    RegisterTables();
    // The row source shares engine_, so tables registered once serve every later query.
    return std::make_unique<TQueryDataSet>(std::make_shared<TSqlEngineRowSource>(engine_));
}

SqlLexicalRules TFolderConnection::GetSQLLexicalRules() const
{
    return SQLiteLexicalRules();
}

QString TFolderConnection::GetSQLLiteralText(const QString& text) const
{
    return SQLiteLiteralText(text);
}

QString TFolderConnection::GetPreviewSQL(const QString& tableName)
{
    // Bracket quoting: "my table" gives SELECT * FROM [my table].
    return QStringLiteral("SELECT * FROM [") + tableName + u']';
}

} // namespace vornal
