#include "OdbcResult.h"
#include "OdbcDiagnostics.h"

#include "DateTime.h"
#include "DecimalText.h"
#include "PostgreValues.h"
#include "SQLiteValues.h"

#include <QRegularExpression>

#include <sqlext.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace vornal {

namespace {

// A declared text or binary length beyond this (or none) makes a memo or blob.
constexpr SQLULEN kOdbcLongColumn = 65535;
// Texts and binaries up to this size are bound; longer ones are read in pieces.
constexpr SQLULEN kOdbcBoundLimit = 4000;
// A block of rows: at most this many, their bound buffers at most this large.
constexpr SQLULEN kOdbcBlockRows = 512;
constexpr qsizetype kOdbcBlockBytes = 1 << 20;
// A value read with SQLGetData arrives in pieces of at least this size.
constexpr qsizetype kOdbcPiece = 16384;
constexpr SQLSMALLINT kSsTime2 = -154;

int ColumnSize(SQLULEN size)
{
    return int(std::min<SQLULEN>(size, SQLULEN(std::numeric_limits<int>::max())));
}

bool IsLong(SQLULEN size)
{
    return size == 0 || size > kOdbcLongColumn;
}

bool IsWideField(TFieldType type)
{
    return type == ftWideString || type == ftFixedWideChar || type == ftWideMemo;
}

// "[-]H:MM:SS[.fffffff]" as drivers write a time or a duration, in whole
// milliseconds (the digits past them dropped); none for another text.
std::optional<qint64> DurationMilliseconds(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*(-?)(\\d+):(\\d\\d):(\\d\\d)(?:\\.(\\d+))?\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const qint64 ms = TimeMilliseconds(match.captured(2).toLongLong(), match.captured(3).toInt(), match.captured(4).toInt(),
                                       (match.captured(5) + QStringLiteral("00")).left(3).toInt());
    return match.captured(1).isEmpty() ? ms : -ms;
}

// What an untyped column has held.
struct TUntypedSeen {
    bool integer = false, real = false, text = false, blob = false;
    std::vector<int> blobRows; // rows holding a blob's bytes while no text was seen

