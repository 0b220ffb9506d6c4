/*
 * Runs SQL on a Firebird attachment through the ISC client API. Each call opens a TTransaction:
 * the session's explicit one if it has one, else its own. It then prepares a TIBStatement, which
 * turns :name references into positions, binds parameter values, executes and reads result columns
 * from buffers the client fills. Rows become data-set values: scaled integers as decimal text,
 * dates as TDateTime, and blobs read whole. Fetch and Execute run inside RunStoppable, and
 * HookIBCancel builds the hook that cancels the attachment's running operation from another
 * thread.
 */
#include "IBRowSource.h"

#include "DateTime.h"
#include "DecimalText.h"

#include <ibase.h>

#include <cmath>
#include <thread>
#include <type_traits>

namespace vornal {

// HookIBCancel copies the attachment handle into an unsigned int, which holds only while the
// handle type is exactly that.
static_assert(std::is_same_v<FB_API_HANDLE, unsigned int>);

namespace {

// Every prepare, describe, execute and fetch uses dialect 3 (SQL_DIALECT_V6).
constexpr unsigned short kDialect = SQL_DIALECT_V6;
constexpr short kCharsetOctets = 1;
constexpr short kCharsetUtf8 = 4;
// The day number of 1899-12-30 (day 0 of a TDateTime) in the client's count
// from 1858-11-17.
constexpr int kDateEpoch = 15018;
constexpr double kTimeUnitsPerDay = 86400.0 * ISC_TIME_SECONDS_PRECISION;
// The longest text, in bytes, that Bind sends as a VARCHAR parameter; longer values raise an
// error.
constexpr int kMaxVarying = 32765;
constexpr unsigned short kBlobSegment = 32768;

// fb_interpret advances vector through the status array, one message per call, until it returns 0.
// Each message becomes one line of the text.
QString ErrorText(const ISC_STATUS* status)
{
    QStringList lines;
    char buffer[1024];
    const ISC_STATUS* vector = status;
    while (fb_interpret(buffer, sizeof buffer, &vector) > 0)
        lines << QString::fromUtf8(buffer);
    return lines.isEmpty() ? QStringLiteral("Firebird error") : lines.join(u'\n');
}

bool Failed(const ISC_STATUS* status)
{
    // Follows the status-vector layout: status[0] is 1 (isc_arg_gds) and a nonzero status[1] holds
    // the error code.
    return status[0] == 1 && status[1] != 0;
}

void Check(const ISC_STATUS* status)
{
    CheckIBStatus(status);
}

int SqlType(const XSQLVAR& var)
{
    // Clears the low bit, which marks a column as nullable, leaving the plain type.
    return var.sqltype & ~1;
}

// An XSQLDA with room for n columns.
class TSqlda {
public:
    explicit TSqlda(int n) { Resize(n); }
    // An XSQLDA needs room for at least one variable, so n = 0 still gets one. sqln is the
    // capacity; the client reports the actual count in sqld.
    void Resize(int n)
    {
        memory_.assign(XSQLDA_LENGTH(std::max(n, 1)), 0);
        da()->version = SQLDA_VERSION1;
        da()->sqln = short(std::max(n, 1));
    }
    XSQLDA* da() { return reinterpret_cast<XSQLDA*>(memory_.data()); }
    const XSQLDA* da() const { return reinterpret_cast<const XSQLDA*>(memory_.data()); }

private:
    std::vector<char> memory_;
};

// A transaction to run one statement in: the session's explicit one when it
// has one, else a read-committed one of its own, rolled back unless committed.
class TTransaction {
public:
    // Require throws when there is no attachment. With an explicit session transaction, it is only
    // borrowed: own_ stays false, so neither Commit nor the destructor touches it.
    TTransaction(TIBSession& session, bool readOnly) : session_(session)
    {
        session.Require();
        if (session.transaction) {
            handle_ = session.transaction;
            return;
        }
        // Reads never wait on locks (nowait), writes wait. Both are read committed with record
        // versions.
        static const char readTpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                       isc_tpb_nowait};
        static const char writeTpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                        isc_tpb_rec_version, isc_tpb_wait};
        ISC_STATUS_ARRAY status;
        isc_start_transaction(status, &handle_, 1, &session.db,
                              static_cast<unsigned short>(readOnly ? sizeof readTpb : sizeof writeTpb),
                              readOnly ? readTpb : writeTpb);
        Check(status);
        own_ = true;
    }
    ~TTransaction()
    {
        // An own transaction that was never committed is rolled back here, also when an exception
        // unwinds. A successful commit clears the handle, so it is not rolled back again.
        if (own_ && handle_) {
            ISC_STATUS_ARRAY status;
            isc_rollback_transaction(status, &handle_);
        }
    }
    TTransaction(const TTransaction&) = delete;
    TTransaction& operator=(const TTransaction&) = delete;

