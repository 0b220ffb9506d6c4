/*
 * Wraps one prepared sqlite3 statement: the constructor prepares the text and refuses any second
 * statement, Bind matches each named placeholder to a parameter, and Step, Execute, FirstColumn
 * and the fetch methods run it. Values leave SQLite through SQLiteColumnValue as Variants, or
 * through StoreValue straight into a TRowBuffer, converted by the field type of their column.
 * Columns without a declared type are followed by TUntypedColumn, which records the kinds of value
 * seen and settles a type from them. A fetch runs Bind, BeginFetch, ReadRows as often as wanted,
 * then EndFetch; every SQLite error goes through Fail, which throws.
 */
#include "SQLiteStatement.h"

#include "CodePage.h"
#include "ParamBytes.h"
#include "SQLiteValues.h"
#include "StopFlag.h"

#include <sqlite3.h>

#include <algorithm>

namespace vornal {

namespace {

// The declared field type of a result column; ftUnknown when the declaration
// says nothing and the values decide.
TFieldType DeclaredType(sqlite3_stmt* stmt, int column, int* size = nullptr)
{
    // sqlite3_column_decltype gives null for an expression, and the empty text then maps to the
    // undeclared result.
    const char* declared = sqlite3_column_decltype(stmt, column);
    const TSQLiteColumnType type = SQLiteDeclaredType(QString::fromUtf8(declared ? declared : ""));
    if (size)
        *size = type.size;
    return type.type;
}

using TUntypedColumn = TSQLiteStatement::TUntypedColumn;

const QString kBlobText = QStringLiteral("(BLOB)");

// The undeclared columns in ascending order; DescribeColumns walks this list in step with the
// column index and relies on that order.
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
void DescribeColumns(const TSQLiteText& codec, sqlite3_stmt* stmt, const std::vector<TUntypedColumn>& untyped,
                     TFieldDefs& defs)
{
    auto next = untyped.begin();
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        const char* name = sqlite3_column_name(stmt, c);
        int size = 0;
        TFieldType type = DeclaredType(stmt, c, &size);
        // Only Describe passes undeclared columns here; BeginFetch passes none, so its undeclared
        // columns keep the declared result until EndFetch.
        if (next != untyped.end() && next->Column() == c)
            type = (next++)->Type();
        defs.Add(codec.Decode(name, qsizetype(qstrlen(name))), type, size);
    }
}

// Holds the connection's lock while the values of a row are read: values
// taken with sqlite3_column_value may then be read with sqlite3_value_*, and
// each read takes the lock only again, which is cheap.
class TRowLock {
public:
    explicit TRowLock(sqlite3_stmt* stmt) : mutex_(sqlite3_db_mutex(sqlite3_db_handle(stmt)))
    {
        sqlite3_mutex_enter(mutex_);
    }
    ~TRowLock() { sqlite3_mutex_leave(mutex_); }
    TRowLock(const TRowLock&) = delete;
    TRowLock& operator=(const TRowLock&) = delete;

private:
    sqlite3_mutex* mutex_;
};

// A value of the current row: integers, reals and texts as a field of the
// type holds them, blobs as Latin-1 texts (one byte a character).
Variant SQLiteColumnValue(const TSQLiteText& codec, sqlite3_value* value, TFieldType type)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL: return Variant::null();
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
        const bool integer = sqlite3_value_type(value) == SQLITE_INTEGER;
        // A boolean is any nonzero number, e.g. 0.5 gives true. Dates accept either a Julian day
        // or Unix seconds through SQLiteNumberToDateTime.
        const double real = sqlite3_value_double(value);
        if (type == ftBoolean)
            return Variant(real != 0);
        if (IsDateTimeFieldType(type))
            return Variant::fromDateTime(SQLiteNumberToDateTime(real));
        // Integers are read with sqlite3_value_int64 rather than through the double, so values
        // above 2^53 keep every digit unless the field is a float type.
        if (integer && !IsFloatFieldType(type))
            return Variant(qint64(sqlite3_value_int64(value)));
        return Variant(real);
    }
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        const int size = sqlite3_value_bytes(value);
        TDateTime date;
        // A text in a date column that does not parse is returned as a text, not dropped.
        if (IsDateTimeFieldType(type) && ParseSQLiteDateTime(std::string_view(text, size_t(size)), date))
            return Variant::fromDateTime(date);
        return Variant(codec.Decode(text, size));
    }
    default: {
        // A blob in a column of texts is named as a blob field shows it: its bytes are no text.
        if (IsStringFieldType(type))
            return Variant(kBlobText);
        const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value));
        // Latin-1 maps each byte to one character, so toLatin1 gives the bytes back unchanged.
        return Variant(QString::fromLatin1(bytes, sqlite3_value_bytes(value)));
    }
    }
}

