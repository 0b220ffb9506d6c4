#pragma once
// Base of every connection driver and the registry of driver class names.
//
// A driver derives from TConnection, declares itself with VORNAL_CLASS, gives a
// static GetDriverName() and is registered with RegisterConnection<T>() at
// start; a project file then creates it by class name (CreateConnection).
// Queries and table data sets that a driver creates belong to the caller and
// must be freed before the driver.
//
// A driver supplies NewQuery (a TQueryDataSet over its engine); OpenQuery
// checks the text (one statement, and no data change while SelectOnly) before
// handing it to that query, and ReopenQuery checks it again. A driver whose
// engine reads quotes or comments beyond standard SQL describes them in
// GetSQLLexicalRules, or the check may miss a second statement.
#include "ClassDescription.h"
#include "DataSet.h"
#include "QueryDataSet.h"
#include "SqlStatementScan.h"
#include "Strings.h"
#include "Variant.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace vornal {

class IConnectionFrame;

// One SQL parameter of a query text: its name and the value to bind.
struct TVornalParam {
    QString Name;
    Variant Value;
};
using TVornalParams = QList<TVornalParam>;

// Comparison kinds of a filter entry; other values add no condition.
enum TFilterKind { fltEqual = 0, fltBetween = 2, fltLike = 7 };

// One condition that a filter editor adds to an item's query.
struct TFilterEntry {
    QString FieldName;
    int Kind = fltEqual;
    TFieldType DataType = ftUnknown;
    Variant Value;
    Variant Value2; // upper bound of fltBetween
};
using TFilterEntries = QList<TFilterEntry>;

// Receives the rounded percentage of records processed by ImportDataSet.
extern std::function<void(int percent)> ImportProgress;

class TConnection : public TPersistent {
    VORNAL_CLASS(TConnection, TPersistent)

    TConnection();
    ~TConnection() override;

    // From a driver of the same class: every published setting through its
    // property (so a password arrives plain); from anything else it refuses.
    void Assign(const TPersistent* source) override;

    // --- published ---
    // True: the driver's connection string is stored enciphered.
    bool Coded() const { return coded_; }
    void SetCoded(bool coded) { coded_ = coded; }
    // Statement list kept by the connection; setting it copies the lines.
    TStrings* SQL() const { return sql_.get(); }
    void SetSQL(const TStrings* lines);

    // While True, OpenQuery refuses data-changing statements.
    bool SelectOnly = true;
    std::function<void(TConnection* sender, QString& text)> OnExpandMacros;
    std::function<void(const QString& message)> OnImportError;

    // --- settings ---
    // The driver's settings frame (made by the factory the designer registered
    // for this class); raises when none is registered.
    virtual std::unique_ptr<IConnectionFrame> CreateFrame();
    virtual void ReadFromFrame(const IConnectionFrame& frame);
    virtual void WriteToFrame(IConnectionFrame& frame) const;
    // Lines describing the settings; a password shows as MaskedPassword().
    virtual void GetDescription(QStringList& lines) = 0;
    // Short text of where the data is.
    virtual QString GetLocationText() = 0;

    // --- connection ---
    // Applies the settings (through ExpandMacros) and opens the engine connection.
    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    virtual bool IsConnected() const = 0;
    // True when the connection is open but its server no longer answers (it
    // went away or restarted): only connecting again helps. Never for an
    // engine without a server.
    virtual bool ConnectionLost() { return false; }
    // True while connected to a database server, whose sessions the server
    // counts; false for files and engines in this process.
    virtual bool HasServerSession() const { return false; }
    virtual void StartTransaction() {}
    virtual void Commit() {}
    virtual void Rollback() {}
    virtual bool InTransaction() const { return false; }

    // --- catalogue ---
    virtual void GetTableNames(QStringList& list) = 0;
    virtual void GetFieldNames(const QString& tableName, QStringList& list) = 0;
    // CREATE TABLE script of an existing table; empty when the driver has none.
    virtual QString GetTableScript(const QString& tableName);
    // Cached table names, filled by GetTableNames on first use.
    QStringList GetTableList();
    // Cached field names of a table of GetTableList (ignoring case), filled by
    // GetFieldNames on first use; none for another table.
    QStringList GetFieldList(const QString& tableName);

    // --- queries ---
    // Appends one TVornalParam (value empty) per parameter reference of the
    // text, in order of appearance, repeated names included.
    virtual void GetSQLParams(const QString& sql, TVornalParams& params);
    // Copies each parameter's value into the query parameter of the same name;
    // names the query lacks are skipped.
    virtual void AssignParams(TQueryDataSet& query, const TVornalParams& params) const;
    // CheckSelectOnly(sql), then a new query of the driver (NewQuery) with the
    // text and the parameters, not yet opened. The caller owns it.
    std::unique_ptr<TQueryDataSet> OpenQuery(const QString& sql, const TVornalParams& params);
    // CheckSelectOnly(sql); closes the query, sets the text with the filter
    // condition appended (AppendFilterCondition), binds FilterParams by name
    // (a name the query lacks raises), AssignParams, opens.
    virtual void ReopenQuery(TQueryDataSet& query, const QString& sql, const TVornalParams& params,
                             const TFilterEntries& filter);
    // Runs a statement; rows affected, or -1 where the engine cannot tell.
    virtual int ExecSQL(const QString& sql, const TVornalParams& params) = 0;
    virtual int ExecQuery(TQueryDataSet& query, const TVornalParams& params) = 0;
    // Runs LookupSQL(sql, keyField) on a new query with the parameters (which
    // hold the key's value under the key field's name); the value of
    // resultField in the first row, null when there is none. A missing field
    // raises the data set's error.
    virtual Variant LookupValue(const QString& sql, const QString& keyField, const QString& resultField,
                                const TVornalParams& params);
    // A table data set of the engine, not yet opened. The caller owns it.
    virtual std::unique_ptr<TDataSet> CreateTableDataSet(const QString& tableName) = 0;
    // Drivers that import open the target table and call ImportDataSet.
    virtual int ImportTable(TDataSet& source, const QString& tableName, const QString& fieldNames,
                            const QString& keyFields, const QString& mode);
    // How the engine reads quotes and comments: the statement checks and the
    // parameter scan follow it.
    virtual SqlLexicalRules GetSQLLexicalRules() const { return {}; }
    // The body of a string literal of the dialect holding exactly text, to be
    // put between single quotes (StandardSQLLiteralText by default).
    virtual QString GetSQLLiteralText(const QString& text) const { return StandardSQLLiteralText(text); }
    // text with every single quote doubled.
    static QString StandardSQLLiteralText(const QString& text);
    // Whether text, holding characters beyond ASCII and written into an SQL
    // text, reaches the server's reading of the statement character for
    // character. A connection whose character set might drop or replace such
    // characters (and so turn one into a quote or a backslash) answers False.
    virtual bool CarriesSQLText(const QString& text) const
    {
        Q_UNUSED(text);
        return true;
    }

