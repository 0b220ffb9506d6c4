#pragma once
// A connection driver for the frame tests: named in-memory tables shared by
// the whole process, queried with "SELECT * FROM table" and an optional
// "WHERE column = 'text'" or "WHERE column = number". Every query it runs is
// logged, so a test can tell which items refreshed.
#include "VornalDatabaseConnection.h"

#include <QList>
#include <QPair>
#include <QStringList>

namespace vornal::web::test {

struct FakeTable {
    QList<QPair<QString, TFieldType>> columns;
    QList<QList<Variant>> rows;
};

class TConnectionTables : public TConnection {
    VORNAL_CLASS(TConnectionTables, TConnection)

    TConnectionTables() = default;
    static QString GetDriverName() { return QStringLiteral("Test tables"); }

    void GetDescription(QStringList& lines) override { lines << GetDriverName(); }
    QString GetLocationText() override { return GetDriverName(); }
    void Connect() override { connected_ = true; }
    void Disconnect() override { connected_ = false; }
    bool IsConnected() const override { return connected_; }
    void GetTableNames(QStringList& list) override;
    void GetFieldNames(const QString& tableName, QStringList& list) override;
    int ExecSQL(const QString&, const TVornalParams&) override { throw Exception(QStringLiteral("not supported")); }
    int ExecQuery(TQueryDataSet&, const TVornalParams&) override { throw Exception(QStringLiteral("not supported")); }
    Variant LookupValue(const QString&, const QString&, const QString&, const TVornalParams&) override
    {
        throw Exception(QStringLiteral("not supported"));
    }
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
    bool connected_ = false;
};

// Registers the driver (once) and empties the tables and the log.
void ResetFakeTables();
void SetFakeTable(const QString& name, FakeTable table);
// The texts of the queries run since the last reset or take, in order.
QStringList TakeQueryLog();

} // namespace vornal::web::test
