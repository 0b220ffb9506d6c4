/*
 * Runs SQL on an SQLite session and turns the results into field definitions and row buffers. Each
 * call prepares exactly one statement, binds its named parameters from TParams and steps it.
 * Columns with a declared type take it from the declaration, while expression columns are typed
 * from the kinds of values seen. Describe reads ahead only until those types settle, Fetch reads
 * everything, and FetchBatches reads a first batch and hands the still-open statement to a cursor
 * registered with the session, so ReleaseOpenResults can drop it. Text goes through the session's
 * code page, or UTF-8 when it has none.
 */
#include "SQLiteRowSource.h"

#include "CodePage.h"
#include "SQLiteValues.h"

#include <sqlite3.h>

#include <algorithm>

namespace vornal {

namespace {

// One prepared statement; a text holding more than one is refused.
class TSQLiteStatement {
public:
    // db_ comes from session.Require(), so a statement on a session with no handle throws "Not
    // connected." before anything is prepared.
    TSQLiteStatement(const TSQLiteSession& session, const QString& sql) : session_(session), db_(session.Require())
    {
        const QByteArray text = session.Encode(sql);
        const char* end = text.constData() + text.size();
        const char* tail = nullptr;
        // The text is passed with its exact byte length; SQLite sets tail to the first byte after
        // the first statement.
        if (sqlite3_prepare_v2(&db_, text.constData(), int(text.size()), &stmt_, &tail) != SQLITE_OK)
            Fail();
        // What follows the first statement may only be blanks, comments and ";".
        while (tail && tail < end) {
            // Each leftover piece is prepared and at once finalized; a piece that compiles to a
            // statement or fails to compile counts as a second statement, as in "SELECT 1; SELECT
            // 2".
            sqlite3_stmt* next = nullptr;
            const char* after = nullptr;
            const int rc = sqlite3_prepare_v2(&db_, tail, int(end - tail), &next, &after);
            sqlite3_finalize(next);
            if (rc != SQLITE_OK || next)
                throw Exception(QStringLiteral("Only one statement can be run at a time."));
            // When SQLite consumed nothing, the loop could not advance, so it stops.
            if (after == tail)
                break;
            tail = after;
        }
        // Text holding only blanks or comments prepares with SQLITE_OK and a null statement.
        if (!stmt_)
            throw Exception(QStringLiteral("The SQL text holds no statement."));
    }
    ~TSQLiteStatement() { sqlite3_finalize(stmt_); }
    TSQLiteStatement(const TSQLiteStatement&) = delete;
    TSQLiteStatement& operator=(const TSQLiteStatement&) = delete;

    sqlite3_stmt* Handle() const { return stmt_; }

    // Binds every named parameter of the statement to the value of the
    // parameter of that name (null when there is none).
    void Bind(const TParams& params)
    {
        // Parameters are numbered from 1; SQLite gives each name with its prefix character
        // (":table"), hence name + 1, and a nameless "?" parameter is skipped.
        const int count = sqlite3_bind_parameter_count(stmt_);
        for (int i = 1; i <= count; ++i) {
            const char* name = sqlite3_bind_parameter_name(stmt_, i);
            const TParam* param = name && *name ? params.FindParam(QString::fromUtf8(name + 1)) : nullptr;
            if (param)
                Bind(i, *param);
        }
    }

    // True while a row is available and false at SQLITE_DONE; any other result code throws through
    // Fail.
    bool Step()
    {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            Fail();
        return false;
    }

