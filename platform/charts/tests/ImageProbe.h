/*
 * All helpers read pixels one at a time through QImage::pixel and compare red, green and blue
 * exactly, so their cost grows with the area scanned. A colour comparison ignores alpha.
 */
#pragma once
// Pixel counting on rendered images.
#include "TestPaths.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

namespace vornal::test {

// Only red, green and blue are compared, so a translucent pixel matches an opaque colour with the
// same channels.
inline bool sameColor(QRgb pixel, const QColor& color)
{
    return qRed(pixel) == color.red() && qGreen(pixel) == color.green() && qBlue(pixel) == color.blue();
}

// A null area means the whole image. Any area is clipped to the image, so a window reaching past
// an edge counts only its overlap. For example, QRect(-3, -3, 7, 7) counts x and y from 0 to 3,
// which is 16 pixels, and an area fully outside counts 0.
inline int countPixels(const QImage& image, const std::function<bool(QRgb)>& match, QRect area = {})
{
    if (area.isNull())
        area = image.rect();
    area &= image.rect();
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (match(image.pixel(x, y)))
                ++count;
    return count;
}

inline int countColor(const QImage& image, const QColor& color, QRect area = {})
{
    return countPixels(image, [&](QRgb p) { return sameColor(p, color); }, area);
}

// Bounding box of the pixels of exactly this colour (null when there are none).
inline QRect colorBounds(const QImage& image, const QColor& color)
{
    // Uniting a null QRect with a pixel gives that pixel, so the first match at (5, 7) yields
    // QRect(5, 7, 1, 1), and later matches grow the box.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (sameColor(image.pixel(x, y), color))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// Regions of touching pixels of exactly this colour with at least minPixels each.
inline int countColorRegions(const QImage& image, const QColor& color, int minPixels)
{
    // One flag per pixel in row-major order. The size_t products avoid int overflow on large
    // images.
    std::vector<char> seen(size_t(image.width()) * size_t(image.height()), 0);
    int regions = 0;
    for (int y0 = 0; y0 < image.height(); ++y0)
        for (int x0 = 0; x0 < image.width(); ++x0) {
            if (seen[size_t(y0) * size_t(image.width()) + size_t(x0)] || !sameColor(image.pixel(x0, y0), color))
                continue;
            int pixels = 0;
            // An iterative flood fill with an explicit stack, joining only the four side
            // neighbours, so pixels touching diagonally form separate regions.
            std::vector<QPoint> todo{{x0, y0}};
            // Pixels are marked when pushed, not when popped, so no pixel enters the stack twice
            // or is counted twice.
            seen[size_t(y0) * size_t(image.width()) + size_t(x0)] = 1;
            while (!todo.empty()) {
                const QPoint p = todo.back();
                todo.pop_back();
                ++pixels;
                for (const QPoint next : {p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1), p - QPoint(0, 1)}) {
                    if (!image.rect().contains(next))
                        continue;
                    char& mark = seen[size_t(next.y()) * size_t(image.width()) + size_t(next.x())];
                    if (!mark && sameColor(image.pixel(next), color)) {
                        mark = 1;
                        todo.push_back(next);
                    }
                }
            }
            // A region below minPixels adds nothing, but its pixels stay marked, so none of them
            // starts a new search.
            regions += pixels >= minPixels;
        }
    return regions;
}

// Mean position of the pixels of this colour.
inline QPointF colorCentroid(const QImage& image, const QColor& color)
{
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (sameColor(image.pixel(x, y), color)) {
                sx += x;
                sy += y;
                ++n;
            }
    // With no matching pixel, the result is (0, 0), the same as a real centroid at the corner.
    return n ? QPointF(sx / n, sy / n) : QPointF();
}

// Sample images go to the build folder for a person to look at.
inline QString samplePath(const QString& name)
{
    // The folder comes from the build-time VORNAL_BINARY_DIR macro and is created on demand. The
    // result of mkpath is not checked.
    const QString dir = QStringLiteral(VORNAL_BINARY_DIR "/chart-samples");
    QDir().mkpath(dir);
    return dir + u'/' + name;
}

} // namespace vornal::test
