// The ODBC interface on unixODBC, through its wide (UTF-16) functions.
#include "OdbcInterface.h"
#include "OdbcDbms.h"
#include "OdbcDiagnostics.h"
#include "OdbcResult.h"

#include "DateTime.h"
#include "SqlRowSource.h"
#include "StopFlag.h"

#include <sqlext.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace vornal {

namespace {

// Seconds the driver may take to log in, set before connecting.
constexpr SQLULEN kOdbcLoginTimeoutSeconds = 15;
// Longest text bound as a varying text; longer ones go as long texts.
constexpr qsizetype kOdbcVaryingLimit = 4000;

// An ODBC handle freed with its object.
class TOdbcHandle {
public:
    // On failure the handle is left null, so the destructor frees nothing.
    TOdbcHandle(SQLSMALLINT type, SQLHANDLE parent) : type_(type)
    {
        const SQLRETURN rc = SQLAllocHandle(type, parent, &handle_);
        if (!SQL_SUCCEEDED(rc)) {
            handle_ = SQL_NULL_HANDLE;
            // A failed statement handle is reported from its connection's diagnostics and a failed
            // connection handle from its environment's. An environment has no parent to ask.
            if (parent != SQL_NULL_HANDLE)
                throw OdbcDiagnostics(type == SQL_HANDLE_STMT ? SQL_HANDLE_DBC : SQL_HANDLE_ENV, parent,
                                      QStringLiteral("Out of memory"));
            throw Exception(QStringLiteral("The ODBC driver manager could not be set up."));
        }
    }
    ~TOdbcHandle()
    {
        if (handle_ != SQL_NULL_HANDLE)
            SQLFreeHandle(type_, handle_);
    }
    TOdbcHandle(const TOdbcHandle&) = delete;
    TOdbcHandle& operator=(const TOdbcHandle&) = delete;

    SQLHANDLE Get() const { return handle_; }
    // Raises with this handle's own diagnostics, read by handle type.
    void Check(SQLRETURN rc) const { CheckOdbc(rc, type_, handle_); }

private:
    SQLSMALLINT type_;
    SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

std::unique_ptr<TOdbcHandle> NewEnvironment()
{
    auto env = std::make_unique<TOdbcHandle>(SQL_HANDLE_ENV, SQLHANDLE(SQL_NULL_HANDLE));
    // ODBC 3 behaviour must be set on the environment before a connection handle can be allocated
    // from it.
    env->Check(SQLSetEnvAttr(env->Get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0));
    return env;
}

// SQLite's ODBC driver types a column without a declared type from its first
// value and names that type in lower case; its values are read as texts and
// the column widened over every row, as the SQLite driver does.
bool IsGuessedSQLiteType(const QString& typeName)
{
    // Only these four lower-case names count as guessed. A declared type such as "INTEGER" keeps
    // its described kind.
    return typeName == QLatin1String("integer") || typeName == QLatin1String("double")
        || typeName == QLatin1String("varchar") || typeName == QLatin1String("blob");
}

bool IsSQLiteDecimalType(const QString& typeName)
{
    return typeName.startsWith(QLatin1String("decimal"), Qt::CaseInsensitive)
        || typeName.startsWith(QLatin1String("numeric"), Qt::CaseInsensitive);
}

// A prepared statement, its parameters bound from values that it keeps.
class TOdbcStatement {
public:
    // Each statement has its own handle, freed when the statement object goes.
    TOdbcStatement(SQLHDBC dbc) : handle_(SQL_HANDLE_STMT, dbc) {}

    SQLHSTMT Get() const { return handle_.Get(); }
    void Check(SQLRETURN rc) const { handle_.Check(rc); }

    void Prepare(const QString& sql, int valueCount)
    {
        // The length passed is in UTF-16 units, so the text needs no terminator.
        Check(SQLPrepareW(Get(), const_cast<SQLWCHAR*>(OdbcWide(sql)), SQLINTEGER(sql.size())));
        SQLSMALLINT count = 0;
        // A "?" written in the text itself makes the driver's count exceed the named references.
        // When SQLNumParams fails, no check is made.
        if (SQL_SUCCEEDED(SQLNumParams(Get(), &count)) && count != valueCount)
            throw Exception(QStringLiteral("Only named parameters (:name) can be used in an ODBC statement."));
    }

