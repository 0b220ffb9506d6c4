#pragma once
// The one small interface through which the ODBC drivers reach ODBC: connect
// with a connection string, run one statement with values bound by position,
// read the catalogue lists and end transactions. UnixOdbc.cpp is the real one
// on unixODBC; tests install a fake that records strings and statements and
// answers rows.
#include "Exception.h"
#include "QueryDataSet.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace vornal {

// An ODBC error: the diagnostic texts, and the SQLSTATE of the first record.
class EOdbcError : public Exception {
public:
    EOdbcError(QString message, QString state) : Exception(std::move(message)), state_(std::move(state)) {}
    const QString& State() const { return state_; }

private:
    QString state_;
};

// A table or view as SQLTables lists it.
struct TOdbcTable {
    QString schema;
    QString name;
};

// A data source as SQLDataSources lists it.
struct TOdbcDataSource {
    QString name;
    QString driver; // the driver's description, as odbcinst.ini names it
};

// One statement's value, bound by position: null, a number, a date and time,
// a text, or (binary) the bytes of a Latin-1 text.
struct TOdbcValue {
    QString name; // the parameter's, for messages
    Variant value;
    TFieldType type = ftUnknown; // the parameter's declared type: binary, date or time kinds decide the binding
};

class IOdbcConnection {
public:
    virtual ~IOdbcConnection() = default;
    // Prepares the statement and describes its result columns; false when it has none.
    virtual bool Describe(const QString& sql, int valueCount, TFieldDefs& defs) = 0;
    // Runs one statement with "?" placeholders bound to the values in order;
    // a statement with a result describes its columns into defs and appends
    // every row to rows (when given). The rows it changed, -1 when the driver
    // cannot tell.
    virtual qint64 Run(const QString& sql, const std::vector<TOdbcValue>& values, TFieldDefs* defs,
                       TRowBuffer* rows) = 0;
    // Tables and views, no system tables (SQLTables).
    virtual QList<TOdbcTable> Tables() = 0;
    // Column names in order (SQLColumns).
    virtual QStringList Columns(const QString& schema, const QString& table) = 0;
    // Primary-key columns in key order (SQLPrimaryKeys).
    virtual QStringList PrimaryKey(const QString& schema, const QString& table) = 0;
    // Autocommit on or off; EndTransaction commits or rolls back.
    virtual void SetAutoCommit(bool on) = 0;
    virtual void EndTransaction(bool commit) = 0;
    // The name of the database product behind the driver (SQL_DBMS_NAME).
    virtual QString DbmsName() = 0;
    // True when the driver finds the server gone (SQL_ATTR_CONNECTION_DEAD);
    // false where it cannot tell.
    virtual bool Dead() = 0;
};

class IOdbc {
public:
    virtual ~IOdbc() = default;
    // SQLDriverConnect without prompting; raises EOdbcError.
    virtual std::unique_ptr<IOdbcConnection> Connect(const QString& connectionString) = 0;
    // The driver names of odbcinst.ini (SQLDrivers).
    virtual QStringList Drivers() = 0;
    // The data sources of odbc.ini (SQLDataSources).
    virtual QList<TOdbcDataSource> DataSources() = 0;
};

// The installed interface: unixODBC unless a test installed another.
IOdbc& Odbc();
// Installs an interface (not owned); nullptr goes back to unixODBC.
void SetOdbc(IOdbc* odbc);

} // namespace vornal
