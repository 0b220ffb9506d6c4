/*
 * Supplies test doubles for the connection layer. TRecordingRowSource stands in for an engine:
 * each fetch records the SQL and parameter values and returns the vector in `result` as one
 * integer column. TFakeConnection reports fixed table and column lists, counts how often each is
 * asked for, and builds every query over one shared recording source. TFakeDatabase creates its
 * driver from the class name given to SetConnectionType. The StaticClassInfo functions publish the
 * properties that project loading sets by name.
 */
#pragma once
// A driver over fixed in-memory tables for the connection tests, and a minimal
// database component that creates its driver by class name as a project does.
#include "ConnectionPassword.h"
#include "VornalDatabaseConnection.h"

#include <QHash>

namespace vornal::test {

// Runs nothing: remembers the text and parameter values of each fetch and
// answers with one column "N" holding the rows given (none: an empty result).
class TRecordingRowSource : public TRowSource {
public:
    // Parameters are keyed by name, so two parameters with the same name keep only the later
    // value.
    void Fetch(const QString& sql, const TParams& params, TFieldDefs& defs, TRowBuffer& rows) override
    {
        lastSQL = sql;
        // Clearing first means the recorded values always belong to the latest fetch alone.
        lastParams.clear();
        for (const auto& p : params)
            lastParams.insert(p->Name(), p->Value());
        defs.Add(QStringLiteral("N"), ftInteger);
        // Each element of `result` becomes one row in column 0. The default {1} yields a single
        // row holding 1, and an empty vector yields no rows.
        for (const Variant& value : result) {
            rows.AppendRow();
            rows.SetValue(0, value);
        }
    }

    // Tests overwrite this before opening a query to choose the rows the next fetch returns.
    std::vector<Variant> result{Variant(1)};
    QString lastSQL;
    QHash<QString, Variant> lastParams;
};

// Connection driver whose answers come from its public fields. Connect and Disconnect only flip a
// flag.
class TFakeConnection : public TConnection {
    VORNAL_CLASS(TFakeConnection, TConnection)

    static QString GetDriverName() { return QStringLiteral("Fake engine"); }

    QString Host;
    // Matches the Default(3306) published in StaticClassInfo.
    int Port = 3306;
    QString UserName;
    TSavedPassword Password;
    QString DatabaseName;

    // What the engine reports, and how often it was asked.
    QStringList Tables{QStringLiteral("Customers"), QStringLiteral("Orders")};
    QHash<QString, QStringList> Columns{
        {QStringLiteral("Customers"), {QStringLiteral("ID"), QStringLiteral("Name")}}};
    // Incremented once per GetTableNames or GetFieldNames call, so tests can count how often the
    // engine was asked.
    int TableCalls = 0;
    int FieldCalls = 0;
    // Shared so that every query made by NewQuery feeds this one recorder, and its last SQL stays
    // readable after the query is gone.
    std::shared_ptr<TRecordingRowSource> Source = std::make_shared<TRecordingRowSource>();

    void GetDescription(QStringList& lines) override
    {
        // The password appears only through MaskedPassword, never as its plain text.
        lines << QStringLiteral("Host: ") + Host << QStringLiteral("Password: ") + MaskedPassword(Password.Plain);
    }
    // For example, DatabaseName "shop" and Host "db1" give "shop on db1".
    QString GetLocationText() override { return DatabaseName + QStringLiteral(" on ") + Host; }
    void Connect() override { connected_ = true; }
    void Disconnect() override { connected_ = false; }
    bool IsConnected() const override { return connected_; }
    void GetTableNames(QStringList& list) override
    {
        ++TableCalls;
        list << Tables;
    }
    void GetFieldNames(const QString& tableName, QStringList& list) override
    {
        ++FieldCalls;
        // QHash::value returns an empty list for an unknown table, so only "Customers" has
        // columns.
        list << Columns.value(tableName);
    }
    int ExecSQL(const QString&, const TVornalParams&) override { return -1; }
    int ExecQuery(TQueryDataSet&, const TVornalParams&) override { return -1; }
    std::unique_ptr<TDataSet> CreateTableDataSet(const QString&) override { return nullptr; }
    bool SupportsQueries() const override { return true; }
    bool SupportsTables() const override { return true; }
    bool ExtraCapability() const override { return true; }
    bool SupportsTransactions() const override { return false; }

protected:
    std::unique_ptr<TQueryDataSet> NewQuery() override { return std::make_unique<TQueryDataSet>(Source); }

private:
    bool connected_ = false;
};

// Publishes Host, Port, UserName, the password (through PublishPassword) and DatabaseName, in that
// order.
inline const TClassInfo& TFakeConnection::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TFakeConnection>([](TPropertyBuilder<TFakeConnection>& p) {
        p.String("Host", &TFakeConnection::Host);
        p.Integer("Port", &TFakeConnection::Port).Default(3306);
        p.String("UserName", &TFakeConnection::UserName);
        PublishPassword(p, &TFakeConnection::Password);
        p.String("DatabaseName", &TFakeConnection::DatabaseName);
    });
    return info;
}

// A database as the project holds it: setting ConnectionType creates the driver.
class TFakeDatabase : public TComponent {
    VORNAL_CLASS(TFakeDatabase, TComponent)

    explicit TFakeDatabase(TComponent* owner = nullptr) : TComponent(owner) {}

    QString ConnectionType() const { return connectionType_; }
    // Setting the current name again returns early, so the existing driver and its property values
    // survive.
    void SetConnectionType(const QString& className)
    {
        if (className == connectionType_)
            return;
        connectionType_ = className;
        // Resetting first destroys the old driver before its replacement is created.
        connection_.reset();
        connection_ = CreateConnection(className);
    }
    TConnection* Connection() const { return connection_.get(); }

private:
    QString connectionType_;
    std::unique_ptr<TConnection> connection_;
};

inline const TClassInfo& TFakeDatabase::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TFakeDatabase>([](TPropertyBuilder<TFakeDatabase>& p) {
        // Published with its setter, so a loaded ConnectionType goes through SetConnectionType and
        // creates the driver.
        p.String("ConnectionType", &TFakeDatabase::ConnectionType, &TFakeDatabase::SetConnectionType);
        // Published with a getter only, so this property exposes whichever driver
        // SetConnectionType created.
        p.Object("Connection", &TFakeDatabase::Connection);
    });
    return info;
}

} // namespace vornal::test