    void Bind(const std::vector<TOdbcValue>& values)
    {
        // Sized before binding, because each bound buffer and indicator points into an element of
        // bound_ that ODBC reads only at SQLExecute.
        bound_.resize(values.size());
        for (size_t i = 0; i < values.size(); ++i)
            BindOne(SQLUSMALLINT(i + 1), values[i], bound_[i]);
    }

    // Executes; false when the statement changed no row (SQL_NO_DATA).
    void Execute()
    {
        const SQLRETURN rc = SQLExecute(Get());
        // SQL_NO_DATA, such as an UPDATE that matches no row, is not treated as an error.
        if (rc != SQL_NO_DATA)
            Check(rc);
    }

    // sqliteTypes: the driver is SQLite's, whose guessed types are widened.
    std::vector<TOdbcColumnType> DescribeColumns(TFieldDefs& defs, bool sqliteTypes = false)
    {
        SQLSMALLINT count = 0;
        Check(SQLNumResultCols(Get(), &count));
        std::vector<TOdbcColumnType> types;
        for (SQLUSMALLINT c = 1; c <= count; ++c) {
            // 256 UTF-16 units. SQLDescribeColW counts the buffer in characters.
            std::vector<char16_t> name(256);
            SQLSMALLINT nameLength = 0, sqlType = 0, decimals = 0, nullable = 0;
            SQLULEN size = 0;
            Check(SQLDescribeColW(Get(), c, OdbcWide(name), SQLSMALLINT(name.size()), &nameLength, &sqlType, &size,
                                  &decimals, &nullable));
            // A length at or over the buffer means the name was cut. The buffer is grown to length
            // plus a terminator and the column described again.
            if (nameLength >= SQLSMALLINT(name.size())) {
                name.resize(size_t(nameLength) + 1);
                Check(SQLDescribeColW(Get(), c, OdbcWide(name), SQLSMALLINT(name.size()), &nameLength, &sqlType, &size,
                                      &decimals, &nullable));
            }
            SQLLEN isUnsigned = SQL_FALSE;
            // The result is ignored: a driver that cannot say leaves the column signed.
            SQLColAttributeW(Get(), c, SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &isUnsigned);
            SQLLEN octetLength = 0;
            // 0 marks "none", as OdbcColumnType expects.
            if (!SQL_SUCCEEDED(SQLColAttributeW(Get(), c, SQL_DESC_OCTET_LENGTH, nullptr, 0, nullptr, &octetLength)))
                octetLength = 0;
            TOdbcColumnType type = OdbcColumnType(sqlType, size, decimals, isUnsigned == SQL_TRUE, octetLength);
            // The guessed SQLite type is checked first, so such a column is Untyped even when it
            // would pass the decimal test.
            if (sqliteTypes && IsGuessedSQLiteType(ColumnTypeName(c)))
                type = {TOdbcKind::Untyped, ftString};
            // SQLite's driver describes a declared DECIMAL or NUMERIC as a text: a decimal as natively.
            else if (sqliteTypes && type.kind == TOdbcKind::Text && IsSQLiteDecimalType(ColumnTypeName(c)))
                type = {TOdbcKind::Decimal, ftFMTBcd, decimals, size};
            // psqlODBC describes a boolean as a text by default (BoolsAsChar), holding 1 or 0.
            else if (type.kind == TOdbcKind::Text && ColumnTypeName(c) == QLatin1String("bool"))
                type = {TOdbcKind::Boolean, ftBoolean};
            // MySQL's BIT(n), which its drivers describe as a binary, is the
            // number its bits make; BIT(64)'s the unsigned number.
            if (type.kind == TOdbcKind::Bytes && type.type != ftBlob
                && ColumnTypeName(c).compare(QLatin1String("bit"), Qt::CaseInsensitive) == 0)
                type = {TOdbcKind::Bits, size >= 64 ? ftFMTBcd : ftLargeint, 0, size};
            // The server checks nulls itself: a column it fills (a default, an identity) needs no value here.
            defs.Add(FromOdbcWide(name, nameLength), type.type, type.size, false);
            // types[c-1] describes column c, in the order FetchOdbcRows reads them.
            types.push_back(type);
        }
        return types;
    }

