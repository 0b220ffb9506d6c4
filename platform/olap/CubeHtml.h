#pragma once
// The HTML page of a pivot result: one table whose opening "<TABLE" and
// closing "</TABLE>" stand on lines of their own, one table row per line,
// every name and value escaped, numbers formatted with the given settings.
#include "FormatSettings.h"
#include "Pivot.h"

namespace vornal::olap {

// The number format of each measure: two decimals on all its cells when any
// of them has cents, none otherwise ("1,250.50" beside "1,100.00"; counts as
// whole numbers).
QStringList PivotMeasureFormats(const PivotResult& result);

QStringList PivotTableLines(const PivotResult& result, const FormatSettings& format);
QStringList PivotHtmlPage(const QString& title, const PivotResult& result, const FormatSettings& format);

} // namespace vornal::olap
