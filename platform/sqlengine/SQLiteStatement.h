#pragma once
// One SQLite statement on the sqlite3 library, shared by the SQLite driver and
// the local SQL engine: a text is prepared as exactly one statement (anything
// after it is refused), its :name parameters are bound by name, and result
// columns are typed from their declarations, expressions from their values.
#include "Params.h"
#include "QueryDataSet.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vornal {

// How a database holds its texts: UTF-8 unless a code page is named.
struct TSQLiteText {
    QString codePage;

    QByteArray Encode(const QString& text) const;
    QString Decode(const char* data, qsizetype size) const;
};

// SQLite's quotes: '', "", `` and [].
SqlLexicalRules SQLiteLexicalRules();
// A name between double quotes, inner double quotes doubled.
QString QuoteSQLiteName(const QString& name);

class TSQLiteStatement {
public:
    // Prepares the text; "Only one statement can be run at a time." when
    // another statement follows, "The SQL text holds no statement." for none.
    TSQLiteStatement(sqlite3& db, const QString& sql, const TSQLiteText& text = {});
    ~TSQLiteStatement();
    TSQLiteStatement(const TSQLiteStatement&) = delete;
    TSQLiteStatement& operator=(const TSQLiteStatement&) = delete;

    sqlite3_stmt* Handle() const { return stmt_; }

    // Binds every named parameter of the statement to the value of the
    // parameter of that name (null when there is none).
    void Bind(const TParams& params);
    // Binds a value at a position from 1; the type decides how dates and
    // binary values are written; name is the parameter's, for messages.
    void BindValue(int index, const Variant& value, TFieldType type, const QString& name = {});
    // A row is ready (true) or the statement is done.
    bool Step();
    void Reset();
    [[noreturn]] void Fail() const;
    // A column of the current row as a value of the field type.
    Variant ColumnValue(int column, TFieldType type) const;

    // The result columns without their rows: undeclared columns are typed
    // from the rows fetched ahead until each type is settled.
    void Describe(const TParams& params, TFieldDefs& defs);
    // Binds, runs and appends every row: BeginFetch, ReadRows and EndFetch.
    void Fetch(const TParams& params, TFieldDefs& defs, TRowBuffer& rows);
    // Reading a result in steps: BeginFetch describes the columns (undeclared
    // ones ftUnknown, their values stored as they come), ReadRows appends up
    // to limit rows (all when negative) and is false once the rows have
    // ended, and EndFetch types the undeclared columns from the rows read, so
    // that a later real widens an integer column.
    void BeginFetch(TFieldDefs& defs);
    bool ReadRows(TRowBuffer& rows, qint64 limit);
    // No row still to come can change an undeclared column's type.
    bool UntypedSettled() const;
    void EndFetch(TFieldDefs& defs) const;
    // Binds and runs to the end; the rows it changed.
    qint64 Execute(const TParams& params);
    // The first column of every row as text.
    QStringList FirstColumn(const TParams& params);

    // The kinds of value an undeclared column (an expression) has held so
    // far, and the field type they give: integers alone ftLargeint, a real
    // among them ftFloat, any text ftString, blobs ftBlob, nothing but nulls
    // ftString.
    class TUntypedColumn {
    public:
        explicit TUntypedColumn(int column) : column_(column) {}
        int Column() const { return column_; }
        void See(sqlite3_stmt* stmt);
        // No later value can change the type.
        bool Settled() const { return text_ || blob_; }
        TFieldType Type() const;
        // Once the column holds texts, its blobs stored so far and from now
        // on read "(BLOB)", as a blob field shows them.
        void NameBlobs(sqlite3_stmt* stmt, TRowBuffer& rows);

    private:
        int column_;
        bool integer_ = false, real_ = false, text_ = false, blob_ = false;
        std::vector<int> blobRows_; // rows holding a blob's bytes while no text was seen
    };

private:
    sqlite3& db_;
    TSQLiteText text_;
    sqlite3_stmt* stmt_ = nullptr;
    // While fetching: the declared types and the undeclared columns.
    std::vector<TFieldType> types_;
    std::vector<TUntypedColumn> untyped_;
};

} // namespace vornal
