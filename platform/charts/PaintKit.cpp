/*
 * Painting helpers for the chart painters: fonts scaled to the device, text rectangles anchored at
 * a point and optionally rotated, a white canvas and an error panel. Measuring with
 * rotatedTextBounds and drawing with drawAnchoredText both go through anchoredTextRect, so the
 * bounds match the drawn text.
 */
#include "PaintKit.h"

#include <QGuiApplication>
#include <QPaintDevice>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace vornal::paintkit {

bool fontsAvailable()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

double deviceUnit(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    if (!device)
        return 1;
    const int dpi = device->logicalDpiY();
    // 192 dpi gives 2; devices below 96 dpi keep 1 so that text never shrinks.
    return dpi > 0 ? std::max(1.0, dpi / 96.0) : 1;
}

QFont font(double unit, double pixels, bool bold)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels * unit))));
    f.setBold(bold);
    return f;
}

QRectF anchoredTextRect(QSizeF size, bool centredBelow)
{
    if (centredBelow)
        return QRectF(-size.width() / 2, 0, size.width(), size.height());
    // Otherwise the text ends at the anchor and is centred on it vertically.
    return QRectF(-size.width(), -size.height() / 2, size.width(), size.height());
}

QRectF rotatedTextBounds(QSizeF size, int angle, bool centredBelow)
{
    // Centring below applies only to unrotated text; multiples of 360, including -360, count as
    // unrotated.
    const bool below = centredBelow && angle % 360 == 0;
    // The angle is negated because Qt turns positive angles clockwise on a y-down device.
    return QTransform().rotate(-angle).mapRect(anchoredTextRect(size, below));
}

void drawAnchoredText(QPainter& painter, QPointF anchor, const QString& text, int angle, bool centredBelow)
{
    const QSizeF size = QFontMetricsF(painter.font()).size(Qt::TextSingleLine, text);
    const bool below = centredBelow && angle % 360 == 0;
    StateGuard guard(painter);
    painter.translate(anchor);
    painter.rotate(-angle);
    painter.drawText(anchoredTextRect(size, below), Qt::AlignCenter | Qt::TextSingleLine, text);
}

QImage whiteImage(const QSize& size)
{
    if (size.isEmpty())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull())
        image.fill(Qt::white);
    return image;
}

void drawError(QPainter& painter, const QRectF& rect, const QString& message)
{
    // This runs when painting has already failed, so any further exception is swallowed.
    try {
        StateGuard guard(painter);
        painter.setClipRect(rect);
        painter.fillRect(rect, Qt::white);
        // Without fonts the white panel is still shown.
        if (!fontsAvailable())
            return;
        painter.setFont(font(deviceUnit(painter), 12));
        painter.setPen(QColor(192, 0, 0));
        painter.drawText(rect.adjusted(8, 8, -8, -8), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, message);
    } catch (...) {
        // Nothing more can be shown.
    }
}

} // namespace vornal::paintkit