    isc_tr_handle& Handle() { return handle_; }
    isc_db_handle& Database() { return session_.db; }
    void Commit()
    {
        if (!own_)
            return;
        ISC_STATUS_ARRAY status;
        isc_commit_transaction(status, &handle_);
        Check(status);
    }

private:
    TIBSession& session_;
    isc_tr_handle handle_ = 0;
    bool own_ = false;
};

// The value of one result column, in the buffer the client fills.
struct TOutColumn {
    std::vector<char> data;
    short indicator = 0;
};

struct TInValue {
    ISC_INT64 integer = 0;
    double number = 0;
    ISC_TIMESTAMP timestamp{};
    FB_BOOLEAN boolean = 0;
    ISC_QUAD blob{};
    QByteArray bytes;
    short indicator = 0;
};

// Subtracting kDateEpoch turns the client's day count into a TDateTime day. For example, 15019
// gives 1.0, the day after day 0.
TDateTime FromIscDate(ISC_DATE date)
{
    return TDateTime(date - kDateEpoch);
}

// Whole milliseconds: the fourth decimal of a second is dropped.
TDateTime FromIscTime(ISC_TIME time)
{
    // For example, 12345 units (1.2345 s) give 1234 ms.
    return MillisecondsTime(qint64(time) * 1000 / ISC_TIME_SECONDS_PRECISION);
}

ISC_TIMESTAMP ToIscTimestamp(TDateTime value)
{
    const double day = std::floor(value);
    double fraction = value - day;
    ISC_TIMESTAMP ts;
    ts.timestamp_date = ISC_DATE(day) + kDateEpoch;
    ts.timestamp_time = ISC_TIME(std::llround(fraction * kTimeUnitsPerDay));
    if (ts.timestamp_time >= ISC_TIME(kTimeUnitsPerDay)) {
        ++ts.timestamp_date;
        ts.timestamp_time = 0;
    }
    return ts;
}

// A scaled integer (NUMERIC, DECIMAL) as exact decimal text.
QString ScaledText(ISC_INT64 value, int scale)
{
    // The magnitude is taken in unsigned arithmetic, so the smallest ISC_INT64 has no signed
    // overflow.
    const bool negative = value < 0;
    QString digits = QString::number(negative ? 0 - quint64(value) : quint64(value));
    const int places = -scale;
    // Zeros are padded so at least one digit stays before the point. For example, value 5, scale
    // −3 gives "0005", then "0.005"; value −1234, scale −2 gives "-12.34". The result is then put
    // into canonical form when TryCanonicalDecimal accepts it.
    if (digits.size() <= places)
        digits.prepend(QString(places - digits.size() + 1, u'0'));
    const QString text = (negative ? QStringLiteral("-") : QString()) + digits.left(digits.size() - places) + u'.'
        + digits.right(places);
    QString canonical;
    return TryCanonicalDecimal(text, u'.', canonical) ? canonical : text;
}

