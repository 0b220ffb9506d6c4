#pragma once
// Rows that engines share: a table read once into an in-memory SQLite
// database of its own, held while an engine uses it and dropped when the last
// one lets go. Engines read it through the virtual table module
// "vornal_shared", whose one argument is the rows' Id. Once read, the
// database is one block of memory that no one changes, and each engine reads
// it through a read-only connection of its own over that block, so that
// engines on several threads read it side by side, without locks.
#include "DataSet.h"
#include "SQLiteStatement.h"

#include <sqlite3.h>

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace vornal {

class TSharedRows {
public:
    TSharedRows(quint64 id, const std::vector<TFieldDef>& fields);
    ~TSharedRows();
    TSharedRows(const TSharedRows&) = delete;
    TSharedRows& operator=(const TSharedRows&) = delete;

    quint64 Id() const { return id_; }
    // The connection that writes the rows, on the thread that reads them in.
    sqlite3& Database() const { return *db_; }
    // Ends the writing: the rows are read from now on.
    void Seal();
    // A new read-only connection to the sealed rows, for one thread at a time.
    sqlite3* OpenReader() const;
    // The columns as a CREATE TABLE statement declares them.
    const QString& Columns() const { return columns_; }
    qint64 RowCount() const { return rows_; }
    // What went wrong reading the rows, kept from the read.
    const QString& ReadProblems() const { return problems_; }

private:
    friend std::shared_ptr<TSharedRows> SharedRows(const QString&, const std::vector<TFieldDef>&,
                                                   const std::function<qint64(sqlite3&, const QString&)>&,
                                                   const std::function<QString()>&);
    quint64 id_;
    sqlite3* db_ = nullptr;
    unsigned char* image_ = nullptr; // the database's block, owned by db_
    sqlite3_int64 imageSize_ = 0;
    QString columns_;
    qint64 rows_ = 0;
    QString problems_;
};

// The rows under key: those an engine holds already, else those fill
// inserts into the given table of the given database (answering how many),
// with what problems says went wrong reading them. Engines asking for a key
// while it is read wait for that read.
std::shared_ptr<TSharedRows> SharedRows(const QString& key, const std::vector<TFieldDef>& fields,
                                        const std::function<qint64(sqlite3&, const QString&)>& fill,
                                        const std::function<QString()>& problems);

// An empty in-memory database in defensive mode; threading is
// SQLITE_OPEN_NOMUTEX or SQLITE_OPEN_FULLMUTEX. Raises when it cannot be opened.
sqlite3* OpenMemoryDatabase(int threading);

// Lets db create "vornal_shared" tables.
void RegisterSharedRowsModule(sqlite3& db);

// The column list of a CREATE TABLE statement for fields.
QString SQLiteColumns(const std::vector<TFieldDef>& fields);

// The INSERT of a row into table, its columns bound by position.
QString SQLiteInsert(const QString& table, size_t columns);

// Appends every row of data to table of db (whose columns are fields, in
// order): the rowid of the first and their number.
struct TInsertedRows {
    qint64 firstRowid = 0;
    qint64 count = 0;
};
TInsertedRows InsertRows(sqlite3& db, const QString& table, const std::vector<TFieldDef>& fields, TDataSet& data);
// The same through insert, an SQLiteInsert of the table.
TInsertedRows InsertRows(TSQLiteStatement& insert, const std::vector<TFieldDef>& fields, TDataSet& data);

} // namespace vornal
