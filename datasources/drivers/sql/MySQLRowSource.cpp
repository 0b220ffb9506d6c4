/*
 * Runs MariaDB queries and statements as prepared statements. The :name references are found using
 * the session's backslash mode, rewritten as positional placeholders, and bound from the
 * parameters by name. A fetch executes the statement and stores the whole result on the client
 * with maximum lengths updated. It then maps each column to a kind and field type, binds one
 * buffer per column, and copies every fetched row into the row buffer, fetching again any column
 * that outgrew its buffer. Describe only prepares and reads the metadata. Fetch and Execute run
 * under the session's stop flag and cancel hook, while catalogue queries go through the plain text
 * protocol.
 */
#include "MySQLRowSource.h"

#include "DateTime.h"
#include "DecimalText.h"
#include "MySQLDialect.h"

#include <mysql.h>

#include <cmath>
#include <limits>

namespace vornal {

namespace {

// A column with this charset number is read as bytes: blobs become ftBlob, and strings become
// ftVarBytes unless they are ENUM or SET.
constexpr unsigned kBinaryCharset = 63;

// Returns true, meaning escapes are read, when there is no handle or the server status cannot be
// read. Otherwise it returns true unless the status has the NO_BACKSLASH_ESCAPES bit set.
bool ReadsBackslashEscapes(MYSQL* mysql)
{
    unsigned status = 0;
    if (!mysql || mariadb_get_infov(mysql, MARIADB_CONNECTION_SERVER_STATUS, &status))
        return true;
    return !(status & SERVER_STATUS_NO_BACKSLASH_ESCAPES);
}

[[noreturn]] void Fail(const char* message)
{
    throw Exception(QString::fromUtf8(message));
}

// How a result column is fetched and stored.
enum class TColumnKind { Integer, Unsigned, Boolean, Single, Float, Decimal, DateTime, Time, Text, Bytes, Bit };

// The kind picks the fetch buffer and the way the value is stored. The type and size go into the
// field definition: size is characters for text, bytes for var bytes, and the scale for decimals.
struct TColumnType {
    TColumnKind kind;
    TFieldType type;
    int size = 0;
};

// field.length counts bytes, so it is divided by the charset's maximum bytes per character, or by
// 1 when the charset is unknown, and clamped to int. For example, 40 bytes in a charset of up to 4
// bytes per character gives 10.
int CharacterLength(const MYSQL_FIELD& field)
{
    const MARIADB_CHARSET_INFO* charset = mariadb_get_charset_by_nr(field.charsetnr);
    const unsigned perCharacter = charset && charset->char_maxlen > 0 ? charset->char_maxlen : 1;
    return int(std::min<unsigned long>(field.length / perCharacter, std::numeric_limits<int>::max()));
}

TColumnType ColumnType(const MYSQL_FIELD& field)
{
    const bool isUnsigned = field.flags & UNSIGNED_FLAG;
    const bool binary = field.charsetnr == kBinaryCharset;
    switch (field.type) {
    case MYSQL_TYPE_TINY:
        // TINYINT(1) is how MariaDB declares BOOLEAN.
        if (field.length == 1)
            return {TColumnKind::Boolean, ftBoolean};
        // Any other TINYINT is ftSmallint whether signed or not, because unsigned 255 still fits.
        return {TColumnKind::Integer, ftSmallint};
    case MYSQL_TYPE_SHORT: return {TColumnKind::Integer, isUnsigned ? ftWord : ftSmallint};
    case MYSQL_TYPE_YEAR: return {TColumnKind::Integer, ftSmallint};
    case MYSQL_TYPE_INT24: return {TColumnKind::Integer, ftInteger};
    // Unsigned INT reaches 4294967295, which is beyond ftInteger, so it widens to ftLargeint.
    case MYSQL_TYPE_LONG: return {TColumnKind::Integer, isUnsigned ? ftLargeint : ftInteger};
    // Unsigned 64-bit integers beyond the signed range are kept as their digits.
    case MYSQL_TYPE_LONGLONG:
        if (isUnsigned)
            return {TColumnKind::Unsigned, ftFMTBcd};
        return {TColumnKind::Integer, ftLargeint};
    case MYSQL_TYPE_FLOAT: return {TColumnKind::Single, ftFloat};
    case MYSQL_TYPE_DOUBLE: return {TColumnKind::Float, ftFloat};
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL: return {TColumnKind::Decimal, ftFMTBcd, int(field.decimals)};
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE: return {TColumnKind::DateTime, ftDate};
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP: return {TColumnKind::DateTime, ftDateTime};
    case MYSQL_TYPE_TIME: return {TColumnKind::Time, ftTime};
    // BIT(64) is the unsigned number its bits make.
    case MYSQL_TYPE_BIT:
        if (field.length == 1)
            return {TColumnKind::Bit, ftBoolean};
        // Up to 63 bits fit a signed 64-bit integer. Only 64 bits needs ftFMTBcd, which StoreValue
        // fills as unsigned.
        return {TColumnKind::Bit, field.length >= 64 ? ftFMTBcd : ftLargeint};
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
        if (binary)
            return {TColumnKind::Bytes, ftBlob};
        return {TColumnKind::Text, ftMemo};
    case MYSQL_TYPE_JSON: return {TColumnKind::Text, ftMemo};
    case MYSQL_TYPE_GEOMETRY: return {TColumnKind::Bytes, ftBlob};
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
        // ENUM and SET columns stay text even when they carry the binary charset number.
        if (binary && !(field.flags & (ENUM_FLAG | SET_FLAG)))
            return {TColumnKind::Bytes, ftVarBytes, int(field.length)};
        return {TColumnKind::Text, ftString, CharacterLength(field)};
    // Any type not listed above is read as text.
    default: return {TColumnKind::Text, ftString, CharacterLength(field)};
    }
}

// Adds one field definition per result column, in order. When types is given, it receives each
// column's TColumnType at the same index, which FetchRows relies on to line up buffers with
// fields.
void DescribeColumns(MYSQL_RES* meta, TFieldDefs& defs, std::vector<TColumnType>* types = nullptr)
{
    const unsigned count = mysql_num_fields(meta);
    const MYSQL_FIELD* fields = mysql_fetch_fields(meta);
    for (unsigned i = 0; i < count; ++i) {
        const TColumnType type = ColumnType(fields[i]);
        // A column the server fills itself (a default, auto-increment) needs no value.
        const unsigned flags = fields[i].flags;
        // For example, a NOT NULL column with DEFAULT 0 is not required.
        const bool required = (flags & NOT_NULL_FLAG) && (flags & NO_DEFAULT_VALUE_FLAG) && !(flags & AUTO_INCREMENT_FLAG);
        defs.Add(QString::fromUtf8(fields[i].name, fields[i].name_length), type.type, type.size, required);
        if (types)
            types->push_back(type);
    }
}

// Frees the result or metadata on every way out of a scope, including a throw.
struct TResultDeleter {
    void operator()(MYSQL_RES* result) const { mysql_free_result(result); }
};
using TResult = std::unique_ptr<MYSQL_RES, TResultDeleter>;

MYSQL_TIME ToMySQLTime(TDateTime value, enum_mysql_timestamp_type kind)
{
    // Parts that the kind does not decode stay zero. A TIME has no date, and a DATE has no time.
    MYSQL_TIME t{};
    t.time_type = kind;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    if (kind != MYSQL_TIMESTAMP_TIME)
        DecodeDate(value, year, month, day);
    if (kind != MYSQL_TIMESTAMP_DATE)
        DecodeTime(value, hour, minute, second, msec);
    t.year = unsigned(year);
    t.month = unsigned(month);
    t.day = unsigned(day);
    t.hour = unsigned(hour);
    t.minute = unsigned(minute);
    t.second = unsigned(second);
    // Milliseconds become microseconds: 250 ms gives a second_part of 250000.
    t.second_part = static_cast<unsigned long>(msec) * 1000;
    return t;
}

// Which MariaDB temporal type a date parameter binds as: a time of day when it
// has no date part, else a date and time. A parameter typed ftDate, ftTime or
// ftTimeStamp binds as that (ftDateTime is what any date value gives a
// parameter, so it decides nothing).
enum_mysql_timestamp_type TemporalKind(const TParam& param, TDateTime value)
{
    switch (param.DataType()) {
    case ftTime: return MYSQL_TIMESTAMP_TIME;
    case ftDate: return MYSQL_TIMESTAMP_DATE;
    case ftTimeStamp: return MYSQL_TIMESTAMP_DATETIME;
    // Only a value with a zero integer part and a non-zero fraction binds as a time. 0.5 binds as
    // TIME, while 0 and 1.5 bind as DATETIME.
    default: return std::trunc(value) == 0 && value != 0 ? MYSQL_TIMESTAMP_TIME : MYSQL_TIMESTAMP_DATETIME;
    }
}

// One prepared statement with its parameters bound by position.
class TMySQLStatement {
public:
    // References are found with the live session's backslash mode, so quoted text is not taken for
    // a parameter. If the server counts more markers than references, for example because a ? is
    // written directly in the text, the constructor throws.
    TMySQLStatement(MYSQL& mysql, const QString& sql)
        : mysql_(mysql), refs_(FindMySQLParams(sql, ReadsBackslashEscapes(&mysql)))
    {
        stmt_ = mysql_stmt_init(&mysql_);
        // No statement handle exists yet, so the error comes from the connection.
        if (!stmt_)
            Fail(mysql_error(&mysql_));
        const QByteArray text = PositionalPlaceholders(sql, refs_).toUtf8();
        if (mysql_stmt_prepare(stmt_, text.constData(), static_cast<unsigned long>(text.size())))
            FailStatement();
        if (mysql_stmt_param_count(stmt_) != refs_.size())
            throw Exception(QStringLiteral("Only named parameters (:name) can be used in a MySQL statement."));
    }
    // Copying is deleted so that the handle is closed exactly once.
    ~TMySQLStatement() { mysql_stmt_close(stmt_); }
    TMySQLStatement(const TMySQLStatement&) = delete;
    TMySQLStatement& operator=(const TMySQLStatement&) = delete;

