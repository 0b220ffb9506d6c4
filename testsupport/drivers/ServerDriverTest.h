#pragma once
// The fixture of a driver's tests against its server, with the helpers those
// tests share.
#include "DriverTestSupport.h"

#include "QueryDataSet.h"

namespace vornal::test {

// The query of the text with the parameters, opened.
std::unique_ptr<TQueryDataSet> OpenedQuery(TConnection& driver, const QString& sql, const TVornalParams& params = {});

// The values of a field, row by row, as texts.
QStringList Column(TDataSet& data, const QString& field);

// SetUp checks for the server (a skip, or a failure when servers are required),
// connects the driver with its settings and runs SetUpTable; TearDown drops
// `table` once it is set, after rolling back what the test left open.
template <class Driver, class Server>
class ServerDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CheckServer(server);
        if (!server)
            return;
        Configure(driver);
        driver.Connect();
        SetUpTable();
    }
    void TearDown() override
    {
        if (!server || table.isEmpty())
            return;
        if (!driver.IsConnected())
            driver.Connect();
        if (driver.InTransaction())
            driver.Rollback();
        Exec("DROP TABLE " + table);
    }

    // The fixture's table, made by CreateTable and filled.
    virtual void SetUpTable() {}
    // Creates the table name with the columns, for TearDown to drop.
    void CreateTable(const QString& name, const QString& columns)
    {
        Exec("CREATE TABLE " + name + columns);
        table = name;
    }

    void Configure(Driver& c) const { UseServer(c, *server); }
    void Exec(const QString& sql) { ExecRetryingConflicts(driver, sql); }
    std::unique_ptr<TQueryDataSet> Open(const QString& sql, const TVornalParams& params = {})
    {
        return OpenedQuery(driver, sql, params);
    }
    // On a second driver of the same settings.
    void ExpectTheStopFlagEndsAStatementOnAnotherDriver(const QString& twoMinuteQuery)
    {
        Driver worker;
        Configure(worker);
        ExpectTheStopFlagEndsAStatement(worker, twoMinuteQuery);
    }
    int Count() { return Open("SELECT count(*) AS n FROM " + table)->FieldByName("n").AsInteger(); }

    std::optional<Server> server;
    Driver driver;
    QString table;
};

} // namespace vornal::test