    [[noreturn]] void Fail() const
    {
        // An interrupted query is reported with the kQueryStopped text instead of SQLite's own
        // message.
        if (sqlite3_errcode(&db_) == SQLITE_INTERRUPT)
            throw Exception(QString::fromLatin1(kQueryStopped));
        throw Exception(QString::fromUtf8(sqlite3_errmsg(&db_)));
    }

private:
    void Bind(int index, const TParam& param)
    {
        const Variant& value = param.Value();
        int rc = SQLITE_OK;
        // Empty and Null bind NULL, booleans 0 or 1, and dates text from SQLiteDateTimeText for
        // the parameter's data type; strings bind as a blob when that type is binary and as text
        // in the session's encoding otherwise, and any other kind leaves the parameter unbound.
        switch (value.type()) {
        case VarType::Empty:
        case VarType::Null: rc = sqlite3_bind_null(stmt_, index); break;
        case VarType::Boolean: rc = sqlite3_bind_int(stmt_, index, value.toBool() ? 1 : 0); break;
        case VarType::Integer: rc = sqlite3_bind_int64(stmt_, index, value.toInt64()); break;
        case VarType::Double: rc = sqlite3_bind_double(stmt_, index, value.toDouble()); break;
        // Date text is always sent as UTF-8, not through the session's code page.
        case VarType::Date: rc = BindText(index, SQLiteDateTimeText(value.toDateTime(), param.DataType()).toUtf8()); break;
        case VarType::String:
        case VarType::WideString:
            if (IsBinaryType(param.DataType())) {
                const QByteArray bytes = BinaryParamBytes(value.toString(), param.Name());
                rc = sqlite3_bind_blob64(stmt_, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                         SQLITE_TRANSIENT);
            } else {
                rc = BindText(index, session_.Encode(value.toString()));
            }
            break;
        }
        if (rc != SQLITE_OK)
            Fail();
    }

    int BindText(int index, const QByteArray& text)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since text is a temporary that ends with
        // the caller's expression; the explicit length keeps any zero bytes.
        return sqlite3_bind_text64(stmt_, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                   SQLITE_UTF8);
    }