// The bytes of a blob, read whole.
QByteArray ReadBlob(TTransaction& transaction, ISC_QUAD id)
{
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = 0;
    isc_open_blob2(status, &transaction.Database(), &transaction.Handle(), &blob, &id, 0, nullptr);
    Check(status);
    QByteArray bytes;
    char buffer[kBlobSegment];
    for (;;) {
        unsigned short length = 0;
        // isc_segment means the buffer held only part of a segment, and the rest comes on the next
        // call; both it and 0 carry bytes. isc_segstr_eof ends the blob, and any other code closes
        // the blob and throws.
        const ISC_STATUS rc = isc_get_segment(status, &blob, &length, sizeof buffer, buffer);
        if (rc != 0 && rc != isc_segment) {
            if (rc == isc_segstr_eof)
                break;
            const QString message = ErrorText(status);
            isc_close_blob(status, &blob);
            throw Exception(message);
        }
        bytes.append(buffer, length);
    }
    isc_close_blob(status, &blob);
    return bytes;
}

ISC_QUAD WriteBlob(TTransaction& transaction, const QByteArray& bytes)
{
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = 0;
    ISC_QUAD id{};
    isc_create_blob2(status, &transaction.Database(), &transaction.Handle(), &blob, &id, 0, nullptr);
    Check(status);
    // Writes in pieces of kBlobSegment − 1 bytes. For example, 70000 bytes go as 32767, 32767 and
    // 4466. On a failed piece the blob is cancelled, not closed.
    for (qsizetype at = 0; at < bytes.size(); at += kBlobSegment - 1) {
        const auto length = static_cast<unsigned short>(std::min<qsizetype>(kBlobSegment - 1, bytes.size() - at));
        isc_put_segment(status, &blob, length, bytes.constData() + at);
        if (Failed(status)) {
            const QString message = ErrorText(status);
            isc_cancel_blob(status, &blob);
            throw Exception(message);
        }
    }
    isc_close_blob(status, &blob);
    Check(status);
    return id;
}

// One prepared statement with its :name references bound by position.
class TIBStatement {
public:
    // The :name references are collected before preparing and replaced by positional markers. in_
    // gets one slot per reference, and out_ starts with room for 8 columns.
    TIBStatement(TTransaction& transaction, const QString& sql)
        : transaction_(transaction), refs_(FindSqlParams(sql, IBLexicalRules())), out_(8), in_(int(refs_.size()))
    {
        const QByteArray text = PositionalPlaceholders(sql, refs_).toUtf8();
        // A length of 0 means "up to the NUL", for texts too long for the count;
        // such a text must not end early at a NUL of its own.
        const auto length = text.size() <= 0xFFFF ? static_cast<unsigned short>(text.size()) : 0;
        if (length == 0 && text.contains('\0'))
            throw Exception(QStringLiteral("A statement longer than 65535 bytes cannot hold the character NUL."));
        ISC_STATUS_ARRAY status;
        isc_dsql_allocate_statement(status, &transaction.Database(), &stmt_);
        Check(status);
        isc_dsql_prepare(status, &transaction.Handle(), &stmt_, length, text.constData(), kDialect, out_.da());
        Check(status);
        // When the statement has more columns than out_ holds, out_ is enlarged and described
        // again, so every column has a slot.
        if (out_.da()->sqld > out_.da()->sqln) {
            out_.Resize(out_.da()->sqld);
            isc_dsql_describe(status, &stmt_, kDialect, out_.da());
            Check(status);
        }
        isc_dsql_describe_bind(status, &stmt_, kDialect, in_.da());
        Check(status);
        // Every marker the server sees must come from a :name reference. A ? written directly in
        // the text makes the counts differ and raises this error.
        if (size_t(in_.da()->sqld) != refs_.size())
            throw Exception(QStringLiteral("Only named parameters (:name) can be used in a Firebird statement."));
        type_ = Info(isc_info_sql_stmt_type);
    }
    ~TIBStatement()
    {
        ISC_STATUS_ARRAY status;
        if (stmt_)
            isc_dsql_free_statement(status, &stmt_, DSQL_drop);
    }
    TIBStatement(const TIBStatement&) = delete;
    TIBStatement& operator=(const TIBStatement&) = delete;

    bool ReturnsRows() const
    {
        // A procedure with output columns returns its single row through execute2; a select
        // returns a cursor to fetch from.
        return type_ == isc_info_sql_stmt_select || type_ == isc_info_sql_stmt_select_for_upd
            || (type_ == isc_info_sql_stmt_exec_procedure && out_.da()->sqld > 0);
    }
    XSQLDA* Out() { return out_.da(); }