    // The columns of every row as texts (a null as empty text).
    QList<QStringList> TextRows()
    {
        SQLSMALLINT count = 0;
        Check(SQLNumResultCols(Get(), &count));
        QList<QStringList> result;
        for (;;) {
            // Rows come until SQL_NO_DATA; any other failure raises through Check.
            const SQLRETURN rc = SQLFetch(Get());
            if (rc == SQL_NO_DATA)
                break;
            Check(rc);
            QStringList row;
            // Each value is read unbound, column by column, so a null and an empty text come out
            // alike.
            for (SQLUSMALLINT c = 1; c <= count; ++c)
                row << ReadOdbcText(Get(), c).value_or(QString());
            result << row;
        }
        return result;
    }

private:
    // The storage for one parameter. ODBC reads the buffer and indicator at execution, not at
    // binding, so they live as long as the statement.
    struct TBound {
        SQLLEN indicator = 0;
        qint64 integer = 0;
        double number = 0;
        TIMESTAMP_STRUCT timestamp{};
        DATE_STRUCT date{};
        TIME_STRUCT time{};
        QString text;
        QByteArray bytes;
    };

    void BindOne(SQLUSMALLINT index, const TOdbcValue& value, TBound& b)
    {
        const Variant& v = value.value;
        const bool binary = IsBinaryFieldType(value.type);
        // These defaults, a one-character wide varchar, are what a non-binary null is bound as.
        SQLSMALLINT cType = SQL_C_WCHAR, sqlType = SQL_WVARCHAR, digits = 0;
        SQLULEN size = 1;
        SQLPOINTER buffer = nullptr;
        SQLLEN bufferLength = 0;
        switch (v.type()) {
        case VarType::Empty:
        case VarType::Null:
            // A null binds no buffer; the indicator alone marks it null.
            b.indicator = SQL_NULL_DATA;
            if (binary) {
                cType = SQL_C_BINARY;
                sqlType = SQL_VARBINARY;
            }
            break;
        case VarType::Boolean:
        case VarType::Integer:
            // A boolean goes as the bigint 1 or 0.
            b.integer = v.type() == VarType::Boolean ? (v.toBool() ? 1 : 0) : v.toInt64();
            cType = SQL_C_SBIGINT;
            sqlType = SQL_BIGINT;
            // 19 digits hold any signed 64-bit value. The 15 below are a double's significant
            // digits.
            size = 19;
            buffer = &b.integer;
            break;
        case VarType::Double:
            b.number = v.toDouble();
            cType = SQL_C_DOUBLE;
            sqlType = SQL_DOUBLE;
            size = 15;
            buffer = &b.number;
            break;
        case VarType::Date: BindDate(v.toDateTime(), value.type, b, cType, sqlType, size, digits, buffer); break;
        case VarType::String:
        case VarType::WideString:
            if (binary) {
                b.bytes = BinaryParamBytes(v.toString(), value.name);
                cType = SQL_C_BINARY;
                // Over 8000 bytes the value goes as a long binary: 9000 bytes bind as
                // SQL_LONGVARBINARY.
                sqlType = b.bytes.size() > 8000 ? SQL_LONGVARBINARY : SQL_VARBINARY;
                // An empty value is still declared with size 1.
                size = SQLULEN(std::max<qsizetype>(b.bytes.size(), 1));
                buffer = b.bytes.data();
                bufferLength = SQLLEN(b.bytes.size());
            } else {
                b.text = v.toString();
                // The limit counts UTF-16 units: 4001 units bind as SQL_WLONGVARCHAR.
                sqlType = b.text.size() > kOdbcVaryingLimit ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
                size = SQLULEN(std::max<qsizetype>(b.text.size(), 1));
                // Points into b.text, which the bound entry keeps unchanged until execution.
                buffer = const_cast<char16_t*>(reinterpret_cast<const char16_t*>(b.text.utf16()));
                // A length in bytes: 10 characters give 20.
                bufferLength = SQLLEN(b.text.size() * qsizetype(sizeof(SQLWCHAR)));
            }
            // The indicator carries the byte length, so the buffer needs no terminator.
            b.indicator = bufferLength;
            break;
        }
        Check(SQLBindParameter(Get(), index, SQL_PARAM_INPUT, cType, sqlType, size, digits, buffer, bufferLength,
                               &b.indicator));
    }