    // Only references are held, so the session must outlive the statement.
    const TSQLiteSession& session_;
    sqlite3& db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// The declared field type of a result column; ftUnknown when the declaration
// says nothing and the values decide.
TFieldType DeclaredType(sqlite3_stmt* stmt, int column, int* size = nullptr)
{
    // SQLite gives no declaration for a column that is an expression, and that is read as an empty
    // declaration.
    const char* declared = sqlite3_column_decltype(stmt, column);
    const TSQLiteColumnType type = SQLiteDeclaredType(QString::fromUtf8(declared ? declared : ""));
    if (size)
        *size = type.size;
    return type.type;
}

// The kinds of value an undeclared column (an expression) has held so far, and
// the field type they give: integers alone ftLargeint, a real among them
// ftFloat, any text ftString, blobs ftBlob, nothing but nulls ftString.
class TUntypedColumn {
public:
    explicit TUntypedColumn(int column) : column_(column) {}
    int Column() const { return column_; }
    void See(sqlite3_stmt* stmt)
    {
        // A NULL value marks nothing, so a column holding only nulls stays ftString.
        switch (sqlite3_column_type(stmt, column_)) {
        case SQLITE_INTEGER: integer_ = true; break;
        case SQLITE_FLOAT: real_ = true; break;
        case SQLITE_TEXT: text_ = true; break;
        case SQLITE_BLOB: blob_ = true; break;
        default: break;
        }
    }
    // No later value can change the type.
    bool Settled() const { return text_ || blob_; }
    // Text wins over blob, blob over real and real over integer, so a column that held 1, 2.5 and
    // 'x' becomes ftString.
    TFieldType Type() const
    {
        if (text_)
            return ftString;
        if (blob_)
            return ftBlob;
        if (real_)
            return ftFloat;
        return integer_ ? ftLargeint : ftString;
    }

private:
    int column_;
    bool integer_ = false, real_ = false, text_ = false, blob_ = false;
};

// The columns come in ascending order, which DescribeColumns needs to match them with a single
// forward walk.
std::vector<TUntypedColumn> UntypedColumns(sqlite3_stmt* stmt)
{
    std::vector<TUntypedColumn> columns;
    for (int c = 0; c < sqlite3_column_count(stmt); ++c)
        if (DeclaredType(stmt, c) == ftUnknown)
            columns.emplace_back(c);
    return columns;
}

void SeeRow(sqlite3_stmt* stmt, std::vector<TUntypedColumn>& columns)
{
    for (TUntypedColumn& column : columns)
        column.See(stmt);
}

// Adds a def per result column; the undeclared ones typed from their values.
void DescribeColumns(const TSQLiteSession& session, sqlite3_stmt* stmt, const std::vector<TUntypedColumn>& untyped,
                     TFieldDefs& defs)
{
    // next moves alongside c and only matches because both run in column order.
    auto next = untyped.begin();
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        const char* name = sqlite3_column_name(stmt, c);
        int size = 0;
        TFieldType type = DeclaredType(stmt, c, &size);
        if (next != untyped.end() && next->Column() == c)
            type = (next++)->Type();
        // Column names are decoded through the session's code page, like values.
        defs.Add(session.Decode(name, qsizetype(qstrlen(name))), type, size);
    }
}

void StoreValue(const TSQLiteSession& session, sqlite3_stmt* stmt, int c, TFieldType type, TRowBuffer& rows)
{
    // Storage follows each value's own SQLite type and then the field type: an integer 5 in an
    // ftFloat column is stored as 5.0, and in a date column it goes through
    // SQLiteNumberToDateTime.
    switch (sqlite3_column_type(stmt, c)) {
    // A NULL value stores nothing for this column.
    case SQLITE_NULL: break;
    case SQLITE_INTEGER: {
        const qint64 value = sqlite3_column_int64(stmt, c);
        if (type == ftBoolean)
            rows.SetValue(c, Variant(value != 0));
        else if (IsDateTimeFieldType(type))
            rows.SetValue(c, Variant::fromDateTime(SQLiteNumberToDateTime(double(value))));
        else if (IsFloatFieldType(type))
            rows.SetFloat(c, double(value));
        else
            rows.SetInteger(c, value);
        break;
    }
    case SQLITE_FLOAT: {
        const double value = sqlite3_column_double(stmt, c);
        if (type == ftBoolean)
            rows.SetValue(c, Variant(value != 0));
        else if (IsDateTimeFieldType(type))
            rows.SetValue(c, Variant::fromDateTime(SQLiteNumberToDateTime(value)));
        else
            rows.SetFloat(c, value);
        break;
    }
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
        const int size = sqlite3_column_bytes(stmt, c);
        TDateTime value;
        // Text becomes a date only in a date column and only when it parses; otherwise it is kept
        // as text.
        if (IsDateTimeFieldType(type) && ParseSQLiteDateTime(std::string_view(text, size_t(size)), value))
            rows.SetValue(c, Variant::fromDateTime(value));
        else if (session.codePage.isEmpty())
            rows.SetUtf8(c, text, size);
        else
            rows.SetText(c, session.Decode(text, size));
        break;
    }
    default: {
        // Each blob byte becomes one Latin-1 character, so the bytes 0x00 0xFF give U+0000 and
        // U+00FF.
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, c));
        rows.SetValue(c, Variant(QString::fromLatin1(bytes, sqlite3_column_bytes(stmt, c))));
        break;
    }
    }
}

// Reads up to limit rows (all when negative) into rows, noting the values of
// the undeclared columns; false once the rows have ended.
bool ReadSQLiteRows(const TSQLiteSession& session, TSQLiteStatement& statement, const std::vector<TFieldType>& types,
                    std::vector<TUntypedColumn>& untyped, TRowBuffer& rows, qint64 limit)
{
    sqlite3_stmt* stmt = statement.Handle();
    // A negative limit reads until the rows end, and a limit of 0 reads nothing and returns true;
    // true means the limit was reached, even if no row follows.
    for (qint64 read = 0; limit < 0 || read < limit; ++read) {
        if (!statement.Step())
            return false;
        rows.AppendRow();
        // Each row is noted for the undeclared columns before its values are stored with the given
        // types.
        SeeRow(stmt, untyped);
        for (int c = 0; c < int(types.size()); ++c)
            StoreValue(session, stmt, c, types[size_t(c)], rows);
    }
    return true;
}

// Undeclared columns are stored as the values come (ftUnknown) and typed
// once the rows seen decide, so a later real widens an integer column.
std::vector<TFieldType> DescribeForFetch(const TSQLiteSession& session, sqlite3_stmt* stmt, TFieldDefs& defs)
{
    // The empty list adds the undeclared columns as ftUnknown; their values are stored as they
    // come, and TypeUntypedColumns replaces the type after reading.
    DescribeColumns(session, stmt, {}, defs);
    std::vector<TFieldType> types;
    for (int c = 0; c < defs.Count(); ++c)
        types.push_back(defs[c].DataType);
    return types;
}

