#pragma once
// The fake driver of the tests: queries run on SQLite, either on the database
// file of "FileName" or, without one, on the fake table set, an in-memory
// database shared by the whole process. It records what it runs and can hide
// its columns until a query runs (as drivers do whose engines learn them only
// then).
#include "ConnectionPassword.h"
#include "VornalDatabaseConnection.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>

struct sqlite3;

namespace vornal::test {

class TConnectionFake : public TConnection {
    VORNAL_CLASS(TConnectionFake, TConnection)

    TConnectionFake();
    ~TConnectionFake() override;
    static QString GetDriverName() { return QStringLiteral("Fake"); }

    // --- published ---
    // The database file; passes through the macro expansion on connecting.
    // Empty: the fake table set.
    const QString& FileName() const { return fileName_; }
    void SetFileName(const QString& v) { fileName_ = v; }
    // Whether a query describes its columns before it runs.
    bool Describes() const { return describes_; }
    void SetDescribes(bool v) { describes_ = v; }
    // Server settings as a client-server driver publishes them; unused.
    QString Host;
    int Port = 3306;
    QString UserName;
    TSavedPassword Password;
    QString DatabaseName;

    // --- what the tests look at ---
    TVornalParams LastParams;       // as assigned to the last query
    QString LastSQL;                // the text of the last fetch
    QHash<QString, Variant> LastBound; // its parameter values by name
    QString ExpandedFileName;
    int TableCalls = 0;
    int FieldCalls = 0;

    void GetDescription(QStringList& lines) override;
    QString GetLocationText() override;
    // Opens the file for reading and writing (a missing file fails), or the table set.
    void Connect() override;
    void Disconnect() override;
    bool IsConnected() const override { return db_ != nullptr; }
    void GetTableNames(QStringList& list) override;
    void GetFieldNames(const QString& tableName, QStringList& list) override;
    void AssignParams(TQueryDataSet& query, const TVornalParams& params) const override;
    int ExecSQL(const QString& sql, const TVornalParams& params) override;
    int ExecQuery(TQueryDataSet&, const TVornalParams&) override { throw Exception(QStringLiteral("not supported")); }
    std::unique_ptr<TDataSet> CreateTableDataSet(const QString&) override
    {
        throw Exception(QStringLiteral("not supported"));
    }
    bool SupportsQueries() const override { return true; }
    bool SupportsTables() const override { return false; }
    bool ExtraCapability() const override { return false; }
    bool SupportsTransactions() const override { return false; }

protected:
    std::unique_ptr<TQueryDataSet> NewQuery() override;

private:
    QString fileName_;
    bool describes_ = true;
    sqlite3* db_ = nullptr;
};

// --- the fake table set ---

struct FakeTable {
    QList<QPair<QString, TFieldType>> columns; // ftString, ftInteger or ftFloat
    QList<QList<Variant>> rows;
};

// Registers the driver (once) and empties the table set and the query log.
void ResetFakeTables();
// Creates or replaces a table of the set.
void SetFakeTable(const QString& name, const FakeTable& table);
// The texts of the queries the fake ran since the last reset or take, in order.
QStringList TakeQueryLog();

// Registers the fake driver, the item kinds and the headless root and panel.
void RegisterModelForTests();

// A new SQLite file with the script run on it.
void CreateDatabaseFile(const QString& fileName, const QString& script);

} // namespace vornal::test