    // The declared field type picks date or time. Otherwise the value picks it: 0.5 (12:00 on day
    // zero) binds as a time, while 0 itself binds as a timestamp.
    static void BindDate(TDateTime value, TFieldType declared, TBound& b, SQLSMALLINT& cType, SQLSMALLINT& sqlType,
                         SQLULEN& size, SQLSMALLINT& digits, SQLPOINTER& buffer)
    {
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
        DecodeDate(value, year, month, day);
        DecodeTime(value, hour, minute, second, msec);
        const bool timeOnly = declared == ftTime || (declared != ftDate && std::trunc(value) == 0 && value != 0);
        if (timeOnly) {
            // A time struct holds no fraction, so milliseconds are dropped.
            b.time = {SQLUSMALLINT(hour), SQLUSMALLINT(minute), SQLUSMALLINT(second)};
            cType = SQL_C_TYPE_TIME;
            sqlType = SQL_TYPE_TIME;
            size = 8;
            buffer = &b.time;
        } else if (declared == ftDate) {
            b.date = {SQLSMALLINT(year), SQLUSMALLINT(month), SQLUSMALLINT(day)};
            cType = SQL_C_TYPE_DATE;
            sqlType = SQL_TYPE_DATE;
            // 10 is the length of "yyyy-mm-dd", 8 above that of "hh:mm:ss".
            size = 10;
            buffer = &b.date;
        } else {
            b.timestamp = {SQLSMALLINT(year),   SQLUSMALLINT(month),  SQLUSMALLINT(day),
                           SQLUSMALLINT(hour),  SQLUSMALLINT(minute), SQLUSMALLINT(second),
                           SQLUINTEGER(msec) * 1000000u};
            cType = SQL_C_TYPE_TIMESTAMP;
            sqlType = SQL_TYPE_TIMESTAMP;
            // 23 characters and 3 fraction digits: "yyyy-mm-dd hh:mm:ss.fff".
            size = 23;
            digits = 3;
            buffer = &b.timestamp;
        }
    }

    QString ColumnTypeName(SQLUSMALLINT column)
    {
        std::vector<char16_t> name(128);
        SQLSMALLINT length = 0;
        // This call takes the buffer length and gives the result length in bytes, not characters.
        if (!SQL_SUCCEEDED(SQLColAttributeW(Get(), column, SQL_DESC_TYPE_NAME, OdbcWide(name),
                                            SQLSMALLINT(name.size() * sizeof(SQLWCHAR)), &length, nullptr)))
            return QString();
        // The byte length is halved into characters and capped one below the buffer. A failed call
        // gives an empty name, which matches none of the type checks.
        return FromOdbcWide(name, std::min<qsizetype>(length / qsizetype(sizeof(SQLWCHAR)), qsizetype(name.size()) - 1));
    }

