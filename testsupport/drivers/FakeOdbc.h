#pragma once
// A fake ODBC for the drivers' tests, installed for its life: it records the
// connection strings and statements it is given and answers the rows a test
// set for a statement.
#include "OdbcInterface.h"

#include <QHash>

namespace vornal::test {

struct FakeOdbcColumn {
    QString name;
    TFieldType type = ftString;
    int size = 0;
};

struct FakeOdbcResult {
    std::vector<FakeOdbcColumn> columns;
    QList<QList<Variant>> rows;
    qint64 affected = -1;
};

struct FakeOdbcStatement {
    QString sql;
    std::vector<TOdbcValue> values;
};

class TFakeOdbc : public IOdbc {
public:
    TFakeOdbc() { SetOdbc(this); }
    ~TFakeOdbc() override { SetOdbc(nullptr); }

    // What it answers.
    QStringList drivers{QStringLiteral("FreeTDS"), QStringLiteral("Oracle")};
    QList<TOdbcDataSource> dataSources;
    QList<TOdbcTable> tables;
    QHash<QString, QStringList> primaryKeys; // by "schema.table"
    QString dbmsName = QStringLiteral("Microsoft SQL Server");
    // Raised by the next Connect, when set.
    std::optional<EOdbcError> connectError;
    // The answer of the first statement whose text contains the key; a
    // statement without one has no result and changes no row.
    void Answer(const QString& key, FakeOdbcResult result) { answers_.emplace_back(key, std::move(result)); }

    // What it was given.
    QStringList connectionStrings;
    std::vector<FakeOdbcStatement> statements;
    // "autocommit off", "autocommit on", "commit", "rollback", "columns schema.table".
    QStringList calls;
    int listings = 0; // calls of Drivers and DataSources

    std::unique_ptr<IOdbcConnection> Connect(const QString& connectionString) override;
    QStringList Drivers() override
    {
        ++listings;
        return drivers;
    }
    QList<TOdbcDataSource> DataSources() override
    {
        ++listings;
        return dataSources;
    }

    const FakeOdbcResult* Find(const QString& sql) const;

private:
    std::vector<std::pair<QString, FakeOdbcResult>> answers_;
};

} // namespace vornal::test