void TypeUntypedColumns(const std::vector<TUntypedColumn>& untyped, TFieldDefs& defs)
{
    for (const TUntypedColumn& column : untyped)
        defs[column.Column()].DataType = column.Type();
}

// The open statement of a result read in batches.
class TSQLiteBatchCursor final : public TRowCursor, public TSQLiteSession::TOpenResult {
public:
    TSQLiteBatchCursor(std::shared_ptr<TSQLiteSession> session, std::unique_ptr<TSQLiteStatement> statement,
                       std::vector<TFieldType> types)
        : session_(std::move(session)), statement_(std::move(statement)), types_(std::move(types))
    {
        // Registering lets the session release the statement; the destructor removes the cursor
        // again.
        session_->AddOpenResult(this);
    }
    ~TSQLiteBatchCursor() override { session_->RemoveOpenResult(this); }

    bool FetchBatch(TRowBuffer& rows, int count) override
    {
        // After Release, statement_ is null and any further fetch throws.
        if (!statement_)
            throw Exception(QStringLiteral("Not connected."));
        std::vector<TUntypedColumn> typed; // the undeclared columns were typed at the first batch
        // types_ still holds ftUnknown for the undeclared columns, so later values are stored as
        // they come.
        return ReadSQLiteRows(*session_, *statement_, types_, typed, rows, count);
    }
    void Release() override { statement_.reset(); }

private:
    std::shared_ptr<TSQLiteSession> session_;
    std::unique_ptr<TSQLiteStatement> statement_;
    std::vector<TFieldType> types_;
};

} // namespace

void TSQLiteSession::AddOpenResult(TOpenResult* result)
{
    // The same mutex is held while ReleaseOpenResults calls Release on each result.
    const std::lock_guard<std::mutex> guard(openResultsLock_);
    openResults_.push_back(result);
}

void TSQLiteSession::RemoveOpenResult(TOpenResult* result)
{
    const std::lock_guard<std::mutex> guard(openResultsLock_);
    // std::erase removes every copy of the pointer and does nothing when it is absent, as it is
    // after ReleaseOpenResults has cleared the list.
    std::erase(openResults_, result);
}

void TSQLiteSession::ReleaseOpenResults()
{
    const std::lock_guard<std::mutex> guard(openResultsLock_);
    for (TOpenResult* result : openResults_)
        result->Release();
    // The cleared results are no longer tracked; their own destructors still run later.
    openResults_.clear();
}

sqlite3& TSQLiteSession::Require() const
{
    // A null handle means the session is not connected.
    if (!handle)
        throw Exception(QStringLiteral("Not connected."));
    return *handle;
}

QByteArray TSQLiteSession::Encode(const QString& text) const
{
    // An empty code page means UTF-8 both ways.
    return codePage.isEmpty() ? text.toUtf8() : EncodeText(text, codePage);
}

QString TSQLiteSession::Decode(const char* data, qsizetype size) const
{
    return codePage.isEmpty() ? QString::fromUtf8(data, size) : DecodeText(QByteArray(data, size), codePage);
}

SqlLexicalRules SQLiteLexicalRules()
{
    SqlLexicalRules rules;
    rules.bracketNames = true;
    rules.backtickNames = true;
    return rules;
}

QString SQLiteLiteralText(const QString& text)
{
    // Each NUL character closes the literal, concatenates char(0) and reopens it, so a, NUL, b
    // ends up as 'a'||char(0)||'b'.
    QString body = TConnection::StandardSQLLiteralText(text);
    return body.replace(QChar(0), QStringLiteral("'||char(0)||'"));
}

