#pragma once
// Records QPainter drawing as enhanced-metafile records in device pixels.
// Writer rules: pens are created with CREATEPEN only; the window and viewport
// origins are never set (a replay scales coordinates, not those origins); the
// painter's transform is applied to the coordinates before they are written.
// Linear and radial gradients are written as comment records of our own
// (EmfGradientFill.h); fills the records cannot express otherwise (patterns,
// opacity, conical gradients) are left to QPainter, which hands them over as
// images; large images are stored as PNG.
#include <QBrush>
#include <QFont>
#include <QPaintEngine>
#include <QPen>
#include <QTransform>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QPainterPath;

namespace vornal::emf {

class EmfPaintDevice;
class EmfRecorder;

class EmfPaintEngine final : public QPaintEngine {
public:
    EmfPaintEngine();
    ~EmfPaintEngine() override;

    bool begin(QPaintDevice* device) override;
    bool end() override;
    void updateState(const QPaintEngineState& state) override;

    using QPaintEngine::drawEllipse;
    using QPaintEngine::drawLines;
    using QPaintEngine::drawPoints;
    using QPaintEngine::drawPolygon;
    using QPaintEngine::drawRects;
    void drawRects(const QRectF* rects, int count) override;
    void drawLines(const QLineF* lines, int count) override;
    void drawEllipse(const QRectF& rect) override;
    void drawPath(const QPainterPath& path) override;
    void drawPoints(const QPointF* points, int count) override;
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override;
    void drawPixmap(const QRectF& r, const QPixmap& pixmap, const QRectF& sr) override;
    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags flags) override;
    void drawTextItem(const QPointF& p, const QTextItem& textItem) override;
    Type type() const override { return QPaintEngine::User; }

    struct LogPen {
        std::uint32_t style;
        std::int32_t width;
        std::uint32_t color;
        bool operator==(const LogPen&) const = default;
    };
    struct LogBrush {
        std::uint32_t style;
        std::uint32_t color;
        bool operator==(const LogBrush&) const = default;
    };
    struct LogFont {
        std::int32_t height;
        std::int32_t width; // 0: the font's own; else the stretched average character width
        std::int32_t escapement;
        std::int32_t weight;
        bool italic;
        QString face;
        bool operator==(const LogFont&) const = default;
    };

private:
    // A created object and the handle slot it occupies.
    template <typename T> struct Selected {
        T value;
        std::uint32_t handle;
    };

    void add(const QByteArray& record);
    std::uint32_t allocateHandle();
    void replaceObject(std::optional<std::uint32_t> oldHandle, std::uint32_t newHandle);
    void selectPen();
    void selectBrush();
    void selectFont(const LogFont& font);
    void setTextColor(const QColor& color);
    void setFillMode(Qt::FillRule rule);
    void setStretchMode(bool smooth);
    void applyClip();
    qreal transformScale() const;
    bool isAxisAligned() const { return xf_.type() <= QTransform::TxScale; }

    void emitBox(std::uint32_t type, const QRectF& deviceRect);
    void emitShapeBox(std::uint32_t type, const QRectF& rect);
    void emitPoly(std::uint32_t type32, const QPolygonF& devicePoints, int minimum = 2);
    void emitFigures(const QPainterPath& devicePath);
    void emitDevicePath(const QPainterPath& devicePath, bool fill, bool stroke);
    // Whether the brush or the pen paints a gradient.
    bool paintsGradient() const;
    void emitGradientFill(const QPainterPath& devicePath, const QBrush& brush);
    void emitImage(const QRect& deviceRect, const QImage& image);

    EmfPaintDevice* device_ = nullptr;
    std::unique_ptr<EmfRecorder> recorder_;
    std::vector<bool> handles_;

    QTransform xf_;
    QPen pen_;
    QBrush brush_;
    bool smoothImages_ = false;
    bool clipDirty_ = false;

    std::optional<Selected<LogPen>> selectedPen_;
    std::optional<Selected<LogBrush>> selectedBrush_;
    std::optional<Selected<LogFont>> selectedFont_;
    std::optional<std::uint32_t> textColor_;
    std::optional<Qt::FillRule> fillRule_;
    std::optional<bool> smoothMode_;
};

} // namespace vornal::emf
