#pragma once
// Shared helpers of the chart, gauge and comparison painters: fonts scaled to
// the device, text placement, colour shades and the error text.
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace vornal::paintkit {

// Fonts need a QGuiApplication; without one the painters draw no text.
bool fontsAvailable();

// Device pixels per 96-dpi pixel, so that a printed page looks like the screen.
double deviceUnit(const QPainter& painter);

QFont font(double unit, double pixels, bool bold = false);

// Restores the painter however the block is left.
class StateGuard {
public:
    explicit StateGuard(QPainter& painter) : painter_(painter) { painter_.save(); }
    ~StateGuard() { painter_.restore(); }
    StateGuard(const StateGuard&) = delete;
    StateGuard& operator=(const StateGuard&) = delete;

private:
    QPainter& painter_;
};

// Rectangle of a text of the given size around its anchor (the origin): centred
// below it for angle 0 on a horizontal axis, else ending at it, rotated by
// angle degrees counter-clockwise about it.
QRectF anchoredTextRect(QSizeF size, bool centredBelow);
QRectF rotatedTextBounds(QSizeF size, int angle, bool centredBelow);
void drawAnchoredText(QPainter& painter, QPointF anchor, const QString& text, int angle, bool centredBelow);

// A white image to paint on (null for an empty size).
QImage whiteImage(const QSize& size);

// Fills rect white and writes message in it; used when painting fails.
void drawError(QPainter& painter, const QRectF& rect, const QString& message);

} // namespace vornal::paintkit
