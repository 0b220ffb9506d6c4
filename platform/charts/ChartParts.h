#pragma once
// The pieces the chart painter puts together; each draws into the area it is given.
#include "ChartDescription.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>

namespace vornal::chartparts {

// Draws the legend at its side of area and takes its strip from area; answers
// its box (empty when none was drawn: no entries, or no room left for it
// beside the plot).
QRectF drawLegend(QPainter& painter, double unit, const ChartDescription& chart, QRectF& area);

// Answers the pie's ellipse as drawn (without a moved-out slice); empty when none was drawn.
// The pie and its marks use the area around the legend's box. The pie is at
// least minimumDiameter across where the area allows, its marks shortened for
// it, unless at half of that or more they show whole.
QRectF paintPie(QPainter& painter, double unit, const ChartDescription& chart, const QRectF& area, const QRectF& legend,
                double minimumDiameter);
void paintAxisChart(QPainter& painter, double unit, const ChartDescription& chart, const QRectF& area);

// A value or label text in the boxed style of point marks, its box around anchor
// on the side given by direction (+1 right/below, -1 left/above).
QRectF markRect(const QFontMetricsF& metrics, const QString& text, QPointF anchor, Qt::Orientation along, int direction);
void drawMark(QPainter& painter, const QRectF& box, const QString& text);

} // namespace vornal::chartparts