QString QuoteSQLiteName(const QString& name)
{
    QString quoted = name;
    // Doubles each double quote and wraps the name in double quotes: my"t becomes "my""t".
    return u'"' + quoted.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

bool TSQLiteRowSource::Describe(const QString& sql, const TParams& params, TFieldDefs& defs)
{
    // Parameters are bound and rows read only when an undeclared column exists; with every type
    // declared, nothing is executed.
    TSQLiteStatement statement(*session_, sql);
    std::vector<TUntypedColumn> untyped = UntypedColumns(statement.Handle());
    if (!untyped.empty()) {
        // Fetches ahead until every undeclared column's type is settled or the rows end.
        statement.Bind(params);
        const auto settled = [&] {
            return std::all_of(untyped.begin(), untyped.end(), [](const TUntypedColumn& c) { return c.Settled(); });
        };
        // The read-ahead stops once every undeclared column has held text or a blob; a column of
        // integers only reads to the end, as SELECT count(*) reads its one row.
        while (!settled() && statement.Step())
            SeeRow(statement.Handle(), untyped);
    }
    DescribeColumns(*session_, statement.Handle(), untyped, defs);
    // The result is always true; errors are thrown instead.
    return true;
}

void TSQLiteRowSource::Fetch(const QString& sql, const TParams& params, TFieldDefs& defs, TRowBuffer& rows)
{
    TSQLiteStatement statement(*session_, sql);
    statement.Bind(params);
    // Taken before DescribeForFetch, which adds these columns as ftUnknown; they are retyped after
    // all rows are read.
    std::vector<TUntypedColumn> untyped = UntypedColumns(statement.Handle());
    const std::vector<TFieldType> types = DescribeForFetch(*session_, statement.Handle(), defs);
    ReadSQLiteRows(*session_, statement, types, untyped, rows, -1);
    TypeUntypedColumns(untyped, defs);
}

std::unique_ptr<TRowCursor> TSQLiteRowSource::FetchBatches(const QString& sql, const TParams& params,
                                                           TFieldDefs& defs, TRowBuffer& rows, int batch)
{
    auto statement = std::make_unique<TSQLiteStatement>(*session_, sql);
    statement->Bind(params);
    std::vector<TUntypedColumn> untyped = UntypedColumns(statement->Handle());
    std::vector<TFieldType> types = DescribeForFetch(*session_, statement->Handle(), defs);
    // At least one row is asked for, even when batch is zero or negative.
    bool more = ReadSQLiteRows(*session_, *statement, types, untyped, rows, std::max(batch, 1));
    const bool settled =
        std::all_of(untyped.begin(), untyped.end(), [](const TUntypedColumn& c) { return c.Settled(); });
    // When the first batch left a type unsettled, the remaining rows are read now so that defs are
    // final; the result is then fully read and no cursor is returned.
    if (more && !settled)
        more = ReadSQLiteRows(*session_, *statement, types, untyped, rows, -1);
    TypeUntypedColumns(untyped, defs);
    // nullptr means every row is already in rows.
    if (!more)
        return nullptr;
    return std::make_unique<TSQLiteBatchCursor>(session_, std::move(statement), std::move(types));
}

qint64 TSQLiteRowSource::Execute(const QString& sql, const TParams& params)
{
    TSQLiteStatement statement(*session_, sql);
    statement.Bind(params);
    while (statement.Step()) {
    }
    // sqlite3_changes64 counts the rows changed by the last completed INSERT, UPDATE or DELETE on
    // this connection.
    return sqlite3_changes64(session_->handle);
}

QStringList TSQLiteRowSource::FirstColumn(const QString& sql, const TParams& params)
{
    TSQLiteStatement statement(*session_, sql);
    statement.Bind(params);
    QStringList values;
    while (statement.Step()) {
        // Every value is read as text, whatever its SQLite type.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.Handle(), 0));
        values << session_->Decode(text, sqlite3_column_bytes(statement.Handle(), 0));
    }
    return values;
}

QStringList TSQLiteRowSource::PrimaryKey(const QString& tableName)
{
    TParams params;
    params.Add(QStringLiteral("table")).SetValue(Variant(tableName));
    // pk is a column's 1-based position in the primary key and 0 for other columns, so ordering by
    // it lists the key columns in key order.
    return FirstColumn(QStringLiteral("SELECT name FROM pragma_table_info(:table) WHERE pk > 0 ORDER BY pk"), params);
}

} // namespace vornal