    TFieldType Type() const
    {
        return text ? ftString : blob ? ftBlob : real ? ftFloat : integer ? ftLargeint : ftString;
    }
};

// The number of a text as SQLite writes an integer: none for "007".
std::optional<qint64> SQLiteIntegerText(const QString& text)
{
    bool ok = false;
    const qint64 integer = text.toLongLong(&ok);
    if (!ok || QString::number(integer) != text)
        return std::nullopt;
    return integer;
}

// The number of a text as SQLite writes a real ("%!.15g": 1.5, 7.0,
// 1.0e+28); none for any other text ("1.50", "1e5").
std::optional<double> SQLiteRealText(const QString& text)
{
    bool ok = false;
    const double real = text.toDouble(&ok);
    if (!ok || !std::isfinite(real))
        return std::nullopt;
    char buffer[32];
    const char* end = std::to_chars(buffer, buffer + sizeof buffer, real, std::chars_format::general, 15).ptr;
    QString written = QString::fromLatin1(buffer, end - buffer);
    if (!written.contains(u'.')) {
        const qsizetype exponent = written.indexOf(u'e');
        written.insert(exponent < 0 ? written.size() : exponent, QStringLiteral(".0"));
    }
    if (written != text)
        return std::nullopt;
    return real;
}

// A value of a date column as SQLite's driver writes it: a date from an
// ISO text or from a number (a Julian day or Unix seconds) as natively,
// any other text kept as it is.
void StoreSQLiteDate(TRowBuffer& rows, int c, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    TDateTime date;
    if (ParseSQLiteDateTime(std::string_view(utf8.constData(), size_t(utf8.size())), date))
        rows.SetDateTime(c, date);
    else if (const std::optional<qint64> integer = SQLiteIntegerText(text))
        rows.SetDateTime(c, SQLiteNumberToDateTime(double(*integer)));
    else if (const std::optional<double> real = SQLiteRealText(text))
        rows.SetDateTime(c, SQLiteNumberToDateTime(*real));
    else
        rows.SetValue(c, Variant(text));
}

// A blob as SQLite's driver writes it as a text: X'00FF'.
std::optional<QByteArray> SQLiteBlobText(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^X'((?:[0-9A-F]{2})*)'$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return QByteArray::fromHex(match.captured(1).toLatin1());
}

const QString kBlobText = QStringLiteral("(BLOB)");

// The C type a fixed-size kind is read as; 0 for the kinds read as texts or bytes.
// Integers are read at the width their driver describes: some drivers
// (MDBTools') convert an integer column to no wider C type than its own.
// Booleans are read as integers: MariaDB's driver fills no SQL_C_BIT after a
// null, SQLite's converts any integer but 1 to false.
SQLSMALLINT FixedCType(const TOdbcColumnType& type)
{
    switch (type.kind) {
    case TOdbcKind::Integer: return type.narrowInteger ? SQL_C_SLONG : SQL_C_SBIGINT;
    case TOdbcKind::Unsigned: return SQL_C_UBIGINT;
    case TOdbcKind::Boolean: return SQL_C_SBIGINT;
    // A single is read as a double: drivers step through a column of
    // SQL_C_FLOAT in the size of SQLFLOAT (a double), not of a float.
    case TOdbcKind::Single:
    case TOdbcKind::Float: return SQL_C_DOUBLE;
    case TOdbcKind::Date: return SQL_C_TYPE_DATE;
    case TOdbcKind::DateTime: return SQL_C_TYPE_TIMESTAMP;
    default: return 0;
    }
}

// The bytes of a value of a fixed-size C type.
SQLLEN FixedSize(SQLSMALLINT cType)
{
    switch (cType) {
    case SQL_C_SLONG: return 4;
    case SQL_C_TYPE_DATE: return SQLLEN(sizeof(DATE_STRUCT));
    case SQL_C_TYPE_TIMESTAMP: return SQLLEN(sizeof(TIMESTAMP_STRUCT));
    default: return 8;
    }
}

// Room for one value of a fixed-size C type.
union TOdbcFixed {
    qint64 integer;
    qint32 integer32;
    quint64 unsignedInteger;
    double number;
    DATE_STRUCT date;
    TIMESTAMP_STRUCT timestamp;
};

qsizetype Terminator(SQLSMALLINT cType)
{
    return cType == SQL_C_WCHAR ? qsizetype(sizeof(SQLWCHAR)) : cType == SQL_C_CHAR ? 1 : 0;
}

// A text value as read in the C type.
QString DecodeText(SQLSMALLINT cType, const char* data, SQLLEN length)
{
    if (cType == SQL_C_CHAR)
        return QString::fromUtf8(data, qsizetype(length));
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(data), qsizetype(length) / qsizetype(sizeof(SQLWCHAR)));
}

// One column bound for a block of rows. Column-wise, a row's value lies one
// element further: the C type's size for a number or date, the buffer length
// for a text or binary.
struct TOdbcBinding {
    SQLSMALLINT cType = 0; // 0: not bound
    SQLLEN length = 0;     // bytes per row
    std::vector<char> data;
    std::vector<SQLLEN> indicators;
};

class TOdbcResultReader {
public:
    TOdbcResultReader(SQLHSTMT statement, const std::vector<TOdbcColumnType>& types, const TOdbcResultTraits& traits,
                      TFieldDefs& defs)
        : statement_(statement), types_(types), traits_(traits), defs_(defs), textType_(traits.utf8Text ? SQL_C_CHAR
                                                                                                         : SQL_C_WCHAR),
          bindings_(types.size()), seen_(types.size())
    {
    }

