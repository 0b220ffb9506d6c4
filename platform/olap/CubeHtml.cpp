/*
 * Renders a PivotResult as HTML text lines. PivotTableLines writes one header row per column
 * dimension, plus a row of measure names when there are several measures, then one body row per
 * result row. Each column node repeats once per measure in both header and body, so header and
 * value cells line up. Labels come from each PivotNode's path or grand-total flag, all text passes
 * through htmlEscape, and values use the per-measure formats from PivotMeasureFormats.
 * PivotHtmlPage wraps the table in a minimal page.
 */
#include "CubeHtml.h"

#include "Format.h"
#include "HtmlText.h"

#include <cmath>

namespace vornal::olap {

namespace {

const QString kGrandTotal = QStringLiteral("Grand Total");

// Only text is escaped; tag and cssClass are inserted as given, so callers pass fixed values for
// them.
QString cell(const char* tag, const QString& text, const QString& cssClass = {})
{
    const QString open = cssClass.isEmpty() ? QStringLiteral("<%1>").arg(QLatin1String(tag))
                                            : QStringLiteral("<%1 class=\"%2\">").arg(QLatin1String(tag), cssClass);
    return open + htmlEscape(text) + QStringLiteral("</%1>").arg(QLatin1String(tag));
}

// Column header of `node` on header row `level`: the member of that level of
// its path (the grand total names itself on the first row).
QString columnLabel(const PivotNode& node, qsizetype level)
{
    // The grand total is labelled on the first header row only, blank below.
    if (node.grandTotal)
        return level == 0 ? kGrandTotal : QString();
    // A node whose path is shorter than the number of levels, as a subtotal is, gets blank cells
    // on the deeper rows.
    return level < node.path.size() ? node.path[level] : QString();
}

// Row header in column `level`: a row shows only its own member, indented
// under the row that holds its parents.
QString rowLabel(const PivotNode& node, qsizetype level)
{
    if (node.grandTotal)
        return level == 0 ? kGrandTotal : QString();
    // Path {"East", "Paris"} shows "Paris" in header column 1 and a blank in column 0; an empty
    // non-total path matches no column and stays blank.
    return level == node.path.size() - 1 ? node.path[level] : QString();
}

} // namespace

QStringList PivotMeasureFormats(const PivotResult& result)
{
    QStringList formats;
    const size_t measures = size_t(result.measures.size());
    for (size_t m = 0; m < measures; ++m) {
        bool cents = false;
        // Values have the measure index varying fastest, so stepping by the measure count from m
        // visits only measure m: with 2 measures, measure 1 is at 1, 3, 5. The loop stops at the
        // first cell with cents.
        for (size_t i = m; i < result.values.size() && !cents; i += measures)
            if (const std::optional<double>& v = result.values[i])
                cents = std::llround(*v * 100) % 100 != 0;
        formats << (cents ? QStringLiteral("#,##0.00") : QStringLiteral("#,##0"));
    }
    return formats;
}

QStringList PivotTableLines(const PivotResult& result, const FormatSettings& format)
{
    // At least one header column and one header row even without dimensions, so the corner and the
    // measure labels still have cells.
    const qsizetype rowHeaders = std::max<qsizetype>(1, result.rowDimensions.size());
    const qsizetype columnLevels = std::max<qsizetype>(1, result.columnDimensions.size());
    const bool measureRow = result.measures.size() > 1;
    QStringList lines{QStringLiteral("<TABLE class=\"vornal-cube\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\">")};
    // One header row per column level, plus the measure-name row when there are several measures.
    for (qsizetype level = 0; level < columnLevels + (measureRow ? 1 : 0); ++level) {
        // Only the last header row shows the row dimension names in its corner cells; the others
        // stay blank.
        const bool last = level == columnLevels - 1 + (measureRow ? 1 : 0);
        QString line = QStringLiteral("<TR>");
        for (qsizetype h = 0; h < rowHeaders; ++h)
            line += cell("TH", last && h < result.rowDimensions.size() ? result.rowDimensions[h] : QString());
        for (const PivotNode& column : result.columns)
            for (const QString& measure : result.measures) {
                QString label;
                // level equals columnLevels only on the extra measure row, which exists only when
                // there are several measures.
                if (level == columnLevels)
                    label = measure;
                else if (result.columnDimensions.isEmpty())
                    label = measureRow ? QString() : measure;
                else
                    label = columnLabel(column, level);
                line += cell("TH", label);
            }
        lines << line + QStringLiteral("</TR>");
    }
    const QStringList formats = PivotMeasureFormats(result);
    for (size_t r = 0; r < result.rows.size(); ++r) {
        const PivotNode& row = result.rows[r];
        QString line = QStringLiteral("<TR>");
        for (qsizetype h = 0; h < rowHeaders; ++h)
            line += cell("TH", rowLabel(row, h));
        for (size_t c = 0; c < result.columns.size(); ++c)
            for (size_t m = 0; m < size_t(result.measures.size()); ++m) {
                // A missing value gives an empty cell instead of a zero.
                const std::optional<double>& v = result.value(r, c, m);
                // formats is indexed in the same order as result.measures, one entry per measure.
                line += cell("TD", v ? FormatFloat(formats[qsizetype(m)], *v, format) : QString(),
                             QStringLiteral("num"));
            }
        lines << line + QStringLiteral("</TR>");
    }
    lines << QStringLiteral("</TABLE>");
    return lines;
}

// The title is escaped like every cell; the table lines are inserted between BODY tags unchanged.
QStringList PivotHtmlPage(const QString& title, const PivotResult& result, const FormatSettings& format)
{
    QStringList lines{QStringLiteral("<!DOCTYPE html>"), QStringLiteral("<HTML>"), QStringLiteral("<HEAD>"),
                      QStringLiteral("<META charset=\"utf-8\">"),
                      QStringLiteral("<TITLE>%1</TITLE>").arg(htmlEscape(title)), QStringLiteral("</HEAD>"),
                      QStringLiteral("<BODY>")};
    lines << PivotTableLines(result, format);
    lines << QStringLiteral("</BODY>") << QStringLiteral("</HTML>");
    return lines;
}

} // namespace vornal::olap
