/*
 * Implements the metafile page as a Qt paint device. The constructor clamps the size and both
 * resolutions to at least 1 and stores a finished, empty recording, so data() holds a valid page
 * before any painting. paintEngine() creates one engine on first use and hands out the same engine
 * every time after that. metric() answers QPainter's questions from the stored size and dots per
 * inch.
 */
#include "EmfPaintDevice.h"

#include "EmfPaintEngine.h"
#include "EmfRecordWriter.h"

#include <climits>
#include <cmath>

namespace vornal::emf {

EmfPaintDevice::EmfPaintDevice(QSize sizePixels, int dpiX, int dpiY)
    : size_(sizePixels.expandedTo(QSize(1, 1))), dpiX_(std::max(dpiX, 1)), dpiY_(std::max(dpiY, 1)),
      data_(EmfRecorder(size_, dpiX_, dpiY_).finish())
{
}

EmfPaintDevice::~EmfPaintDevice() = default;

QPaintEngine* EmfPaintDevice::paintEngine() const
{
    if (!engine_)
        engine_ = std::make_unique<EmfPaintEngine>();
    return engine_.get();
}

int EmfPaintDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return size_.width();
    case PdmHeight:
        return size_.height();
    case PdmWidthMM:
        // Converts pixels to millimetres through the resolution. For example, 1000 px at 96 dpi
        // gives 1000 * 25.4 / 96 = 264.58, which rounds to 265.
        return int(std::lround(size_.width() * 25.4 / dpiX_));
    case PdmHeightMM:
        return int(std::lround(size_.height() * 25.4 / dpiY_));
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmPhysicalDpiX:
        return dpiX_;
    case PdmDpiY:
    case PdmPhysicalDpiY:
        return dpiY_;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
    }
    return 0;
}

} // namespace vornal::emf