    TOdbcHandle handle_;
    std::vector<TBound> bound_;
};

class TUnixOdbcConnection : public IOdbcConnection {
public:
    explicit TUnixOdbcConnection(const QString& connectionString)
        : env_(NewEnvironment()), dbc_(SQL_HANDLE_DBC, env_->Get())
    {
        // The result is ignored: a driver without a login timeout still connects.
        SQLSetConnectAttrW(dbc_.Get(), SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(kOdbcLoginTimeoutSeconds),
                           0);
        std::vector<char16_t> completed(1024);
        SQLSMALLINT length = 0;
        dbc_.Check(SQLDriverConnectW(dbc_.Get(), nullptr, const_cast<SQLWCHAR*>(OdbcWide(connectionString)),
                                     SQLSMALLINT(connectionString.size()), OdbcWide(completed),
                                     SQLSMALLINT(completed.size()), &length, SQL_DRIVER_NOPROMPT));
        // Set only after connecting, so the destructor disconnects only a live connection.
        connected_ = true;
        const TOdbcDbmsKind kind = OdbcDbmsKind(DbmsName());
        // psqlODBC's ANSI build takes no wide texts, in which every text is read.
        if (kind == TOdbcDbmsKind::PostgreSQL
            && InfoText(SQL_DRIVER_NAME).value_or(QString()).startsWith(QLatin1String("psqlodbca"))) {
            // A constructor that raises runs no destructor, so the connection is closed here
            // before raising.
            SQLDisconnect(dbc_.Get());
            throw EOdbcError(QStringLiteral("The \"PostgreSQL ANSI\" ODBC driver cannot read Unicode texts. Connect "
                                            "through the \"PostgreSQL Unicode\" driver instead."),
                             QStringLiteral("IM001"));
        }
        sqlite_ = kind == TOdbcDbmsKind::SQLite;
        // Read once here and passed to every fetch on this connection.
        ReadResultTraits(kind);
    }
    ~TUnixOdbcConnection() override
    {
        if (!connected_)
            return;
        // A transaction still open keeps the driver from disconnecting: it is rolled back.
        if (!SQL_SUCCEEDED(SQLDisconnect(dbc_.Get()))) {
            SQLEndTran(SQL_HANDLE_DBC, dbc_.Get(), SQL_ROLLBACK);
            SQLDisconnect(dbc_.Get());
        }
    }

    bool Describe(const QString& sql, int valueCount, TFieldDefs& defs) override
    {
        TOdbcStatement statement(dbc_.Get());
        statement.Prepare(sql, valueCount);
        // True when the statement yields columns; nothing is run.
        return !statement.DescribeColumns(defs, sqlite_).empty();
    }

    qint64 Run(const QString& sql, const std::vector<TOdbcValue>& values, TFieldDefs* defs, TRowBuffer* rows) override
    {
        TOdbcStatement statement(dbc_.Get());
        statement.Prepare(sql, int(values.size()));
        // Parameters are bound after preparing, with their buffers held by statement until it goes
        // out of scope.
        statement.Bind(values);
        SQLSMALLINT count = 0;
        // SQLCancel may come from another thread while the statement runs.
        RunStoppable(CurrentStopFlag(), [handle = statement.Get()] { SQLCancel(handle); }, [&] {
            statement.Execute();
            statement.Check(SQLNumResultCols(statement.Get(), &count));
            // The execute path passes no defs, so its columns are neither described nor fetched.
            if (count > 0 && defs) {
                const std::vector<TOdbcColumnType> types = statement.DescribeColumns(*defs, sqlite_);
                if (rows)
                    FetchOdbcRows(statement.Get(), types, traits_, *rows, *defs);
            }
        });
        SQLLEN affected = -1;
        if (!SQL_SUCCEEDED(SQLRowCount(statement.Get(), &affected)))
            affected = -1;
        // A statement with columns gives -1, as does a driver whose SQLRowCount fails.
        return count > 0 ? -1 : qint64(affected);
    }

    QList<TOdbcTable> Tables() override
    {
        TOdbcStatement statement(dbc_.Get());
        // "%" matches every table name. Null catalog and schema arguments leave those
        // unrestricted.
        const QString pattern = QStringLiteral("%");
        const QString types = QStringLiteral("TABLE,VIEW");
        statement.Check(SQLTablesW(statement.Get(), nullptr, 0, nullptr, 0, const_cast<SQLWCHAR*>(OdbcWide(pattern)),
                                   SQL_NTS, const_cast<SQLWCHAR*>(OdbcWide(types)), SQL_NTS));
        QList<TOdbcTable> tables;
        // TABLE_CAT, TABLE_SCHEM, TABLE_NAME, TABLE_TYPE
        for (const QStringList& row : statement.TextRows()) {
            // Types are compared in upper case, and other types, such as system tables, are
            // dropped.
            const QString type = row.value(3).toUpper();
            if (type == QLatin1String("TABLE") || type == QLatin1String("VIEW"))
                tables.append({row.value(1), row.value(2)});
        }
        return tables;
    }

