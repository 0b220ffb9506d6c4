#pragma once
// A round dial with up to several needles, drawn with QPainter on any thread.
// Painting never throws; a failure is drawn as an error text.
#include "FormatSettings.h"

#include <QByteArray>
#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QSize>
#include <QString>

#include <vector>

namespace vornal {

struct GaugeNeedle {
    double value = 0; // not finite: no needle; outside min..max: at the end of the scale
    QColor color{255, 0, 0};

    bool operator==(const GaugeNeedle&) const = default;
};

// A coloured stretch of the scale.
struct GaugeBand {
    double from = 0;
    double to = 0;
    QColor color;

    bool operator==(const GaugeBand&) const = default;
};

struct GaugeDescription {
    double min = 0;
    double max = 100; // may be below min (a falling scale); equal to min puts every needle at the start
    std::vector<GaugeNeedle> needles; // the first is the main needle, drawn on top, its value shown in the digits
    QString caption;                  // empty: none
    std::vector<GaugeBand> bands;
    int divisions = 10;   // numbered ticks: divisions + 1
    int subDivisions = 5; // steps between two numbered ticks

    QColor outerCircle{192, 192, 192};
    QColor innerCircle{192, 192, 192};
    QColor outerRim{192, 192, 192};
    QColor digitBackground{192, 192, 192};
    QColor digits{128, 128, 128};
    QColor needleCentre{128, 128, 128};
    QColor needleCentreEnd{192, 192, 192};
    QColor arc{255, 165, 0};
    QColor ticks{128, 128, 128};
    QColor font{128, 128, 128};
    QColor valueFont{128, 128, 128};

    FormatSettings format = FormatSettings::defaults();

    // Equal descriptions paint the same picture.
    bool operator==(const GaugeDescription&) const = default;
};

// The scale runs clockwise over 270 degrees from the lower left (225 degrees,
// counter-clockwise from three o'clock) to the lower right (-45 degrees).
inline constexpr double kGaugeStartAngle = 225;
inline constexpr double kGaugeSweep = 270;

// Direction of a needle showing value, in degrees counter-clockwise from three o'clock.
double gaugeNeedleAngle(const GaugeDescription& gauge, double value);

void paintGauge(QPainter& painter, const QRectF& rect, const GaugeDescription& gauge) noexcept;
QImage renderGauge(const GaugeDescription& gauge, const QSize& size);
QByteArray renderGaugePng(const GaugeDescription& gauge, const QSize& size);

} // namespace vornal
