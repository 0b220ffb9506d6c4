/*
 * Gives the tests two ways to get a page and two ways to get a picture. record() runs a Scene on
 * an EmfPaintDevice and returns its bytes, while metafile() uses an EmfRecorder to put records
 * started with rec() between a header and the end record. replay() plays such bytes with
 * TEMFParser onto a white image, and paintDirect() paints a Scene onto a white image of its own,
 * so differingPixels() can compare the two. ReplayOptions is copied into the parser before
 * LoadFromData and Play are called, in that order.
 */
#pragma once
// Helpers for the metafile replay tests: record a scene, replay it, paint it
// directly, compare images, and lay out records by hand.
#include "EmfFormat.h"
#include "EmfPaintDevice.h"
#include "EmfRecordWriter.h"
#include "dsEMFParser.h"

#include <QImage>
#include <QPainter>
#include <functional>

namespace vornal::emftest {

using Scene = std::function<void(QPainter&)>;

// An RGB32 image filled white, the common background of direct and replayed pictures.
inline QImage whiteImage(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

inline QByteArray record(const Scene& scene, QSize size, int dpi = 96)
{
    // The same dpi goes to both axes, and the painter is ended before data() is read.
    emf::EmfPaintDevice page(size, dpi, dpi);
    QPainter painter(&page);
    scene(painter);
    painter.end();
    return page.data();
}

inline QImage paintDirect(const Scene& scene, QSize size)
{
    QImage image = whiteImage(size);
    QPainter painter(&image);
    scene(painter);
    return image;
}

struct ReplayOptions {
    double scaleX = 1.0;
    double scaleY = 1.0;
    int offsetX = 0;
    int offsetY = 0;
    TOnParseText onParseText;
};

inline QImage replay(const QByteArray& data, QSize size, const ReplayOptions& options = {})
{
    QImage image = whiteImage(size);
    QPainter painter(&image);
    TEMFParser parser(painter);
    // Options go into the parser before loading; the defaults leave the page unscaled and
    // unshifted, with a default-constructed text handler.
    parser.ScaleX = options.scaleX;
    parser.ScaleY = options.scaleY;
    parser.OffsetX = options.offsetX;
    parser.OffsetY = options.offsetY;
    parser.OnParseText = options.onParseText;
    parser.LoadFromData(data);
    parser.Play();
    return image;
}

// Pixels where some colour channel differs by more than tolerance.
inline int differingPixels(const QImage& a, const QImage& b, int tolerance = 8)
{
    // Images of different sizes count as differing at every pixel of a.
    if (a.size() != b.size())
        return a.width() * a.height();
    // Both sides are converted to RGB32 first, so any source format is compared by its converted
    // colours.
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance
                || std::abs(qBlue(p) - qBlue(q)) > tolerance)
                ++count;
        }
    }
    return count;
}

inline int nonWhitePixels(const QImage& image)
{
    // Tolerance 0, so any channel off white counts.
    return differingPixels(image, whiteImage(image.size()), 0);
}

// A metafile of hand-made records between a header and the end record.
inline QByteArray metafile(const QList<QByteArray>& records, int handles = 8, QSize size = {200, 150})
{
    emf::EmfRecorder recorder(size, 96, 96);
    // The recorder gets handles - 1: 7 for the default of 8, and 1 when a test asks for 2.
    recorder.useHandle(std::uint32_t(handles - 1));
    for (const QByteArray& r : records)
        recorder.add(r);
    return recorder.finish();
}

// Starts a record of the given type; callers chain field writers and end with finish().
inline emf::EmfRecordBuilder rec(std::uint32_t type)
{
    return emf::EmfRecordBuilder(type);
}

} // namespace vornal::emftest