    QStringList Columns(const QString& schema, const QString& table) override
    {
        TOdbcStatement statement(dbc_.Get());
        statement.Check(SQLColumnsW(statement.Get(), nullptr, 0, SchemaArgument(schema), SQL_NTS,
                                    const_cast<SQLWCHAR*>(OdbcWide(table)), SQL_NTS, nullptr, 0));
        // The name is a pattern ("_" matches any character): only the table itself counts.
        QStringList names;
        for (const QStringList& row : statement.TextRows())
            if (row.value(2) == table)
                names << row.value(3);
        return names;
    }

    QStringList PrimaryKey(const QString& schema, const QString& table) override
    {
        TOdbcStatement statement(dbc_.Get());
        statement.Check(SQLPrimaryKeysW(statement.Get(), nullptr, 0, SchemaArgument(schema), SQL_NTS,
                                        const_cast<SQLWCHAR*>(OdbcWide(table)), SQL_NTS));
        // TABLE_CAT, TABLE_SCHEM, TABLE_NAME, COLUMN_NAME, KEY_SEQ
        QList<QStringList> rows = statement.TextRows();
        // A stable sort on KEY_SEQ puts a composite key in key order: rows with sequences 2 and 1
        // come back as 1 then 2. A non-numeric sequence counts as 0.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const QStringList& a, const QStringList& b) { return a.value(4).toInt() < b.value(4).toInt(); });
        QStringList keys;
        for (const QStringList& row : rows)
            keys << row.value(3);
        return keys;
    }

    void SetAutoCommit(bool on) override
    {
        dbc_.Check(SQLSetConnectAttrW(dbc_.Get(), SQL_ATTR_AUTOCOMMIT,
                                      reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0));
    }

    void EndTransaction(bool commit) override
    {
        dbc_.Check(SQLEndTran(SQL_HANDLE_DBC, dbc_.Get(), commit ? SQL_COMMIT : SQL_ROLLBACK));
    }

    QString DbmsName() override
    {
        std::optional<QString> name = InfoText(SQL_DBMS_NAME);
        // A driver giving no name is reported as an error of the connection.
        if (!name)
            dbc_.Check(SQL_ERROR);
        return *name;
    }

    bool Dead() override
    {
        SQLUINTEGER dead = SQL_CD_FALSE;
        const SQLRETURN rc = SQLGetConnectAttrW(dbc_.Get(), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
        // A driver that cannot report the attribute is taken as alive.
        return SQL_SUCCEEDED(rc) && dead == SQL_CD_TRUE;
    }

private:
    // MariaDB's and MySQL's drivers describe every text's longest size, and
    // hand texts over in the connection's character set, for a UTF-8 one
    // far faster than as wide texts.
    void ReadResultTraits(TOdbcDbmsKind kind)
    {
        SQLUINTEGER getData = 0;
        if (SQL_SUCCEEDED(SQLGetInfoW(dbc_.Get(), SQL_GETDATA_EXTENSIONS, &getData, sizeof getData, nullptr)))
            traits_.getDataAnyColumn = (getData & SQL_GD_ANY_COLUMN) != 0;
        traits_.dateText = kind == TOdbcDbmsKind::PostgreSQL ? TOdbcDateText::PostgreSQL
            : kind == TOdbcDbmsKind::SQLite                  ? TOdbcDateText::SQLite
                                                             : TOdbcDateText::Struct;
        // Only MySQL's kind gets sizesBound and utf8Text; every other driver keeps both false.
        if (kind != TOdbcDbmsKind::MySQL)
            return;
        traits_.sizesBound = true;
        // "utf8" also matches "utf8mb4" collations.
        traits_.utf8Text = InfoText(SQL_COLLATION_SEQ).value_or(QString()).startsWith(QLatin1String("utf8"));
    }

    // A text that SQLGetInfo answers; none where the driver fails.
    std::optional<QString> InfoText(SQLUSMALLINT info)
    {
        // 256 UTF-16 units, with the length passed and returned in bytes.
        std::vector<char16_t> text(256);
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(
                SQLGetInfoW(dbc_.Get(), info, OdbcWide(text), SQLSMALLINT(text.size() * sizeof(SQLWCHAR)), &length)))
            return std::nullopt;
        // Some drivers (MDBTools) count the terminator in the length.
        const qsizetype characters = std::min<qsizetype>(length / qsizetype(sizeof(SQLWCHAR)), qsizetype(text.size()) - 1);
        // The text ends at its first terminator within the counted characters.
        const auto end = std::find(text.begin(), text.begin() + characters, u'\0');
        return FromOdbcWide(text, end - text.begin());
    }

