#pragma once
// A page recorded as an enhanced metafile: paint on it with QPainter, then take
// the metafile bytes with data(). Coordinates are device pixels at the given
// resolution. Each painting session starts the page anew.
#include <QByteArray>
#include <QPaintDevice>
#include <QSize>
#include <memory>

namespace vornal::emf {

class EmfPaintEngine;

class EmfPaintDevice : public QPaintDevice {
public:
    EmfPaintDevice(QSize sizePixels, int dpiX, int dpiY);
    ~EmfPaintDevice() override;
    EmfPaintDevice(const EmfPaintDevice&) = delete;
    EmfPaintDevice& operator=(const EmfPaintDevice&) = delete;

    QPaintEngine* paintEngine() const override;
    QSize size() const { return size_; }
    int dpiX() const { return dpiX_; }
    int dpiY() const { return dpiY_; }
    // The metafile of the last finished painting session; an empty page before any.
    const QByteArray& data() const { return data_; }

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    friend class EmfPaintEngine;
    QSize size_;
    int dpiX_;
    int dpiY_;
    QByteArray data_;
    mutable std::unique_ptr<EmfPaintEngine> engine_;
};

} // namespace vornal::emf
