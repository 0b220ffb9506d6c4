#pragma once
// The HTML page of a pivot result: one table whose opening "<TABLE" and
// closing "</TABLE>" stand on lines of their own, one table row per line,
// every name and value escaped, numbers formatted with the given settings.
#include "FormatSettings.h"
#include "Pivot.h"

namespace vornal::olap {

QStringList PivotTableLines(const PivotResult& result, const FormatSettings& format);
QStringList PivotHtmlPage(const QString& title, const PivotResult& result, const FormatSettings& format);

} // namespace vornal::olap