    // No schema argument for an empty schema: drivers without schemas refuse one.
    static SQLWCHAR* SchemaArgument(const QString& schema)
    {
        // The pointer is into schema's own storage, which lives across the call it is passed to.
        return schema.isEmpty() ? nullptr : const_cast<SQLWCHAR*>(OdbcWide(schema));
    }

    std::unique_ptr<TOdbcHandle> env_;
    TOdbcHandle dbc_;
    bool connected_ = false;
    bool sqlite_ = false;
    TOdbcResultTraits traits_;
};

class TUnixOdbc : public IOdbc {
public:
    std::unique_ptr<IOdbcConnection> Connect(const QString& connectionString) override
    {
        return std::make_unique<TUnixOdbcConnection>(connectionString);
    }

    QStringList Drivers() override
    {
        // Each listing has its own environment, freed on return.
        const auto env = NewEnvironment();
        QStringList names;
        std::vector<char16_t> name(512), attributes(2048);
        // The first call starts the listing and later ones continue it. The loop ends at
        // SQL_NO_DATA or at any failure.
        SQLUSMALLINT direction = SQL_FETCH_FIRST;
        for (;;) {
            SQLSMALLINT nameLength = 0, attributesLength = 0;
            const SQLRETURN rc = SQLDriversW(env->Get(), direction, OdbcWide(name), SQLSMALLINT(name.size()), &nameLength,
                                             OdbcWide(attributes), SQLSMALLINT(attributes.size()), &attributesLength);
            if (!SQL_SUCCEEDED(rc))
                break;
            // These lengths are in characters. Capping one below the buffer keeps a cut name
            // within it.
            names << FromOdbcWide(name, std::min<qsizetype>(nameLength, qsizetype(name.size()) - 1));
            direction = SQL_FETCH_NEXT;
        }
        return names;
    }

    QList<TOdbcDataSource> DataSources() override
    {
        const auto env = NewEnvironment();
        QList<TOdbcDataSource> sources;
        // SQL_MAX_DSN_LENGTH characters plus a terminator.
        std::vector<char16_t> name(SQL_MAX_DSN_LENGTH + 1), driver(512);
        SQLUSMALLINT direction = SQL_FETCH_FIRST;
        for (;;) {
            SQLSMALLINT nameLength = 0, driverLength = 0;
            const SQLRETURN rc = SQLDataSourcesW(env->Get(), direction, OdbcWide(name), SQLSMALLINT(name.size()),
                                                 &nameLength, OdbcWide(driver), SQLSMALLINT(driver.size()), &driverLength);
            if (!SQL_SUCCEEDED(rc))
                break;
            sources.append({FromOdbcWide(name, std::min<qsizetype>(nameLength, qsizetype(name.size()) - 1)),
                            FromOdbcWide(driver, std::min<qsizetype>(driverLength, qsizetype(driver.size()) - 1))});
            direction = SQL_FETCH_NEXT;
        }
        return sources;
    }
};

// When set, Odbc returns this in place of the unixODBC interface.
IOdbc* installedOdbc = nullptr;

} // namespace

IOdbc& Odbc()
{
    // Built on the first call and kept for the program's life.
    static TUnixOdbc unixOdbc;
    return installedOdbc ? *installedOdbc : unixOdbc;
}

void SetOdbc(IOdbc* odbc)
{
    // A null pointer restores the unixODBC interface.
    installedOdbc = odbc;
}

} // namespace vornal
