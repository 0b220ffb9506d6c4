#pragma once
// The device context a metafile is played onto: the GDI drawing state (current
// position, text alignment and colour, background, fill and arc modes, map mode,
// path bracket, clip region) over a QPainter. Coordinates are logical
// coordinates of the map mode; the painter's own transform at creation stays
// underneath.
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QPoint>
#include <QPolygonF>
#include <QRegion>
#include <QTransform>
#include <cstdint>
#include <optional>
#include <vector>

class QPainter;

namespace vornal {

// A logical font as the metafile gives it; lengths in logical units.
struct EmfLogFont {
    std::int32_t height = 0;
    std::int32_t width = 0;
    std::int32_t escapement = 0; // tenths of a degree, counter-clockwise
    std::int32_t weight = 0;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QString face;
};

class EmfCanvas {
public:
    explicit EmfCanvas(QPainter& painter);
    EmfCanvas(const EmfCanvas&) = delete;
    EmfCanvas& operator=(const EmfCanvas&) = delete;

    QPainter& painter() { return painter_; }

    // Objects
    void setPen(const QPen& pen);
    void setBrush(const QBrush& brush);
    void setLogFont(const EmfLogFont& font);
    QColor brushColor() const;

    // State
    void setMapMode(std::uint32_t mode);
    void setWindowExt(QPoint extent);
    void setWindowOrg(QPoint origin);
    void setViewportExt(QPoint extent);
    void setViewportOrg(QPoint origin);
    void setBkMode(std::uint32_t mode);
    void setBkColor(const QColor& color);
    void setStretchMode(std::uint32_t mode);
    void setTextAlign(std::uint32_t align) { textAlign_ = align; }
    void setPolyFillMode(std::uint32_t mode);
    void setArcDirection(std::uint32_t direction) { clockwise_ = direction == 2; }
    void setTextColor(const QColor& color) { textColor_ = color; }

    // Path bracket
    void beginPath();
    void endPath() { recording_ = false; }
    void abortPath();
    void fillPath();
    void strokePath();
    void strokeAndFillPath();
    void selectClipPath(std::uint32_t mode);

    // Clip region
    void excludeClipRect(const QRectF& corners);
    void intersectClipRect(const QRectF& corners);
    void resetClip();

    // Drawing; boxes are given by their two corners.
    void moveTo(QPointF p);
    void lineTo(QPointF p);
    void rectangle(const QRectF& corners);
    void ellipse(const QRectF& corners);
    void roundRect(const QRectF& corners, QSizeF corner);
    void arc(const QRectF& corners, QPointF start, QPointF end);
    void chord(const QRectF& corners, QPointF start, QPointF end);
    void pie(const QRectF& corners, QPointF start, QPointF end);
    void arcTo(const QRectF& corners, QPointF start, QPointF end);
    void angleArc(QPointF center, qreal radius, qreal startAngle, qreal sweepAngle);
    void setPixel(QPointF p, const QColor& color);
    void floodFill(QPointF p, const QColor& color, std::uint32_t mode);
    void polyBezier(const QPolygonF& points);
    void polyBezierTo(const QPolygonF& points);
    void polygon(const QPolygonF& points);
    void polyline(const QPolygonF& points);
    void polylineTo(const QPolygonF& points);
    // Raster operations onto a destination given as position and signed size.
    void patBlt(const QRectF& dest, std::uint32_t rop);
    // Fills a shape with a brush of its own, without an outline.
    void fillWith(const QPainterPath& shape, const QBrush& brush);
    void stretchBlt(const QRectF& dest, const QImage& source, std::uint32_t rop);
    void textOut(QPointF reference, std::uint32_t options, const QRectF& corners, const QString& text,
                 const std::optional<std::vector<int>>& spacing);

private:
    struct ArcAngles {
        QRectF box;
        qreal start;
        qreal sweep;
    };
    ArcAngles arcAngles(const QRectF& corners, QPointF start, QPointF end) const;
    void drawShape(const QPainterPath& shape, bool fill, bool fromPosition = false);
    void fillAsPicture(const QPainterPath& shape, const QBrush& brush);
    void appendToPath(const QPainterPath& figure, bool fromPosition = false);
    void fillStroke(bool fill, bool stroke);
    void applyMapping();
    void applyClip();
    QRegion regionOf(const QRectF& corners) const;
    QRegion regionOf(const QPainterPath& logicalPath) const;
    QRegion everything() const;
    bool rasterOps() const;

    QPainter& painter_;
    QTransform baseWorld_;
    QRect area_;
    QTransform mapping_;
    std::optional<QRegion> clip_;
    std::optional<QRegion> initialClip_;

    std::uint32_t mapMode_ = 1;
    QPoint windowOrg_, viewportOrg_;
    QPoint windowExt_{1, 1}, viewportExt_{1, 1};

    QPointF position_;
    std::uint32_t textAlign_ = 0;
    bool clockwise_ = false;
    bool opaque_ = true;
    QColor bkColor_ = Qt::white;
    QColor textColor_ = Qt::black;
    int escapement_ = 0;
    Qt::FillRule fillRule_ = Qt::OddEvenFill;

    bool recording_ = false;
    std::optional<QPainterPath> path_;
};

} // namespace vornal
