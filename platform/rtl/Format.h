#pragma once
// Number and date text forms compatible with the classic Pascal run-time
// routines of the same names. Every routine takes its FormatSettings explicitly.
#include "DateTime.h"
#include "FormatSettings.h"
#include <QString>
#include <limits>

namespace vornal {

// Numbers
QString FloatToStr(double value, const FormatSettings& fs = FormatSettings::defaults()); // 15 significant digits
QString FormatFloat(const QString& format, double value, const FormatSettings& fs = FormatSettings::defaults());
// An exact decimal in its canonical form (DecimalText.h) under a non-empty
// FormatFloat format, rounded from its own digits half away from zero.
QString FormatDecimal(const QString& format, QStringView canonical, const FormatSettings& fs = FormatSettings::defaults());
QString IntToStr(qint64 value);
double StrToFloat(const QString& text, const FormatSettings& fs = FormatSettings::defaults()); // EConvertError
bool TryStrToFloat(const QString& text, double& value, const FormatSettings& fs = FormatSettings::defaults());
qint64 StrToInt(const QString& text);                                                          // EConvertError
bool TryStrToInt(const QString& text, qint64& value);
qint64 StrToIntDef(const QString& text, qint64 def);
double RoundHalfEven(double value, int decimals = 0);

// Dates and times
// Stops adding to the text once it is longer than maxLength (so a caller that
// caps its texts sees a longer one and refuses it). Raises "Invalid date"
// outside the years 1 to 9999.
QString FormatDateTime(const QString& format, TDateTime value, const FormatSettings& fs = FormatSettings::defaults(),
                       qsizetype maxLength = std::numeric_limits<qsizetype>::max());
QString DateToStr(TDateTime value, const FormatSettings& fs = FormatSettings::defaults());
QString TimeToStr(TDateTime value, const FormatSettings& fs = FormatSettings::defaults());
QString DateTimeToStr(TDateTime value, const FormatSettings& fs = FormatSettings::defaults()); // time part only when not midnight
TDateTime StrToDate(const QString& text, const FormatSettings& fs = FormatSettings::defaults());     // EConvertError
TDateTime StrToTime(const QString& text, const FormatSettings& fs = FormatSettings::defaults());     // EConvertError
TDateTime StrToDateTime(const QString& text, const FormatSettings& fs = FormatSettings::defaults()); // EConvertError
bool TryStrToDate(const QString& text, TDateTime& value, const FormatSettings& fs = FormatSettings::defaults());
bool TryStrToTime(const QString& text, TDateTime& value, const FormatSettings& fs = FormatSettings::defaults());
bool TryStrToDateTime(const QString& text, TDateTime& value, const FormatSettings& fs = FormatSettings::defaults());

} // namespace vornal