    void Describe(TFieldDefs& defs)
    {
        XSQLDA* out = out_.da();
        for (int i = 0; i < out->sqld; ++i) {
            const XSQLVAR& var = out->sqlvar[i];
            int size = 0;
            const TFieldType type = FieldType(var, size);
            defs.Add(QString::fromUtf8(var.aliasname, var.aliasname_length), type, size, !(var.sqltype & 1));
        }
    }

    void Execute(const TParams& params)
    {
        Bind(params);
        ISC_STATUS_ARRAY status;
        // With no references, no input descriptor is passed.
        XSQLDA* in = refs_.empty() ? nullptr : in_.da();
        // Procedures with outputs fill the bound buffers during execution, so BindOutput must come
        // first. procedureRow_ then makes Next report that one row.
        if (type_ == isc_info_sql_stmt_exec_procedure && out_.da()->sqld > 0) {
            BindOutput();
            isc_dsql_execute2(status, &transaction_.Handle(), &stmt_, kDialect, in, out_.da());
            Check(status);
            procedureRow_ = true;
        } else {
            isc_dsql_execute(status, &transaction_.Handle(), &stmt_, kDialect, in);
            Check(status);
        }
    }

    // Points every result column at a buffer of its own.
    void BindOutput()
    {
        XSQLDA* out = out_.da();
        columns_.resize(size_t(out->sqld));
        for (int i = 0; i < out->sqld; ++i) {
            XSQLVAR& var = out->sqlvar[i];
            TOutColumn& column = columns_[size_t(i)];
            column.data.assign(size_t(var.sqllen) + (SqlType(var) == SQL_VARYING ? 2 : 0), 0);
            var.sqldata = column.data.data();
            var.sqlind = &column.indicator;
        }
    }

    // The next row into the bound buffers; false past the last one.
    bool Next()
    {
        // A procedure yields its one row once; a procedure without rows, or a second call, gives
        // false.
        if (procedureRow_) {
            procedureRow_ = false;
            return true;
        }
        if (type_ == isc_info_sql_stmt_exec_procedure)
            return false;
        ISC_STATUS_ARRAY status;
        const ISC_STATUS rc = isc_dsql_fetch(status, &stmt_, kDialect, out_.da());
        // 100 is the fetch result for no more rows.
        if (rc == 100)
            return false;
        Check(status);
        return true;
    }

    // Only nullable columns carry a meaningful indicator; a negative indicator means null.
    bool IsNull(int c) const { return (out_.da()->sqlvar[c].sqltype & 1) && columns_[size_t(c)].indicator < 0; }

