/*
 * Paints through a device whose engine keeps only text items, recording each with its position
 * mapped through the painter's current transform, its angle and its font. Every other drawing call
 * does nothing. RecordTexts owns the device for one painting, and the other functions measure or
 * filter the recorded texts afterwards.
 */
#include "PaintedTexts.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QTransform>

#include <cmath>

namespace vornal::test {

namespace {

class TextRecordingEngine : public QPaintEngine {
public:
    // AllFeatures keeps QPainter from emulating anything itself, so every drawing call reaches
    // this engine.
    TextRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // Only the transform is tracked. Text positions and angles come from it.
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & QPaintEngine::DirtyTransform)
            transform_ = state.transform();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    // Shapes and pictures are dropped; the defaults would turn them into each other.
    void drawPath(const QPainterPath&) override {}
    void drawRects(const QRect*, int) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawEllipse(const QRect&) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawPoints(const QPoint*, int) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        // Qt's y-axis points down, so the angle is negated. painter.rotate(-90) gives m11 = 0 and
        // m12 = -1, atan2 gives -90, and the result is 90, which reads upwards. Rounding residue
        // near zero is snapped to exactly 0.
        const double angle = -std::atan2(transform_.m12(), transform_.m11()) * 180 / M_PI;
        texts.push_back({item.text(), transform_.map(p), std::abs(angle) < 1e-9 ? 0 : angle, item.font()});
    }
    Type type() const override { return QPaintEngine::User; }

    PaintedTexts texts;

private:
    QTransform transform_;
};

class TextRecordingDevice : public QPaintDevice {
public:
    explicit TextRecordingDevice(QSize size) : size_(size) {}
    QPaintEngine* paintEngine() const override { return &engine; }

    mutable TextRecordingEngine engine;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            // A fixed 96 dpi makes point-sized fonts map to the same pixel sizes on every machine.
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    QSize size_;
};

} // namespace

PaintedTexts RecordTexts(QSize Size, const std::function<void(QPainter&)>& Paint)
{
    TextRecordingDevice device(Size);
    {
        QPainter painter(&device);
        Paint(painter);
    }
    return device.engine.texts;
}

QRectF TextBox(const PaintedText& Text)
{
    const QFontMetricsF metrics(Text.font);
    // The box's top lies the font's ascent above the baseline point, and its height is the font's
    // full line height.
    return QRectF(Text.at.x(), Text.at.y() - metrics.ascent(), metrics.horizontalAdvance(Text.text), metrics.height());
}

PaintedTexts TextsSaying(const PaintedTexts& Texts, const QString& Text)
{
    PaintedTexts found;
    for (const PaintedText& t : Texts)
        if (t.text == Text)
            found.push_back(t);
    return found;
}

} // namespace vornal::test