    void FetchAll(TRowBuffer& rows)
    {
        const bool everyColumnBound = std::all_of(types_.begin(), types_.end(),
                                                  [this](const TOdbcColumnType& type) { return Bindable(type); });
        const SQLULEN block = everyColumnBound ? SetBlockRows() : 1;
        bool bind = true;
        for (size_t c = 0; c < types_.size(); ++c) {
            // Without SQL_GD_ANY_COLUMN only the columns before the first one read are bound.
            bind = bind && (Bindable(types_[c]) || traits_.getDataAnyColumn);
            if (bind && Bindable(types_[c]))
                Bind(SQLUSMALLINT(c + 1), types_[c], block, bindings_[c]);
        }
        SQLULEN fetched = 1;
        std::vector<SQLUSMALLINT> status(block, SQL_ROW_SUCCESS);
        if (block > 1) {
            SQLSetStmtAttr(statement_, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
            SQLSetStmtAttr(statement_, SQL_ATTR_ROW_STATUS_PTR, status.data(), 0);
        }
        for (;;) {
            const SQLRETURN rc = SQLFetch(statement_);
            if (rc == SQL_NO_DATA)
                break;
            Check(rc);
            for (SQLULEN r = 0; r < fetched; ++r) {
                if (status[r] == SQL_ROW_ERROR)
                    Check(SQL_ERROR);
                if (status[r] == SQL_ROW_NOROW)
                    continue;
                rows.AppendRow();
                for (size_t c = 0; c < types_.size(); ++c)
                    if (bindings_[c].cType != 0)
                        StoreBound(rows, int(c), r);
                    else
                        ReadValue(rows, int(c));
            }
        }
        SQLFreeStmt(statement_, SQL_UNBIND);
        if (block > 1) {
            SQLSetStmtAttr(statement_, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
            SQLSetStmtAttr(statement_, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
            SQLSetStmtAttr(statement_, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0);
        }
        for (size_t c = 0; c < types_.size(); ++c)
            if (types_[c].kind == TOdbcKind::Untyped)
                defs_[int(c)].DataType = seen_[c].Type();
    }

    // A text or binary value of the current row read whole into value; false for null.
    static bool ReadPieces(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT cType, QByteArray& value)
    {
        const qsizetype terminator = Terminator(cType);
        value.resize(std::max(value.capacity(), kOdbcPiece));
        qsizetype length = 0;
        for (;;) {
            SQLLEN indicator = 0;
            const qsizetype room = value.size() - length;
            const SQLRETURN rc = SQLGetData(statement, column, cType, value.data() + length, SQLLEN(room), &indicator);
            if (rc == SQL_NO_DATA)
                break;
            CheckOdbc(rc, SQL_HANDLE_STMT, statement);
            if (indicator == SQL_NULL_DATA)
                return false;
            if (indicator != SQL_NO_TOTAL && indicator <= SQLLEN(room - terminator)) {
                length += qsizetype(indicator);
                break;
            }
            length += room - terminator;
            // The rest arrives in one more call when the driver said how much is left.
            value.resize(indicator == SQL_NO_TOTAL ? value.size() * 2
                                                   : length + qsizetype(indicator) - (room - terminator) + terminator);
        }
        value.resize(length);
        return true;
    }

private:
    void Check(SQLRETURN rc) const { CheckOdbc(rc, SQL_HANDLE_STMT, statement_); }

    // Fixed-size values always; texts, decimals and binaries of a size the
    // driver vouches for up to a limit.
    bool Bindable(const TOdbcColumnType& type) const
    {
        if (DateText(type))
            return false;
        if (FixedCType(type) != 0)
            return true;
        if (type.kind == TOdbcKind::Untyped || !traits_.sizesBound)
            return false;
        return !IsLong(type.columnSize) && type.columnSize <= kOdbcBoundLimit;
    }

    // The C type and bytes per row of a bound column.
    std::pair<SQLSMALLINT, SQLLEN> Layout(const TOdbcColumnType& type) const
    {
        if (const SQLSMALLINT fixed = FixedCType(type))
            return {fixed, FixedSize(fixed)};
        if (type.kind == TOdbcKind::Bytes || type.kind == TOdbcKind::Bits)
            return {SQL_C_BINARY, SQLLEN(type.columnSize)};
        // A decimal's sign, point and leading zero, or a duration's sign and hours beyond two digits.
        const SQLLEN characters = SQLLEN(type.columnSize) + (type.kind == TOdbcKind::Text ? 0 : 32);
        // Up to 4 UTF-8 bytes or 2 UTF-16 units a character, and the terminator.
        if (textType_ == SQL_C_CHAR)
            return {SQL_C_CHAR, characters * 4 + 1};
        return {SQL_C_WCHAR, (characters * 2 + 1) * SQLLEN(sizeof(SQLWCHAR))};
    }

    // The most rows a block holds that the driver takes; 1 when it takes no row arrays.
    SQLULEN SetBlockRows()
    {
        qsizetype rowBytes = 0;
        for (const TOdbcColumnType& type : types_)
            rowBytes += Layout(type).second + qsizetype(sizeof(SQLLEN));
        const SQLULEN wanted = std::clamp<SQLULEN>(SQLULEN(kOdbcBlockBytes / std::max<qsizetype>(rowBytes, 1)), 1,
                                                   kOdbcBlockRows);
        const SQLRETURN rc =
            SQLSetStmtAttr(statement_, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(wanted), 0);
        if (!SQL_SUCCEEDED(rc))
            return 1;
        // A driver may take a smaller array (01S02).
        SQLULEN taken = 1;
        if (rc == SQL_SUCCESS_WITH_INFO
            && !SQL_SUCCEEDED(SQLGetStmtAttr(statement_, SQL_ATTR_ROW_ARRAY_SIZE, &taken, 0, nullptr)))
            taken = 1;
        return rc == SQL_SUCCESS ? wanted : std::max<SQLULEN>(taken, 1);
    }

    void Bind(SQLUSMALLINT column, const TOdbcColumnType& type, SQLULEN block, TOdbcBinding& binding)
    {
        const auto [cType, length] = Layout(type);
        binding.length = length;
        binding.data.resize(size_t(length) * block);
        binding.indicators.resize(block);
        Check(SQLBindCol(statement_, column, cType, binding.data.data(), length, binding.indicators.data()));
        binding.cType = cType;
    }

    void StoreBound(TRowBuffer& rows, int c, SQLULEN r)
    {
        const TOdbcBinding& binding = bindings_[size_t(c)];
        const SQLLEN indicator = binding.indicators[r];
        const char* data = binding.data.data() + binding.length * SQLLEN(r);
        if (indicator != SQL_NULL_DATA && FixedCType(types_[size_t(c)]) == 0
            && (indicator == SQL_NO_TOTAL || indicator > binding.length - Terminator(binding.cType)))
            throw Exception(QStringLiteral("The ODBC driver gave column %1 a value longer than the %2 it described.")
                                .arg(defs_[c].Name)
                                .arg(types_[size_t(c)].columnSize));
        Store(rows, c, binding.cType, data, indicator);
    }

    bool DateText(const TOdbcColumnType& type) const
    {
        return traits_.dateText != TOdbcDateText::Struct
            && (type.kind == TOdbcKind::Date || type.kind == TOdbcKind::DateTime);
    }

    void ReadValue(TRowBuffer& rows, int c)
    {
        const TOdbcColumnType& type = types_[size_t(c)];
        const auto column = SQLUSMALLINT(c + 1);
        if (DateText(type)) {
            if (traits_.dateText == TOdbcDateText::SQLite) {
                if (ReadPieces(statement_, column, SQL_C_WCHAR, piece_))
                    StoreSQLiteDate(rows, c, DecodeText(SQL_C_WCHAR, piece_.constData(), piece_.size()));
            } else if (ReadPieces(statement_, column, SQL_C_CHAR, piece_)) {
                StorePgValue(rows, c, {type.kind == TOdbcKind::Date ? TPgKind::Date : TPgKind::DateTime, type.type},
                             piece_.constData(), int(piece_.size()));
            }
            return;
        }
        if (const SQLSMALLINT fixed = FixedCType(type)) {
            TOdbcFixed value{};
            SQLLEN indicator = 0;
            Check(SQLGetData(statement_, column, fixed, &value, sizeof value, &indicator));
            Store(rows, c, fixed, reinterpret_cast<const char*>(&value), indicator);
            return;
        }
        const SQLSMALLINT cType = type.kind == TOdbcKind::Bytes || type.kind == TOdbcKind::Bits ? SQL_C_BINARY
            : type.kind == TOdbcKind::Untyped                   ? SQL_C_WCHAR
                                                                : textType_;
        if (!ReadPieces(statement_, column, cType, piece_))
            return;
        if (type.kind == TOdbcKind::Untyped)
            StoreUntyped(rows, c, DecodeText(cType, piece_.constData(), piece_.size()));
        else
            Store(rows, c, cType, piece_.constData(), SQLLEN(piece_.size()));
    }

    // One value as read in the C type: length bytes at data, or SQL_NULL_DATA.
    void Store(TRowBuffer& rows, int c, SQLSMALLINT cType, const char* data, SQLLEN length)
    {
        if (length == SQL_NULL_DATA)
            return;
        const TOdbcColumnType& type = types_[size_t(c)];
        TOdbcFixed fixed{};
        if (FixedCType(type) != 0)
            std::memcpy(&fixed, data, size_t(FixedSize(cType)));
        switch (type.kind) {
        case TOdbcKind::Integer: rows.SetInteger(c, cType == SQL_C_SLONG ? fixed.integer32 : fixed.integer); break;
        case TOdbcKind::Unsigned: rows.SetUnsigned(c, fixed.unsignedInteger); break;
        case TOdbcKind::Boolean: rows.SetValue(c, Variant(fixed.integer != 0)); break;
        case TOdbcKind::Single: rows.SetFloat(c, WidenFloat(float(fixed.number))); break;
        case TOdbcKind::Float: rows.SetFloat(c, fixed.number); break;
        case TOdbcKind::Decimal: {
            // Every digit kept: the field holds the canonical decimal text.
            if (cType == SQL_C_CHAR && rows.SetDecimal(c, data, qsizetype(length)))
                break;
            const QString text = DecodeText(cType, data, length).trimmed();
            QString canonical;
            if (TryCanonicalDecimal(text, u'.', canonical)) {
                rows.SetValue(c, Variant(canonical));
                break;
            }
            bool isNumber = false;
            const double number = text.toDouble(&isNumber);
            if (isNumber && std::isfinite(number))
                rows.SetFloat(c, number); // a double's text ("1.0e+35") shown as the double it is
            else
                rows.SetValue(c, Variant(text)); // "NaN", "Infinity" as the server writes them
            break;
        }
        case TOdbcKind::Date: {
            const DATE_STRUCT& d = fixed.date;
            TDateTime date;
            if (TryEncodeDate(d.year, d.month, d.day, date))
                rows.SetDateTime(c, date);
            break;
        }
        case TOdbcKind::Time: {
            // Read as text: a duration (negative, or beyond a day) fits no TIME_STRUCT.
            const QString text = DecodeText(cType, data, length);
            if (const std::optional<qint64> ms = DurationMilliseconds(text))
                rows.SetDateTime(c, MillisecondsTime(*ms));
            else
                rows.SetValue(c, Variant(text));
            break;
        }
        case TOdbcKind::DateTime: {
            const TIMESTAMP_STRUCT& t = fixed.timestamp;
            TDateTime date;
            if (!TryEncodeDate(t.year, t.month, t.day, date))
                break;
            const qint64 ms = TimeMilliseconds(t.hour, t.minute, t.second, t.fraction / 1000000);
            rows.SetDateTime(c, ComposeDateTime(date, MillisecondsTime(ms)));
            break;
        }
        case TOdbcKind::Text:
            if (cType == SQL_C_CHAR)
                rows.SetUtf8(c, data, qsizetype(length), IsWideField(type.type));
            else if (IsWideField(type.type))
                rows.SetValue(c, Variant::wide(DecodeText(cType, data, length)));
            else
                rows.SetText(c, QStringView(reinterpret_cast<const char16_t*>(data), qsizetype(length) / 2));
            break;
        case TOdbcKind::Bytes: rows.SetValue(c, Variant(QString::fromLatin1(data, qsizetype(length)))); break;
        case TOdbcKind::Bits: {
            quint64 bits = 0;
            for (SQLLEN i = 0; i < length; ++i)
                bits = (bits << 8) | quint8(data[i]);
            if (type.type == ftFMTBcd)
                rows.SetUnsigned(c, bits);
            else
                rows.SetInteger(c, qint64(bits));
            break;
        }
        case TOdbcKind::Untyped: break;
        }
    }

    // A number only where the text is the form SQLite writes it in ("007", "1.50" stay texts);
    // a blob as its bytes until the column holds texts, then as "(BLOB)", as a
    // blob field shows it.
    void StoreUntyped(TRowBuffer& rows, int c, const QString& text)
    {
        TUntypedSeen& seen = seen_[size_t(c)];
        if (const std::optional<QByteArray> bytes = SQLiteBlobText(text)) {
            seen.blob = true;
            if (seen.text) {
                rows.SetValue(c, Variant(kBlobText));
                return;
            }
            rows.SetValue(c, Variant(QString::fromLatin1(*bytes)));
            seen.blobRows.push_back(rows.Row());
            return;
        }
        if (const std::optional<qint64> integer = SQLiteIntegerText(text)) {
            rows.SetInteger(c, *integer);
            seen.integer = true;
            return;
        }
        if (const std::optional<double> real = SQLiteRealText(text)) {
            rows.SetFloat(c, *real);
            seen.real = true;
            return;
        }
        rows.SetValue(c, Variant(text));
        seen.text = true;
        for (const int row : seen.blobRows)
            rows.SetValueAt(row, c, Variant(kBlobText));
        seen.blobRows.clear();
    }

    SQLHSTMT statement_;
    const std::vector<TOdbcColumnType>& types_;
    const TOdbcResultTraits& traits_;
    TFieldDefs& defs_;
    const SQLSMALLINT textType_;
    std::vector<TOdbcBinding> bindings_;
    std::vector<TUntypedSeen> seen_;
    QByteArray piece_;
};

} // namespace

TOdbcColumnType OdbcColumnType(SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT decimals, bool isUnsigned,
                               SQLLEN octetLength)
{
    TOdbcColumnType type = [&]() -> TOdbcColumnType {
        switch (sqlType) {
        case SQL_BIT: return {TOdbcKind::Boolean, ftBoolean};
        case SQL_TINYINT:
        case SQL_SMALLINT: return {TOdbcKind::Integer, isUnsigned && sqlType == SQL_SMALLINT ? ftWord : ftSmallint};
        case SQL_INTEGER: return {TOdbcKind::Integer, isUnsigned ? ftLargeint : ftInteger};
        case SQL_BIGINT:
            if (isUnsigned)
                return {TOdbcKind::Unsigned, ftFMTBcd};
            return {TOdbcKind::Integer, ftLargeint};
        case SQL_REAL: return {TOdbcKind::Single, ftFloat};
        case SQL_FLOAT:
        case SQL_DOUBLE: return {TOdbcKind::Float, ftFloat};
        case SQL_DECIMAL:
        case SQL_NUMERIC: return {TOdbcKind::Decimal, ftFMTBcd, decimals};
        case SQL_TYPE_DATE:
        case SQL_DATE: return {TOdbcKind::Date, ftDate};
        case SQL_TYPE_TIME:
        case SQL_TIME:
        case kSsTime2: return {TOdbcKind::Time, ftTime};
        case SQL_TYPE_TIMESTAMP:
        case SQL_TIMESTAMP: return {TOdbcKind::DateTime, ftDateTime};
        case SQL_CHAR:
        case SQL_VARCHAR:
            if (IsLong(size))
                return {TOdbcKind::Text, ftMemo};
            return {TOdbcKind::Text, sqlType == SQL_CHAR ? ftFixedChar : ftString, ColumnSize(size)};
        case SQL_LONGVARCHAR: return {TOdbcKind::Text, ftMemo};
        case SQL_WCHAR:
        case SQL_WVARCHAR:
            if (IsLong(size))
                return {TOdbcKind::Text, ftWideMemo};
            return {TOdbcKind::Text, sqlType == SQL_WCHAR ? ftFixedWideChar : ftWideString, ColumnSize(size)};
        case SQL_WLONGVARCHAR: return {TOdbcKind::Text, ftWideMemo};
        case SQL_BINARY:
        case SQL_VARBINARY:
            if (IsLong(size))
                return {TOdbcKind::Bytes, ftBlob};
            return {TOdbcKind::Bytes, sqlType == SQL_BINARY ? ftBytes : ftVarBytes, ColumnSize(size)};
        case SQL_LONGVARBINARY: return {TOdbcKind::Bytes, ftBlob};
        case SQL_GUID: return {TOdbcKind::Text, ftGuid, 38};
        default:
            // Intervals and the drivers' own kinds (XML, variants, offsets) as their text.
            return {TOdbcKind::Text, ftWideMemo};
        }
    }();
    // Memos, blobs and the drivers' own kinds are read in pieces, whatever size was described.
    const bool sized = type.type != ftMemo && type.type != ftWideMemo && type.type != ftBlob;
    type.columnSize = sized ? (type.type == ftGuid ? 38 : size) : 0;
    // An integer of at most 4 bytes, or where no byte length is given of at
    // most 9 digits (MDBTools' driver gives its bytes as the size). SQLite's
    // driver gives its INT 10 bytes: it holds any integer.
    if (type.kind == TOdbcKind::Integer && type.type != ftLargeint)
        type.narrowInteger = octetLength > 0 ? octetLength <= 4 : size <= 9;
    return type;
}

void FetchOdbcRows(SQLHSTMT statement, const std::vector<TOdbcColumnType>& types, const TOdbcResultTraits& traits,
                   TRowBuffer& rows, TFieldDefs& defs)
{
    TOdbcResultReader(statement, types, traits, defs).FetchAll(rows);
}

std::optional<QString> ReadOdbcText(SQLHSTMT statement, SQLUSMALLINT column)
{
    QByteArray bytes;
    if (!TOdbcResultReader::ReadPieces(statement, column, SQL_C_WCHAR, bytes))
        return std::nullopt;
    return DecodeText(SQL_C_WCHAR, bytes.constData(), SQLLEN(bytes.size()));
}

} // namespace vornal