    // Plain integers, floats and non-binary VARCHARs go straight into the row buffer. Scaled
    // integers, binary VARCHARs and every other type break out to Value, and a null value leaves
    // the cell untouched.
    void Store(TRowBuffer& rows, int c)
    {
        if (IsNull(c))
            return;
        const XSQLVAR& var = out_.da()->sqlvar[c];
        const char* data = columns_[size_t(c)].data.data();
        switch (SqlType(var)) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
            if (var.sqlscale < 0)
                break;
            rows.SetInteger(c, Integer(var, data));
            return;
        case SQL_FLOAT: rows.SetFloat(c, WidenFloat(*reinterpret_cast<const float*>(data))); return;
        case SQL_DOUBLE:
        case SQL_D_FLOAT: rows.SetFloat(c, *reinterpret_cast<const double*>(data)); return;
        case SQL_VARYING:
            if ((var.sqlsubtype & 0xFF) != kCharsetOctets) {
                rows.SetUtf8(c, data + 2, *reinterpret_cast<const short*>(data));
                return;
            }
            break;
        default: break;
        }
        const Variant value = Value(c);
        if (!value.isNull())
            rows.SetValue(c, value);
    }

    // The column's value as the data set holds it.
    Variant Value(int c)
    {
        if (IsNull(c))
            return Variant::null();
        const XSQLVAR& var = out_.da()->sqlvar[c];
        const char* data = columns_[size_t(c)].data.data();
        // Octet (binary) texts and non-text blobs map each byte to one character through Latin-1;
        // other texts are read as UTF-8.
        const bool octets = (var.sqlsubtype & 0xFF) == kCharsetOctets;
        switch (SqlType(var)) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
            if (var.sqlscale < 0)
                return Variant(ScaledText(Integer(var, data), var.sqlscale));
            return Variant(qint64(Integer(var, data)));
        case SQL_FLOAT: return Variant(WidenFloat(*reinterpret_cast<const float*>(data)));
        case SQL_DOUBLE:
        case SQL_D_FLOAT: return Variant(*reinterpret_cast<const double*>(data));
        case SQL_BOOLEAN: return Variant(*reinterpret_cast<const FB_BOOLEAN*>(data) != 0);
        case SQL_TYPE_DATE: return Variant::fromDateTime(FromIscDate(*reinterpret_cast<const ISC_DATE*>(data)));
        case SQL_TYPE_TIME: return Variant::fromDateTime(FromIscTime(*reinterpret_cast<const ISC_TIME*>(data)));
        case SQL_TIMESTAMP: {
            const auto* ts = reinterpret_cast<const ISC_TIMESTAMP*>(data);
            return Variant::fromDateTime(ComposeDateTime(FromIscDate(ts->timestamp_date), FromIscTime(ts->timestamp_time)));
        }
        case SQL_TEXT:
            if (octets)
                return Variant(QString::fromLatin1(data, var.sqllen));
            return Variant(PaddedText(var, data));
        case SQL_VARYING: {
            const short length = *reinterpret_cast<const short*>(data);
            if (octets)
                return Variant(QString::fromLatin1(data + 2, length));
            return Variant(QString::fromUtf8(data + 2, length));
        }
        case SQL_BLOB: {
            const QByteArray bytes = ReadBlob(transaction_, *reinterpret_cast<const ISC_QUAD*>(data));
            if (var.sqlsubtype == isc_blob_text)
                return Variant(QString::fromUtf8(bytes));
            return Variant(QString::fromLatin1(bytes));
        }
        default: return Variant::null();
        }
    }

    // The rows the statement inserted, changed or deleted.
    qint64 RowsAffected()
    {
        // The reply starts with the item and a 2-byte length. Clusters of item, 2-byte length and
        // value follow, so reading starts at offset 3. Insert, update and delete counts are
        // summed, and select counts are ignored.
        const char items[] = {isc_info_sql_records};
        char buffer[128] = {};
        ISC_STATUS_ARRAY status;
        isc_dsql_sql_info(status, &stmt_, sizeof items, items, sizeof buffer, buffer);
        Check(status);
        if (buffer[0] != isc_info_sql_records)
            return -1;
        qint64 count = 0;
        const char* p = buffer + 3;
        // Reading stops at isc_info_end or before it would pass the end of the buffer.
        while (p < buffer + sizeof buffer - 7 && *p != isc_info_end) {
            const char item = *p++;
            const short length = short(isc_vax_integer(p, 2));
            p += 2;
            const ISC_LONG value = isc_vax_integer(p, length);
            p += length;
            if (item == isc_info_req_insert_count || item == isc_info_req_update_count
                || item == isc_info_req_delete_count)
                count += value;
        }
        return count;
    }

