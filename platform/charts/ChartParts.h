#pragma once
// The pieces the chart painter puts together; each draws into the area it is given.
#include "ChartDescription.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>

namespace vornal::chartparts {

// Draws the legend at its side of area and takes its room from area.
void drawLegend(QPainter& painter, double unit, const ChartDescription& chart, QRectF& area);

// Answers the pie's ellipse as drawn (without a moved-out slice); empty when none was drawn.
// The pie is at least minimumDiameter across where the area allows, its marks
// shortened for it, unless at half of that or more they show whole.
QRectF paintPie(QPainter& painter, double unit, const ChartDescription& chart, const QRectF& area, double minimumDiameter);
void paintAxisChart(QPainter& painter, double unit, const ChartDescription& chart, const QRectF& area);

// A value or label text in the boxed style of point marks, its box around anchor
// on the side given by direction (+1 right/below, -1 left/above).
QRectF markRect(const QFontMetricsF& metrics, const QString& text, QPointF anchor, Qt::Orientation along, int direction);
void drawMark(QPainter& painter, const QRectF& box, const QString& text);

} // namespace vornal::chartparts
