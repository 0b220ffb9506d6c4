#pragma once
// Values between PostgreSQL's text forms and the data-set framework: the field
// kind of a result column by its type, a column value read from its text, and
// a parameter value as the text (and type) the server is sent.
#include "Params.h"
#include "QueryDataSet.h"

#include <QByteArray>

namespace vornal {

using TPgOid = unsigned int;

enum class TPgKind { Integer, Float, Decimal, Boolean, Date, Time, DateTime, Text, Bytes };

struct TPgColumnType {
    TPgKind kind;
    TFieldType type;
    int size = 0;
};

// int2/int4/int8, numeric, float4/float8, bool, date, time, timestamp(tz),
// char/varchar/text, bytea and uuid; any other type is a wide string of any
// length.
TPgColumnType PgColumnType(TPgOid type, int modifier);

// Stores the text form of a value of the column (never null) into the row; a
// date the framework cannot hold (infinity, before year 1) stays null.
void StorePgValue(TRowBuffer& rows, int column, const TPgColumnType& type, const char* text, int length);

// A parameter as sent: numbers typed as the server types the same number
// written as a literal (int4, int8, numeric), Booleans and binary texts typed,
// other texts and dates of the unknown type (the server reads them as the
// column they meet); dates in ISO form, numbers with ".".
struct TPgParamValue {
    TPgOid type = 0;
    bool null = true;
    bool binary = false; // raw bytes for bytea
    QByteArray bytes;
};
TPgParamValue PgParamValue(const TParam* param);

} // namespace vornal