private:
    static ISC_INT64 Integer(const XSQLVAR& var, const char* data)
    {
        switch (SqlType(var)) {
        case SQL_SHORT: return *reinterpret_cast<const short*>(data);
        case SQL_LONG: return *reinterpret_cast<const ISC_LONG*>(data);
        default: return *reinterpret_cast<const ISC_INT64*>(data);
        }
    }

    // A CHAR value: the blanks that pad it past its declared length go.
    static QString PaddedText(const XSQLVAR& var, const char* data)
    {
        QString text = QString::fromUtf8(data, var.sqllen);
        // In a UTF-8 CHAR, sqllen counts bytes, four per declared character. So a CHAR(10) reads
        // 40 bytes, and blanks are trimmed only past the tenth character.
        const int declared = (var.sqlsubtype & 0xFF) == kCharsetUtf8 ? var.sqllen / 4 : var.sqllen;
        qsizetype end = text.size();
        while (end > declared && text[end - 1] == u' ')
            --end;
        text.truncate(end);
        return text;
    }

    static TFieldType FieldType(const XSQLVAR& var, int& size)
    {
        const bool octets = (var.sqlsubtype & 0xFF) == kCharsetOctets;
        switch (SqlType(var)) {
        case SQL_SHORT:
            if (var.sqlscale < 0)
                break;
            return ftSmallint;
        case SQL_LONG:
            if (var.sqlscale < 0)
                break;
            return ftInteger;
        case SQL_INT64:
            if (var.sqlscale < 0)
                break;
            return ftLargeint;
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT: return ftFloat;
        case SQL_BOOLEAN: return ftBoolean;
        case SQL_TYPE_DATE: return ftDate;
        case SQL_TYPE_TIME: return ftTime;
        case SQL_TIMESTAMP: return ftDateTime;
        case SQL_TEXT:
        case SQL_VARYING:
            if (octets) {
                size = var.sqllen;
                return SqlType(var) == SQL_TEXT ? ftBytes : ftVarBytes;
            }
            // UTF-8 columns report four bytes per character, so the size is given in characters.
            size = (var.sqlsubtype & 0xFF) == kCharsetUtf8 ? var.sqllen / 4 : var.sqllen;
            return ftString;
        case SQL_BLOB: return var.sqlsubtype == isc_blob_text ? ftMemo : ftBlob;
        // Any type not listed is described as a string of 20.
        default: size = 20; return ftString;
        }
        // Only scaled integers reach here: they become BCD fields with as many decimals as the
        // negative scale.
        size = -var.sqlscale;
        return ftFMTBcd;
    }

    // Sets each input to the value of the parameter of its reference's name
    // (null when there is none), in a type the server converts from.
    void Bind(const TParams& params)
    {
        XSQLDA* in = in_.da();
        // values_ is sized before any pointer is taken and does not grow afterwards, so every
        // sqldata and sqlind points into storage that stays valid through execution.
        values_.assign(refs_.size(), TInValue());
        for (size_t i = 0; i < refs_.size(); ++i) {
            XSQLVAR& var = in->sqlvar[i];
            TInValue& value = values_[i];
            const TParam* param = params.FindParam(refs_[i].name);
            const Variant v = param ? param->Value() : Variant::null();
            const int described = SqlType(var);
            var.sqlind = &value.indicator;
            // The input type is replaced by the Variant's own type, marked nullable, with scale 0.
            // The server converts it to the declared column type.
            var.sqlscale = 0;
            switch (v.type()) {
            case VarType::Empty:
            case VarType::Null:
                value.indicator = -1;
                // A null keeps the described type with the nullable bit set, and gets a zeroed
                // buffer of sqllen + 2 bytes that is never read as data.
                value.bytes = QByteArray(var.sqllen + 2, '\0');
                var.sqltype = short(described | 1);
                var.sqldata = value.bytes.data();
                break;
            case VarType::Boolean:
                if (described == SQL_BOOLEAN) {
                    value.boolean = v.toBool() ? FB_TRUE : FB_FALSE;
                    SetInput(var, SQL_BOOLEAN, &value.boolean, sizeof value.boolean);
                    break;
                }
                // A boolean sent to a non-boolean input goes as the integer 1 or 0.
                value.integer = v.toBool() ? 1 : 0;
                SetInput(var, SQL_INT64, &value.integer, sizeof value.integer);
                break;
            case VarType::Integer:
                value.integer = v.toInt64();
                SetInput(var, SQL_INT64, &value.integer, sizeof value.integer);
                break;
            case VarType::Double:
                value.number = v.toDouble();
                SetInput(var, SQL_DOUBLE, &value.number, sizeof value.number);
                break;
            case VarType::Date:
                // The full timestamp is computed, and only its date or time half is sent when the
                // input is a DATE or a TIME.
                value.timestamp = ToIscTimestamp(v.toDateTime());
                if (described == SQL_TYPE_DATE)
                    SetInput(var, SQL_TYPE_DATE, &value.timestamp.timestamp_date, sizeof(ISC_DATE));
                else if (described == SQL_TYPE_TIME)
                    SetInput(var, SQL_TYPE_TIME, &value.timestamp.timestamp_time, sizeof(ISC_TIME));
                else
                    SetInput(var, SQL_TIMESTAMP, &value.timestamp, sizeof value.timestamp);
                break;
            case VarType::String:
            case VarType::WideString: {
                // Binary columns hold a text's characters as bytes, as they are read.
                const bool octets = (described == SQL_TEXT || described == SQL_VARYING)
                    && (var.sqlsubtype & 0xFF) == kCharsetOctets;
                const bool binary = octets || (described == SQL_BLOB && var.sqlsubtype != isc_blob_text);
                const QByteArray bytes =
                    binary ? BinaryParamBytes(v.toString(), refs_[i].name) : v.toString().toUtf8();
                // A blob input is written as a new blob in the statement's transaction before
                // execution, and only its id is sent.
                if (described == SQL_BLOB) {
                    value.blob = WriteBlob(transaction_, bytes);
                    SetInput(var, SQL_BLOB, &value.blob, sizeof value.blob);
                    break;
                }
                if (bytes.size() > kMaxVarying)
                    throw Exception(QStringLiteral("The value of parameter %1 is too long.").arg(refs_[i].name));
                const auto length = static_cast<short>(bytes.size());
                // VARCHAR data is a 2-byte length followed by the bytes, while sqllen counts only
                // the bytes.
                value.bytes = QByteArray(reinterpret_cast<const char*>(&length), 2) + bytes;
                const short charset = octets ? kCharsetOctets : kCharsetUtf8;
                SetInput(var, SQL_VARYING, value.bytes.data(), bytes.size());
                var.sqlsubtype = charset;
                break;
            }
            }
        }
    }

    static void SetInput(XSQLVAR& var, int type, void* data, qsizetype length)
    {
        var.sqltype = short(type | 1);
        var.sqldata = static_cast<char*>(data);
        var.sqllen = short(length);
    }

    // Asks for one item; the reply is the item, a 2-byte length, then the value. It gives 0 when
    // the reply starts with anything else.
    int Info(char item)
    {
        const char items[] = {item};
        char buffer[16] = {};
        ISC_STATUS_ARRAY status;
        isc_dsql_sql_info(status, &stmt_, sizeof items, items, sizeof buffer, buffer);
        Check(status);
        if (buffer[0] != item)
            return 0;
        const short length = short(isc_vax_integer(buffer + 1, 2));
        return int(isc_vax_integer(buffer + 3, length));
    }

    TTransaction& transaction_;
    std::vector<TSqlParamRef> refs_;
    TSqlda out_;
    TSqlda in_;
    isc_stmt_handle stmt_ = 0;
    int type_ = 0;
    bool procedureRow_ = false;
    std::vector<TOutColumn> columns_;
    std::vector<TInValue> values_;
};

