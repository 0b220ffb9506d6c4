/*
 * Paints the logo as PNG bytes for a requested size and caches them by size, so each size is
 * painted at most once per process.
 */
#include "ProductLogo.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPainter>

namespace vornal {

namespace {

// Three rising bars and a trend line on the black header.
QByteArray paintLogo(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const int side = qMin(w, h);
    // The drawing fits the largest centred square: a 100x60 request gives side 60, in a box from x
    // 20 to 80.
    const QRectF box((w - side) / 2.0, (h - side) / 2.0, side, side);
    const qreal bar = side / 5.0;
    const QColor colors[] = {QColor(0x2e, 0x86, 0xde), QColor(0x27, 0xae, 0x60), QColor(0xf3, 0x9c, 0x12)};
    for (int i = 0; i < 3; ++i) {
        const qreal height = side * (0.35 + 0.25 * i);
        // Each bar is a fifth of the side wide and starts 0.5, 2 or 3.5 bar widths in; the bars
        // are 35, 60 and 85 percent of the side tall.
        p.fillRect(QRectF(box.left() + bar * (0.5 + 1.5 * i), box.bottom() - height, bar, height), colors[i]);
    }
    p.setPen(QPen(Qt::white, qMax(1.0, side / 16.0)));
    p.drawLine(QPointF(box.left() + bar, box.bottom() - side * 0.45), QPointF(box.right() - bar * 0.5, box.top() + bar * 0.5));
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

QByteArray LogoPng(int w, int h)
{
    static QMutex mutex;
    static QHash<quint64, QByteArray> cache;
    // Width goes in the upper 32 bits and height in the lower, so each pair gets its own key.
    const quint64 key = (quint64(quint32(w)) << 32) | quint32(h);
    QMutexLocker lock(&mutex);
    auto it = cache.constFind(key);
    // Painting under the lock means concurrent first requests for a size paint it only once.
    if (it == cache.constEnd())
        it = cache.insert(key, paintLogo(w, h));
    return *it;
}

} // namespace vornal
