#pragma once
// The rows of an executed ODBC statement. Columns of a bounded size are bound
// and, when every column is, fetched in blocks of rows; long columns, and
// those whose size the driver does not vouch for, are read value by value.
#include "QueryDataSet.h"

#include <sql.h>

#include <optional>
#include <vector>

namespace vornal {

// How a result column is read and stored.
// Bits: a bit string (MySQL's BIT(n)) read as bytes and shown as the number they make.
enum class TOdbcKind { Integer, Unsigned, Boolean, Single, Float, Decimal, Date, Time, DateTime, Text, Bytes, Bits, Untyped };

struct TOdbcColumnType {
    TOdbcKind kind;
    TFieldType type;
    int size = 0;           // a text's characters, a binary's bytes; a decimal's digits after the point
    SQLULEN columnSize = 0; // as the driver described it (a decimal's precision)
    bool narrowInteger = false; // an integer its driver gives in 32 bits at most
};

// The kind and field type of a column as SQLDescribeCol describes it;
// octetLength as SQLColAttribute gives it, 0 where the driver gives none.
TOdbcColumnType OdbcColumnType(SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT decimals, bool isUnsigned,
                               SQLLEN octetLength);

// How dates and timestamps are read: as the C structs, or as the text of
// psqlODBC or of SQLite's driver.
enum class TOdbcDateText { Struct, PostgreSQL, SQLite };

// What a connection's driver can be relied on for.
struct TOdbcResultTraits {
    bool utf8Text = false;         // texts read as SQL_C_CHAR are UTF-8 (else they are read wide)
    bool sizesBound = false;       // no text or binary value exceeds its column's described size
    bool getDataAnyColumn = false; // SQLGetData reads columns before the last bound one (SQL_GD_ANY_COLUMN)
    // Dates and timestamps read as the driver's text and kept as that text
    // where it is no date: psqlODBC's date struct turns an infinite date into
    // today's, SQLite's driver gives no struct for a text or a number.
    TOdbcDateText dateText = TOdbcDateText::Struct;
};

// Every row of the executed statement appended to rows; the untyped columns'
// types in defs widened to hold every value. A bound value longer than its
// column's size is an error, never cut short.
void FetchOdbcRows(SQLHSTMT statement, const std::vector<TOdbcColumnType>& types, const TOdbcResultTraits& traits,
                   TRowBuffer& rows, TFieldDefs& defs);

// A column of the current row read whole as a wide text; none for null.
std::optional<QString> ReadOdbcText(SQLHSTMT statement, SQLUSMALLINT column);

} // namespace vornal