// Names the values p0, p1 and so on in order, to match :p0, :p1 references in the SQL.
TParams TextParams(const QStringList& values)
{
    TParams params;
    for (int i = 0; i < values.size(); ++i)
        params.Add(QStringLiteral("p%1").arg(i)).SetValue(Variant(values[i]));
    return params;
}

} // namespace

void CheckIBStatus(const intptr_t* status)
{
    if (Failed(status))
        throw Exception(ErrorText(status));
}

void TIBSession::Require() const
{
    if (!db)
        throw Exception(QStringLiteral("Not connected."));
}

// Doubles each inner double quote: a"b becomes "a""b".
QString QuoteIBName(const QString& name)
{
    QString quoted = name;
    return u'"' + quoted.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

SqlLexicalRules IBLexicalRules()
{
    SqlLexicalRules rules;
    rules.alternativeQuotes = true;
    return rules;
}

// Each value becomes a text parameter and each column a trimmed string, so CHAR padding is gone.
// The read-only transaction is committed when it is the statement's own.
QList<QStringList> IBTextRows(TIBSession& session, const QString& sql, const QStringList& values)
{
    TTransaction transaction(session, true);
    TIBStatement statement(transaction, sql);
    statement.Execute(TextParams(values));
    statement.BindOutput();
    QList<QStringList> rows;
    const int count = statement.Out()->sqld;
    while (statement.Next()) {
        QStringList row;
        for (int c = 0; c < count; ++c)
            row << statement.Value(c).toString().trimmed();
        rows << row;
    }
    transaction.Commit();
    return rows;
}

bool TIBRowSource::Describe(const QString& sql, const TParams&, TFieldDefs& defs)
{
    // Prepares only. An own transaction is never committed and is rolled back on leaving.
    TTransaction transaction(*session_, true);
    TIBStatement statement(transaction, sql);
    if (!statement.ReturnsRows())
        return false;
    statement.Describe(defs);
    return true;
}

void TIBRowSource::Fetch(const QString& sql, const TParams& params, TFieldDefs& defs, TRowBuffer& rows)
{
    bool fetched = false;
    // The read transaction is rolled back when the statement returns no rows, and fetched stays
    // false.
    RunStoppable(session_->stop, session_->cancel, [&] {
        TTransaction transaction(*session_, true);
        TIBStatement statement(transaction, sql);
        if (!statement.ReturnsRows())
            return;
        statement.Describe(defs);
        statement.BindOutput();
        statement.Execute(params);
        const int count = statement.Out()->sqld;
        while (statement.Next()) {
            rows.AppendRow();
            for (int c = 0; c < count; ++c)
                statement.Store(rows, c);
        }
        transaction.Commit();
        fetched = true;
    });
    // A statement without rows changes data: it runs in a writing transaction.
    if (!fetched)
        Execute(sql, params);
}

qint64 TIBRowSource::Execute(const QString& sql, const TParams& params)
{
    // Execution runs in a writing transaction and commits it when the transaction is the
    // statement's own.
    qint64 affected = -1;
    RunStoppable(session_->stop, session_->cancel, [&] {
        TTransaction transaction(*session_, false);
        TIBStatement statement(transaction, sql);
        statement.Execute(params);
        affected = statement.RowsAffected();
        transaction.Commit();
    });
    return affected;
}

void HookIBCancel(const std::shared_ptr<TIBSession>& session)
{
    session->stop = CurrentStopFlag();
    session->cancel = {};
    // Without a stop flag the session gets no cancel hook.
    if (!session->stop)
        return;
    // The cancel goes from a thread of its own, and only to the attachment
    // the statement runs on: a session detached (and its handle reused) since
    // is left alone.
    const std::weak_ptr<TIBSession> weak = session;
    const unsigned int db = session->db;
    session->cancel = [weak, db] {
        std::thread([weak, db] {
            const std::shared_ptr<TIBSession> target = weak.lock();
            if (!target)
                return;
            // The lock on attachment, together with the db comparison, keeps the cancel from
            // reaching a handle that is being closed or was replaced.
            const std::lock_guard<std::mutex> lock(target->attachment);
            if (target->db != db)
                return;
            ISC_STATUS_ARRAY status;
            isc_db_handle handle = db;
            fb_cancel_operation(status, &handle, fb_cancel_raise);
        }).detach();
    };
}

// Gives the primary-key columns in key order. IBTextRows trims the CHAR padding of the
// system-table names.
QStringList TIBRowSource::PrimaryKey(const QString& tableName)
{
    QStringList keys;
    for (const QStringList& row :
         IBTextRows(*session_,
                    QStringLiteral("select s.rdb$field_name from rdb$relation_constraints c "
                                   "join rdb$index_segments s on s.rdb$index_name = c.rdb$index_name "
                                   "where c.rdb$relation_name = :p0 and c.rdb$constraint_type = 'PRIMARY KEY' "
                                   "order by s.rdb$field_position"),
                    {tableName}))
        keys << row.value(0);
    return keys;
}

} // namespace vornal
