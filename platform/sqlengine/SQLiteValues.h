#pragma once
// How SQLite's loosely typed columns become typed fields: the declared type of
// a column gives the field type, and dates (which SQLite keeps as ISO text,
// Julian day numbers or Unix seconds) are read and bound as ISO text.
#include "DateTime.h"
#include "FieldType.h"

#include <QString>

#include <string_view>

namespace vornal {

struct TSQLiteColumnType {
    TFieldType type = ftUnknown; // ftUnknown: the declaration says nothing, the values decide
    int size = 0;
};

// "INTEGER" gives ftLargeint, "VARCHAR(20)" ftString of 20, "DATE" ftDate,
// "BOOLEAN" ftBoolean, "DECIMAL(10,2)" ftFMTBcd, and so on.
TSQLiteColumnType SQLiteDeclaredType(const QString& declared);

// The declaration of a column holding a field type, such that
// SQLiteDeclaredType gives the type back (or its nearest kin: memo texts come
// back as strings, time stamps as date-times); empty for a type it cannot
// name, whose values then decide.
QString SQLiteDeclaration(TFieldType type, int size = 0, int precision = 0);

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS[.SSS]]" (or with "T"), "HH:MM[:SS[.SSS]]",
// each optionally followed by "Z"; false for any other text.
bool ParseSQLiteDateTime(std::string_view text, TDateTime& value);
// A number in a date column, integer or real alike: a Julian day number when
// it lies in the Julian days of the years 1 to 9999 (1721425.5 to 5373484.5),
// else Unix seconds. (Unix seconds in that range, 20 January to 4 March 1970,
// read as Julian days.)
TDateTime SQLiteNumberToDateTime(double number);

// The ISO text a date parameter binds as: the date alone when it has no time,
// the time alone when it has no date part, else both, with milliseconds when
// there are any. A parameter typed ftDate or ftTime binds that part alone, one
// typed ftTimeStamp both parts always (ftDateTime is what any date value
// gives a parameter, so it decides nothing).
QString SQLiteDateTimeText(TDateTime value, TFieldType type = ftUnknown);
// The same text into out (room for kSQLiteDateTimeChars): its length.
constexpr int kSQLiteDateTimeChars = 40;
int SQLiteDateTimeChars(TDateTime value, TFieldType type, char* out);

} // namespace vornal