    MYSQL_STMT* Handle() const { return stmt_; }
    [[noreturn]] void FailStatement() const { Fail(mysql_stmt_error(stmt_)); }

    // Binds each reference to the value of the parameter of its name (null
    // when there is none) and executes.
    void Execute(const TParams& params)
    {
        const size_t count = refs_.size();
        std::vector<MYSQL_BIND> binds(count);
        // Each bind points into values[i]. The vector is sized once and never grows, so those
        // addresses stay valid through bind and execute.
        std::vector<TValue> values(count);
        for (size_t i = 0; i < count; ++i) {
            const TParam* param = params.FindParam(refs_[i].name);
            Set(binds[i], values[i], param);
        }
        // A statement with no markers skips binding.
        if (count > 0 && mysql_stmt_bind_param(stmt_, binds.data()))
            FailStatement();
        if (mysql_stmt_execute(stmt_))
            FailStatement();
    }

private:
    // Storage that each bind's buffer points into, one per reference.
    struct TValue {
        long long integer = 0;
        double number = 0;
        MYSQL_TIME time{};
        QByteArray bytes;
    };

    static void Set(MYSQL_BIND& bind, TValue& value, const TParam* param)
    {
        // A reference with no matching parameter binds as NULL.
        const Variant v = param ? param->Value() : Variant::null();
        switch (v.type()) {
        case VarType::Empty:
        case VarType::Null: bind.buffer_type = MYSQL_TYPE_NULL; break;
        case VarType::Boolean:
        case VarType::Integer:
            // Booleans are sent as the integers 1 and 0.
            value.integer = v.type() == VarType::Boolean ? (v.toBool() ? 1 : 0) : v.toInt64();
            bind.buffer_type = MYSQL_TYPE_LONGLONG;
            bind.buffer = &value.integer;
            break;
        case VarType::Double:
            value.number = v.toDouble();
            bind.buffer_type = MYSQL_TYPE_DOUBLE;
            bind.buffer = &value.number;
            break;
        case VarType::Date: {
            const TDateTime dt = v.toDateTime();
            // param is not null here, because a missing parameter gives a null value, which is
            // handled above.
            const enum_mysql_timestamp_type kind = TemporalKind(*param, dt);
            value.time = ToMySQLTime(dt, kind);
            bind.buffer_type = kind == MYSQL_TIMESTAMP_TIME ? MYSQL_TYPE_TIME
                : kind == MYSQL_TIMESTAMP_DATE             ? MYSQL_TYPE_DATE
                                                           : MYSQL_TYPE_DATETIME;
            bind.buffer = &value.time;
            break;
        }
        case VarType::String:
        case VarType::WideString: {
            // For a binary-typed parameter, the text is turned into bytes by BinaryParamBytes and
            // sent as a blob. Any other text is sent as UTF-8.
            const bool binary = IsBinaryFieldType(param->DataType());
            value.bytes = binary ? BinaryParamBytes(v.toString(), param->Name()) : v.toString().toUtf8();
            bind.buffer_type = binary ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
            bind.buffer = value.bytes.data();
            bind.buffer_length = static_cast<unsigned long>(value.bytes.size());
            break;
        }
        }
    }

