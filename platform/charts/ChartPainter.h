#pragma once
// Draws a chart description with QPainter into any paint device (a widget, a
// printed page, an image), on any thread. Painting never throws: a failure is
// drawn as an error text. Text needs a QGuiApplication (the offscreen platform
// will do); without one only the background is drawn.
#include "ChartDescription.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSize>

namespace vornal {

// What painting drew, for callers that lay things out around it.
struct ChartPaintReport {
    QRectF pie; // the pie's ellipse without a moved-out slice; empty when no pie was drawn
    double pieDiameter() const { return pie.width(); }
};

void paintChart(QPainter& painter, const QRectF& rect, const ChartDescription& chart,
                ChartPaintReport* report = nullptr) noexcept;

// The chart drawn into a new image of the given size (a null image for an empty size).
QImage renderChart(const ChartDescription& chart, const QSize& size, ChartPaintReport* report = nullptr);
// The same image as PNG data (empty for an empty size).
QByteArray renderChartPng(const ChartDescription& chart, const QSize& size);

} // namespace vornal
