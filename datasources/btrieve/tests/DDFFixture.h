// Dictionaries written by the DDF writer into temporary folders, databases
// connected to them and tables opened by their dictionary names.
#pragma once

#include "BTRVTables.h"
#include "BtrvTableFixture.h"
#include "DDFMgr.h"
#include "DDFWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace btrvtest {

inline QByteArray Json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

inline QJsonObject DDFField(const QString& name, int type, int size, QJsonObject more = {})
{
    more.insert("name", name);
    more.insert("type", type);
    more.insert("size", size);
    return more;
}

inline QJsonObject DDFSegment(const QString& field, int flags = 0)
{
    return QJsonObject{{"field", field}, {"flags", flags}};
}

inline QJsonObject DDFTableJson(int id, const QString& name, const QString& location, const QJsonArray& fields,
                                const QJsonArray& indexes = {})
{
    return QJsonObject{{"id", id}, {"name", name}, {"location", location}, {"fields", fields}, {"indexes", indexes}};
}

// The conformance record: ID (key 0, "ByID"), Name, Price, Born, Active.
inline QJsonObject ConformanceDDFTable(const QString& location = "ROWS.BTR")
{
    return DDFTableJson(
        1, "Rows", location,
        {DDFField("ID", 1, 4), DDFField("Name", 0, 20), DDFField("Price", 2, 8), DDFField("Born", 3, 4),
         DDFField("Active", 7, 1)},
        {QJsonObject{{"name", "ByID"}, {"segments", QJsonArray{DDFSegment("ID")}}},
         QJsonObject{{"name", "ByName"}, {"segments", QJsonArray{DDFSegment("Name", 0x0001 | 0x0002)}}}});
}

// A database on a folder; freed before the folder goes.
struct DDFFolder {
    QTemporaryDir dir;
    std::unique_ptr<vornal::TBTRVDatabase> database;

    explicit DDFFolder(const QJsonObject& description = {})
    {
        EnsureDatabase();
        if (!description.isEmpty())
            vornal::WriteDDF(dir.path(), Json(description));
        database = std::make_unique<vornal::TBTRVDatabase>();
        database->SetName("Db");
        database->SetDatabaseName(dir.path());
    }
    QString Path(const QString& name = {}) const { return dir.path() + "/" + name; }
    vornal::TBTRVDatabase& Connect()
    {
        database->SetConnected(true);
        return *database;
    }
};

// A table opened by its dictionary name that keeps its folder and database.
class DictionaryTable : public vornal::TBTRVTable {
public:
    explicit DictionaryTable(const QJsonObject& description, const QString& tableName = "Rows")
        : folder(description)
    {
        SetName("Table1");
        folder.Connect();
        SetDatabase(folder.database.get());
        SetStructFromDDF(true);
        SetTableName(tableName);
    }
    ~DictionaryTable() override { CloseOnDestroy(); }
    DDFFolder folder;
};

} // namespace btrvtest