    MYSQL& mysql_;
    std::vector<TSqlParamRef> refs_;
    MYSQL_STMT* stmt_ = nullptr;
};

// A result column's bound buffer.
struct TResultColumn {
    TColumnKind kind = TColumnKind::Text;
    TFieldType type = ftUnknown;
    long long integer = 0;
    float single = 0;
    double number = 0;
    MYSQL_TIME time{};
    std::vector<char> text;
    unsigned long length = 0;
    my_bool isNull = 0;
    my_bool error = 0;
};

// Must run after mysql_stmt_store_result with max-length updating enabled, because max_length
// sizes the text buffer.
void BindResult(MYSQL_BIND& bind, TResultColumn& column, const MYSQL_FIELD& field)
{
    bind.is_null = &column.isNull;
    bind.error = &column.error;
    bind.length = &column.length;
    switch (column.kind) {
    case TColumnKind::Integer:
    case TColumnKind::Unsigned:
    case TColumnKind::Boolean:
        bind.buffer_type = MYSQL_TYPE_LONGLONG;
        // The 64-bit pattern is kept as is. StoreValue casts it back, so 18446744073709551615 is
        // held as -1 and read again as the unsigned maximum.
        bind.is_unsigned = column.kind == TColumnKind::Unsigned;
        bind.buffer = &column.integer;
        break;
    case TColumnKind::Single:
        bind.buffer_type = MYSQL_TYPE_FLOAT;
        bind.buffer = &column.single;
        break;
    case TColumnKind::Float:
        bind.buffer_type = MYSQL_TYPE_DOUBLE;
        bind.buffer = &column.number;
        break;
    case TColumnKind::DateTime:
    case TColumnKind::Time:
        bind.buffer_type = column.kind == TColumnKind::Time ? MYSQL_TYPE_TIME : MYSQL_TYPE_DATETIME;
        bind.buffer = &column.time;
        break;
    case TColumnKind::Decimal:
    case TColumnKind::Text:
    case TColumnKind::Bytes:
    case TColumnKind::Bit:
        // max_length is the longest value of the stored result.
        column.text.resize(std::max<size_t>({field.max_length, 64}) + 1);
        // Decimal digits come as a string, while bytes and bits come raw as a blob.
        bind.buffer_type = column.kind == TColumnKind::Text || column.kind == TColumnKind::Decimal
            ? MYSQL_TYPE_STRING
            : MYSQL_TYPE_BLOB;
        bind.buffer = column.text.data();
        bind.buffer_length = static_cast<unsigned long>(column.text.size());
        break;
    }
}

Variant TemporalValue(const MYSQL_TIME& t, TColumnKind kind)
{
    // second_part is in microseconds, so it is divided by 1000 to give milliseconds.
    const qint64 ms = TimeMilliseconds(t.hour, t.minute, t.second, t.second_part / 1000);
    if (kind == TColumnKind::Time)
        return Variant::fromDateTime(MillisecondsTime(t.neg ? -ms : ms));
    TDateTime date;
    // A zero date ("0000-00-00") or one with a zero part is no date: null.
    if (!TryEncodeDate(int(t.year), int(t.month), int(t.day), date))
        return Variant::null();
    return Variant::fromDateTime(ComposeDateTime(date, MillisecondsTime(ms)));
}

// Called only for non-null columns, so a null leaves its cell in the appended row unset.
void StoreValue(TRowBuffer& rows, int c, const TResultColumn& column)
{
    switch (column.kind) {
    case TColumnKind::Integer: rows.SetInteger(c, column.integer); break;
    // Reinterprets the bound signed bits as the unsigned value.
    case TColumnKind::Unsigned: rows.SetUnsigned(c, static_cast<quint64>(column.integer)); break;
    // A TINYINT(1) holding another number than 0 or 1 keeps it.
    case TColumnKind::Boolean:
        if (column.integer == 0 || column.integer == 1)
            rows.SetValue(c, Variant(column.integer != 0));
        else
            rows.SetInteger(c, column.integer);
        break;
    case TColumnKind::Single: rows.SetFloat(c, WidenFloat(column.single)); break;
    case TColumnKind::Float: rows.SetFloat(c, column.number); break;
    case TColumnKind::Decimal: {
        // Every digit kept: the field holds the canonical decimal text.
        if (!rows.SetDecimal(c, column.text.data(), qsizetype(column.length)))
            rows.SetValue(c, Variant(QString::fromLatin1(column.text.data(), qsizetype(column.length))));
        break;
    }
    case TColumnKind::DateTime:
    case TColumnKind::Time: {
        const Variant value = TemporalValue(column.time, column.kind);
        // An unencodable date leaves the cell unset, like a null.
        if (!value.isNull())
            rows.SetValue(c, value);
        break;
    }
    case TColumnKind::Text: rows.SetUtf8(c, column.text.data(), qsizetype(column.length)); break;
    case TColumnKind::Bytes:
        // Each byte becomes one Latin-1 character, so every byte value survives.
        rows.SetValue(c, Variant(QString::fromLatin1(column.text.data(), qsizetype(column.length))));
        break;
    case TColumnKind::Bit: {
        quint64 bits = 0;
        for (unsigned long i = 0; i < column.length; ++i)
            bits = (bits << 8) | quint8(column.text[i]);
        if (column.type == ftBoolean)
            rows.SetValue(c, Variant(bits != 0));
        else if (column.type == ftFMTBcd)
            rows.SetUnsigned(c, bits);
        else
            rows.SetInteger(c, qint64(bits));
        break;
    }
    }
}

} // namespace

MYSQL& TMySQLSession::Require() const
{
    if (!handle)
        throw Exception(QStringLiteral("Not connected."));
    return *handle;
}

bool TMySQLSession::BackslashEscapes() const
{
    return ReadsBackslashEscapes(handle);
}

// Returns true when there is no handle. Otherwise it checks that the client character set starts
// with "utf8", which matches utf8mb3 and utf8mb4. An empty answer gives false.
bool TMySQLSession::ReadsUtf8() const
{
    return !handle
        || MySQLTextRows(*this, QStringLiteral("SELECT @@character_set_client"))
               .value(0)
               .value(0)
               .startsWith(QLatin1StringView("utf8"));
}

SqlLexicalRules TMySQLRowSource::LexicalRules() const
{
    return MySQLLexicalRules(session_->BackslashEscapes());
}

QString QuoteMySQLName(const QString& name)
{
    QString quoted = name;
    // Inner backticks are doubled: a`b becomes `a``b`.
    return u'`' + quoted.replace(u'`', QStringLiteral("``")) + u'`';
}

QList<QStringList> MySQLTextRows(const TMySQLSession& session, const QString& sql)
{
    MYSQL& mysql = session.Require();
    const QByteArray text = sql.toUtf8();
    if (mysql_real_query(&mysql, text.constData(), static_cast<unsigned long>(text.size())))
        Fail(mysql_error(&mysql));
    TResult result(mysql_store_result(&mysql));
    QList<QStringList> rows;
    // A missing result means either a statement without a result set or an error, and mysql_errno
    // tells the two apart.
    if (!result) {
        if (mysql_errno(&mysql))
            Fail(mysql_error(&mysql));
        return rows;
    }
    const unsigned count = mysql_num_fields(result.get());
    while (MYSQL_ROW row = mysql_fetch_row(result.get())) {
        const unsigned long* lengths = mysql_fetch_lengths(result.get());
        QStringList values;
        for (unsigned i = 0; i < count; ++i)
            values << (row[i] ? QString::fromUtf8(row[i], qsizetype(lengths[i])) : QString());
        rows << values;
    }
    return rows;
}

// Prepares the statement without executing it, so the parameters are not needed. It returns false
// when the statement yields no result set.
bool TMySQLRowSource::Describe(const QString& sql, const TParams&, TFieldDefs& defs)
{
    TMySQLStatement statement(session_->Require(), sql);
    TResult meta(mysql_stmt_result_metadata(statement.Handle()));
    if (!meta)
        return false;
    DescribeColumns(meta.get(), defs);
    return true;
}

void TMySQLRowSource::FetchRows(const QString& sql, const TParams& params, TFieldDefs& defs, TRowBuffer& rows)
{
    TMySQLStatement statement(session_->Require(), sql);
    MYSQL_STMT* stmt = statement.Handle();
    const my_bool updateMaxLength = 1;
    // Must be set before the result is stored, or max_length stays unset and buffers fall back to
    // 65 bytes.
    mysql_stmt_attr_set(stmt, STMT_ATTR_UPDATE_MAX_LENGTH, &updateMaxLength);
    statement.Execute(params);
    TResult meta(mysql_stmt_result_metadata(stmt));
    if (!meta) {
        if (mysql_stmt_errno(stmt))
            statement.FailStatement();
        return; // a statement without a result set
    }
    // The whole result is held on the client. This fills max_length and lets a single column be
    // fetched again.
    if (mysql_stmt_store_result(stmt))
        statement.FailStatement();

    std::vector<TColumnType> types;
    DescribeColumns(meta.get(), defs, &types);
    const MYSQL_FIELD* fields = mysql_fetch_fields(meta.get());
    std::vector<TResultColumn> columns;
    // With this reserve, emplace_back never reallocates, so the addresses that BindResult takes
    // stay valid.
    columns.reserve(types.size());
    for (const TColumnType& type : types) {
        TResultColumn& column = columns.emplace_back();
        column.kind = type.kind;
        column.type = type.type;
    }
    std::vector<MYSQL_BIND> binds(columns.size());
    for (size_t c = 0; c < columns.size(); ++c)
        BindResult(binds[c], columns[c], fields[c]);
    // A result without columns is not bound.
    if (!columns.empty() && mysql_stmt_bind_result(stmt, binds.data()))
        statement.FailStatement();

    for (;;) {
        const int rc = mysql_stmt_fetch(stmt);
        if (rc == MYSQL_NO_DATA)
            break;
        // A return of 1 is an error. MYSQL_DATA_TRUNCATED still delivers a row.
        if (rc == 1)
            statement.FailStatement();
        rows.AppendRow();
        bool rebind = false;
        for (size_t c = 0; c < columns.size(); ++c) {
            TResultColumn& column = columns[c];
            if (column.isNull)
                continue;
            // Only buffered kinds are fetched again, and only when the full length reported is at
            // least the buffer size. For example, a 100-byte value in a 65-byte buffer is read
            // again into 101 bytes from offset 0.
            if (rc == MYSQL_DATA_TRUNCATED && column.error && !column.text.empty()
                && column.length >= column.text.size()) {
                // Longer than the stored result's maximum said: read it again whole.
                column.text.resize(column.length + 1);
                binds[c].buffer = column.text.data();
                binds[c].buffer_length = static_cast<unsigned long>(column.text.size());
                if (mysql_stmt_fetch_column(stmt, &binds[c], unsigned(c), 0))
                    statement.FailStatement();
                rebind = true;
            }
            StoreValue(rows, int(c), column);
        }
        // A moved buffer must be bound again before the next row is fetched.
        if (rebind && mysql_stmt_bind_result(stmt, binds.data()))
            statement.FailStatement();
    }
}

void TMySQLRowSource::Fetch(const QString& sql, const TParams& params, TFieldDefs& defs, TRowBuffer& rows)
{
    // Runs the fetch under the session's stop flag, whose raising triggers the cancel hook.
    RunStoppable(session_->stop, session_->cancel, [&] { FetchRows(sql, params, defs, rows); });
}

qint64 TMySQLRowSource::Execute(const QString& sql, const TParams& params)
{
    qint64 count = -1;
    RunStoppable(session_->stop, session_->cancel, [&] {
        TMySQLStatement statement(session_->Require(), sql);
        statement.Execute(params);
        const my_ulonglong affected = mysql_stmt_affected_rows(statement.Handle());
        // The client's (my_ulonglong)-1 is reported as -1.
        count = affected == my_ulonglong(-1) ? -1 : qint64(affected);
    });
    return count;
}

QStringList TMySQLRowSource::PrimaryKey(const QString& tableName)
{
    // Columns: Table, Non_unique, Key_name, Seq_in_index, Column_name, ...
    QStringList keys;
    for (const QStringList& row :
         MySQLTextRows(*session_, QStringLiteral("SHOW KEYS FROM ") + QuoteMySQLName(tableName)
                                      + QStringLiteral(" WHERE Key_name = 'PRIMARY'")))
        keys << row.value(4);
    return keys;
}

} // namespace vornal