// Stores one value of the current row into column c of the last appended row. Integers, reals,
// dates and UTF-8 texts go straight into the buffer; booleans, texts in a code page, date texts
// that do not parse and blobs go through SQLiteColumnValue and SetValue.
void StoreValue(const TSQLiteText& codec, sqlite3_value* value, int c, TFieldType type, TRowBuffer& rows)
{
    // The common kinds go straight into the store, as SQLiteColumnValue gives them.
    const int kind = sqlite3_value_type(value);
    switch (kind) {
    // A null stores nothing, so the cell stays as AppendRow left it.
    case SQLITE_NULL: return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        if (type == ftBoolean)
            break;
        if (IsDateTimeFieldType(type))
            return rows.SetDateTime(c, SQLiteNumberToDateTime(sqlite3_value_double(value)));
        if (kind == SQLITE_INTEGER && !IsFloatFieldType(type))
            return rows.SetInteger(c, sqlite3_value_int64(value));
        return rows.SetFloat(c, sqlite3_value_double(value));
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        const int size = sqlite3_value_bytes(value);
        TDateTime date;
        if (!IsDateTimeFieldType(type)) {
            if (codec.codePage.isEmpty())
                return rows.SetUtf8(c, text, size);
        } else if (ParseSQLiteDateTime(std::string_view(text, size_t(size)), date)) {
            return rows.SetDateTime(c, date);
        }
        break;
    }
    default: break;
    }
    rows.SetValue(c, SQLiteColumnValue(codec, value, type));
}

} // namespace

QByteArray TSQLiteText::Encode(const QString& text) const
{
    return codePage.isEmpty() ? text.toUtf8() : EncodeText(text, codePage);
}

QString TSQLiteText::Decode(const char* data, qsizetype size) const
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