    // --- capabilities ---
    virtual bool SupportsQueries() const = 0;
    virtual bool SupportsTables() const = 0;
    virtual bool ExtraCapability() const = 0;
    virtual bool SupportsTransactions() const = 0;
    virtual bool SupportsTableScript() const { return false; }
    virtual bool OptionalCapability(const Variant& arg) const;
    virtual bool UsesLocalQueryEngine() const { return false; }
    virtual bool SupportsExecSQL() const { return true; }

    // --- SQL texts ---
    virtual QString GetFieldSQLType(const TField& field) const;
    // Raises "No fields" for a data set without fields.
    virtual QString GetCreateTableSQL(const QString& tableName, const TDataSet& dataSet) const;
    virtual QString GetPreviewSQL(const QString& tableName);
    virtual QString GetDropTableSQL(const QString& tableName);
    virtual QString GetDeleteSQL(const QString& tableName);
    virtual QString GetUpdateSQL(const QString& tableName);
    virtual QString GetInsertSQL(const QString& tableName);
    virtual QString GetSelectSQL(const QString& tableName);

    // --- shared helpers ---
    // Refuses a text whose first word is DELETE, UPDATE or INSERT while
    // SelectOnly is set, and any text with a second statement.
    void CheckSelectOnly(const QString& sql) const;
    // Text passed through OnExpandMacros when that is set.
    QString ExpandMacros(const QString& text);
    // Copies the records of source (from its current one) into the open
    // target; the number of records processed. Mode: "SKIP", "OVERWRITE",
    // "DELETE", anything else inserts.
    int ImportDataSet(TDataSet& source, TDataSet& target, const QString& fieldNames, const QString& keyFields,
                      const QString& mode);
    // ImportDataSet into a driver's opened table: the number of records
    // written. Each failing record goes to OnImportError; without a handler
    // the import raises at the end, naming how many failed and the first
    // failure.
    int ImportIntoTable(TDataSet& source, TDataSet& target, const QString& fieldNames, const QString& keyFields,
                        const QString& mode);

    static QString BuildFilterCondition(const TFilterEntries& filter);
    // sql (cut before the ";" that ends it) + " WHERE " (" AND " when its
    // upper case holds "WHERE") + "(condition)", each on a line of its own;
    // sql unchanged when the condition is empty.
    QString AppendFilterCondition(const QString& sql, const TFilterEntries& filter) const;
    // The "Flt" parameters of the entries with their values, in entry order.
    static TVornalParams FilterParams(const TFilterEntries& filter);
    // sql + CR LF + ("WHERE " when it holds no "WHERE", else "AND ") + key = :key.
    static QString LookupSQL(const QString& sql, const QString& keyField);
    static QString ToLikePattern(const QString& value);

    // "********" for a password, empty for none: descriptions never show one.
    static QString MaskedPassword(const QString& plain);
    // A connection string as stored: enciphered while Coded, else as it is.
    QString StoredText(const QString& plain) const;
    QString PlainText(const QString& stored) const;

protected:
    // A query of the engine for OpenQuery and LookupValue: bound to the
    // connection, no text yet.
    virtual std::unique_ptr<TQueryDataSet> NewQuery() = 0;

private:
    bool coded_ = false;
    std::unique_ptr<TStringList> sql_;
    std::optional<QStringList> tables_;
    QHash<int, QStringList> fields_; // by index in tables_
};

// --- registry ---

using TConnectionFactory = std::function<std::unique_ptr<TConnection>()>;

// Registers a driver class for streaming and appends its name to
// RegisteredConnections; registering it again does nothing.
void RegisterConnection(const TClassInfo& info, TConnectionFactory factory, QString (*driverName)());
template <class T>
void RegisterConnection()
{
    static_assert(std::is_base_of_v<TConnection, T>);
    RegisterConnection(T::StaticClassInfo(), [] { return std::unique_ptr<TConnection>(new T()); },
                       &T::GetDriverName);
}
void UnregisterConnection(const TClassInfo& info);

// Class names of the registered drivers in registration order.
QStringList RegisteredConnections();
// Display name of a registered driver class; raises EClassNotFound.
QString GetConnectionDriverName(const QString& className);
// A new driver of the named class (ignoring case); raises EClassNotFound
// "Class X not found" for a name no registered driver bears.
std::unique_ptr<TConnection> CreateConnection(const QString& className);

} // namespace vornal
