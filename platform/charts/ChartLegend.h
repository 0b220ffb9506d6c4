#pragma once
// What the legend of a chart lists: the points of a pie or of a lone series,
// else one entry per series.
#include "ChartDescription.h"

#include <QColor>
#include <QString>

#include <vector>

namespace vornal {

struct LegendEntry {
    QColor color;
    QString text;
};

std::vector<LegendEntry> legendEntries(const ChartDescription& chart);

// Value texts shared by the legend, the marks and the axes.
QString chartValueText(double value, const FormatSettings& fs);
QString chartPercentText(double percent, const FormatSettings& fs);

} // namespace vornal