QString QuoteSQLiteName(const QString& name)
{
    QString quoted = name;
    // For example a"b becomes "a""b".
    return u'"' + quoted.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

TSQLiteStatement::TSQLiteStatement(sqlite3& db, const QString& sql, const TSQLiteText& text) : db_(db), text_(text)
{
    // The text is encoded before it is prepared, so a code page applies to the SQL as well as to
    // the values.
    const QByteArray bytes = text_.Encode(sql);
    const char* end = bytes.constData() + bytes.size();
    const char* tail = nullptr;
    // On failure stmt_ stays null and Fail throws, so the destructor, which never runs for a
    // throwing constructor, has nothing to release.
    if (sqlite3_prepare_v2(&db_, bytes.constData(), int(bytes.size()), &stmt_, &tail) != SQLITE_OK)
        Fail();
    // What follows the first statement may only be blanks, comments and ";".
    while (tail && tail < end) {
        sqlite3_stmt* next = nullptr;
        const char* after = nullptr;
        // Each pass prepares what is left. next is null when only blanks, comments or ";" remain,
        // while a compiled statement or an error means more SQL follows, e.g. "select 1; garbage"
        // is refused too.
        const int rc = sqlite3_prepare_v2(&db_, tail, int(end - tail), &next, &after);
        sqlite3_finalize(next);
        if (rc != SQLITE_OK || next) {
            // Finalized here because the destructor does not run once the constructor throws.
            sqlite3_finalize(stmt_);
            throw Exception(QStringLiteral("Only one statement can be run at a time."));
        }
        // An unchanged tail means SQLite consumed nothing more, so the loop stops instead of
        // spinning.
        if (after == tail)
            break;
        tail = after;
    }
    // An empty text, or one of only comments, prepares without error but gives no statement.
    if (!stmt_)
        throw Exception(QStringLiteral("The SQL text holds no statement."));
}

TSQLiteStatement::~TSQLiteStatement()
{
    sqlite3_finalize(stmt_);
}

void TSQLiteStatement::Bind(const TParams& params)
{
    const int count = sqlite3_bind_parameter_count(stmt_);
    for (int i = 1; i <= count; ++i) {
        const char* name = sqlite3_bind_parameter_name(stmt_, i);
        // The name keeps its prefix character (":", "@" or "$"), which is cut off before the
        // lookup. Positional "?" parameters have no name and stay unbound, as do names with no
        // matching parameter.
        const TParam* param = name && *name ? params.FindParam(QString::fromUtf8(name + 1)) : nullptr;
        if (param)
            BindValue(i, param->Value(), param->DataType(), param->Name());
    }
}

void TSQLiteStatement::BindValue(int index, const Variant& value, TFieldType type, const QString& name)
{
    int rc = SQLITE_OK;
    switch (value.type()) {
    case VarType::Empty:
    case VarType::Null: rc = sqlite3_bind_null(stmt_, index); break;
    case VarType::Boolean: rc = sqlite3_bind_int(stmt_, index, value.toBool() ? 1 : 0); break;
    case VarType::Integer: rc = sqlite3_bind_int64(stmt_, index, value.toInt64()); break;
    case VarType::Double: rc = sqlite3_bind_double(stmt_, index, value.toDouble()); break;
    case VarType::Date: {
        // A date is bound as text in the form SQLiteDateTimeText picks for the field type, e.g. a
        // date-only value as "2024-12-31".
        const QByteArray text = SQLiteDateTimeText(value.toDateTime(), type).toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because text is freed at
        // the end of this block.
        rc = sqlite3_bind_text64(stmt_, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
        break;
    }
    case VarType::String:
    case VarType::WideString: {
        const bool binary = IsBinaryType(type);
        // Binary field types take their bytes from BinaryParamBytes and are bound as a blob; every
        // other string goes through the connection's encoding and is bound as text.
        const QByteArray bytes = binary ? BinaryParamBytes(value.toString(), name) : text_.Encode(value.toString());
        rc = binary ? sqlite3_bind_blob64(stmt_, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                          SQLITE_TRANSIENT)
                    : sqlite3_bind_text64(stmt_, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                          SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    }
    if (rc != SQLITE_OK)
        Fail();
}

bool TSQLiteStatement::Step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    // Any code other than a row or done, including an interrupt, throws through Fail.
    if (rc != SQLITE_DONE)
        Fail();
    return false;
}

void TSQLiteStatement::Reset()
{
    sqlite3_reset(stmt_);
    // Resetting alone keeps the old values; clearing sets every parameter to null, so a later Bind
    // leaves any parameter it does not find as null.
    sqlite3_clear_bindings(stmt_);
}

void TSQLiteStatement::Fail() const
{
    // An interrupt is reported with the message of the current stop flag, or kQueryStopped without
    // one, so a stopped query reads the same as one stopped before it started.
    if (sqlite3_errcode(&db_) == SQLITE_INTERRUPT) {
        const StopFlag stop = CurrentStopFlag();
        throw Exception(stop ? stop->message() : QString::fromLatin1(kQueryStopped));
    }
    throw Exception(QString::fromUtf8(sqlite3_errmsg(&db_)));
}

void TSQLiteStatement::TUntypedColumn::See(sqlite3_stmt* stmt)
{
    // A null changes nothing, so a column of nulls alone stays unsettled.
    switch (sqlite3_column_type(stmt, column_)) {
    case SQLITE_INTEGER: integer_ = true; break;
    case SQLITE_FLOAT: real_ = true; break;
    case SQLITE_TEXT: text_ = true; break;
    case SQLITE_BLOB: blob_ = true; break;
    default: break;
    }
}

void TSQLiteStatement::TUntypedColumn::NameBlobs(sqlite3_stmt* stmt, TRowBuffer& rows)
{
    switch (sqlite3_column_type(stmt, column_)) {
    // Until a text is seen the blob keeps its Latin-1 bytes, and its row is remembered so it can
    // be renamed later.
    case SQLITE_BLOB:
        if (text_)
            rows.SetValue(column_, Variant(kBlobText));
        else
            blobRows_.push_back(rows.Row());
        break;
    case SQLITE_TEXT:
        // The first text rewrites every blob remembered so far, e.g. blobs in rows 0 and 1 with a
        // text in row 2 leave rows 0 and 1 reading "(BLOB)".
        for (const int row : blobRows_)
            rows.SetValueAt(row, column_, Variant(kBlobText));
        blobRows_.clear();
        break;
    default: break;
    }
}

TFieldType TSQLiteStatement::TUntypedColumn::Type() const
{
    // The checks run in rank order: text outranks blob, which outranks real, which outranks
    // integer. This is why only a text or a blob settles a column.
    if (text_)
        return ftString;
    if (blob_)
        return ftBlob;
    if (real_)
        return ftFloat;
    return integer_ ? ftLargeint : ftString;
}

Variant TSQLiteStatement::ColumnValue(int column, TFieldType type) const
{
    // The lock is held while the value is taken and read, so that no other use of the connection
    // changes it in between.
    const TRowLock lock(stmt_);
    return SQLiteColumnValue(text_, sqlite3_column_value(stmt_, column), type);
}

void TSQLiteStatement::Describe(const TParams& params, TFieldDefs& defs)
{
    std::vector<TUntypedColumn> untyped = UntypedColumns(stmt_);
    if (!untyped.empty()) {
        // Fetches ahead until every undeclared column's type is settled or the rows end.
        Bind(params);
        const auto settled = [&] {
            return std::all_of(untyped.begin(), untyped.end(), [](const TUntypedColumn& c) { return c.Settled(); });
        };
        while (!settled() && Step())
            SeeRow(stmt_, untyped);
    }
    DescribeColumns(text_, stmt_, untyped, defs);
}

void TSQLiteStatement::Fetch(const TParams& params, TFieldDefs& defs, TRowBuffer& rows)
{
    Bind(params);
    BeginFetch(defs);
    ReadRows(rows, -1);
    EndFetch(defs);
}

void TSQLiteStatement::BeginFetch(TFieldDefs& defs)
{
    untyped_ = UntypedColumns(stmt_);
    DescribeColumns(text_, stmt_, {}, defs);
    types_.clear();
    for (int c = 0; c < defs.Count(); ++c)
        types_.push_back(defs[c].DataType);
}

bool TSQLiteStatement::ReadRows(TRowBuffer& rows, qint64 limit)
{
    // A negative limit reads every row; a limit of 0 returns true without stepping.
    for (qint64 read = 0; limit < 0 || read < limit; ++read) {
        // false once the rows have ended; true after limit rows means more may follow.
        if (!Step())
            return false;
        rows.AppendRow();
        const TRowLock lock(stmt_);
        // Seen before the values are stored and before NameBlobs, so a text in this row already
        // counts when its blobs are named.
        SeeRow(stmt_, untyped_);
        for (int c = 0; c < int(types_.size()); ++c)
            StoreValue(text_, sqlite3_column_value(stmt_, c), c, types_[size_t(c)], rows);
        for (TUntypedColumn& column : untyped_)
            column.NameBlobs(stmt_, rows);
    }
    return true;
}

// True when there are no undeclared columns at all.
bool TSQLiteStatement::UntypedSettled() const
{
    return std::all_of(untyped_.begin(), untyped_.end(), [](const TUntypedColumn& c) { return c.Settled(); });
}

void TSQLiteStatement::EndFetch(TFieldDefs& defs) const
{
    // The rows stored so far keep their values. For example, integers stored with SetInteger
    // followed by one real make the column ftFloat here.
    for (const TUntypedColumn& column : untyped_)
        defs[column.Column()].DataType = column.Type();
}

qint64 TSQLiteStatement::Execute(const TParams& params)
{
    Bind(params);
    // Every row is stepped and thrown away, so the statement runs to the end.
    while (Step()) {
    }
    // sqlite3_changes64 counts the rows of the connection's latest INSERT, UPDATE or DELETE.
    return sqlite3_changes64(&db_);
}

QStringList TSQLiteStatement::FirstColumn(const TParams& params)
{
    Bind(params);
    QStringList values;
    while (Step()) {
        // For a null, sqlite3_column_text gives null and a size of 0, which decodes to an empty
        // text.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, 0));
        values << text_.Decode(text, sqlite3_column_bytes(stmt_, 0));
    }
    return values;
}

} // namespace vornal
