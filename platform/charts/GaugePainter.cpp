/*
 * Paints a round gauge through the Dial helper. Dial takes the rect's centre and a radius one
 * device unit inside half the rect's smaller side, and sizes everything as a share of that radius
 * through r(). paint draws in layers: the case, the coloured bands, the scale arc and ticks, and
 * the texts with the digit box. The needles come next, from last to first so that the first lands
 * on top, and the centre cap goes over them all. Values become angles through scaleShare, which
 * clamps them to the scale; gaugeNeedleAngle uses the same mapping. renderGauge and renderGaugePng
 * wrap paintGauge to draw into a new white image.
 */
#include "GaugePainter.h"

#include "PaintKit.h"
#include "PngEncoder.h"

#include "Format.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vornal {

namespace {

// Gives the value's share of the scale in 0..1. A NaN value, or a span that is 0 or not finite,
// gives 0, the start. For example, min 0 and max 100 give value 25 the share 0.25. A falling
// scale, min 100 and max 0, gives value 25 the share (25-100)/(-100) = 0.75. Infinite values clamp
// to an end.
double scaleShare(const GaugeDescription& gauge, double value)
{
    const double span = gauge.max - gauge.min;
    if (std::isnan(value) || !std::isfinite(span) || span == 0)
        return 0;
    const double share = (value - gauge.min) / span;
    return std::isnan(share) ? 0 : std::clamp(share, 0.0, 1.0);
}

QPointF polar(QPointF centre, double radius, double degrees)
{
    const double a = degrees * std::numbers::pi / 180;
    // The y term is negated because screen y grows downward, which makes degrees count
    // counter-clockwise from three o'clock. For example, 225 points to the lower left.
    return centre + QPointF(std::cos(a) * radius, -std::sin(a) * radius);
}

QString scaleText(double value, const FormatSettings& fs)
{
    return FormatFloat(QStringLiteral("#,##0.##"), value, fs);
}

class Dial {
public:
    // For example, a 200×160 rect with unit 1 gets radius 80-1 = 79.
    Dial(QPainter& painter, const QRectF& rect, const GaugeDescription& gauge)
        : p_(painter), gauge_(gauge), centre_(rect.center()),
          radius_(std::min(rect.width(), rect.height()) / 2 - paintkit::deviceUnit(painter))
    {
    }

    void paint()
    {
        // A dial whose radius is under 4 is not drawn at all.
        if (radius_ < 4)
            return;
        drawCase();
        drawBands();
        drawScale();
        drawTexts();
        for (int i = static_cast<int>(gauge_.needles.size()) - 1; i >= 0; --i)
            drawNeedle(gauge_.needles[i]);
        drawCentre();
    }

private:
    double r(double share) const { return radius_ * share; }

    // There are three layers: a ring with a diagonal gradient filling the full radius, a rim line
    // at 0.935, and the face at 0.92 with a radial gradient whose highlight sits above the centre.
    void drawCase()
    {
        p_.setPen(Qt::NoPen);
        QLinearGradient outer(centre_ - QPointF(radius_, radius_), centre_ + QPointF(radius_, radius_));
        outer.setColorAt(0, gauge_.outerCircle.lighter(135));
        outer.setColorAt(1, gauge_.outerCircle.darker(135));
        p_.setBrush(outer);
        p_.drawEllipse(centre_, radius_, radius_);

        p_.setPen(QPen(gauge_.outerRim.darker(120), r(0.02)));
        p_.setBrush(Qt::NoBrush);
        p_.drawEllipse(centre_, r(0.935), r(0.935));

        QRadialGradient face(centre_ - QPointF(0, r(0.3)), r(1.1));
        face.setColorAt(0, gauge_.innerCircle.lighter(130));
        face.setColorAt(1, gauge_.innerCircle);
        p_.setPen(Qt::NoPen);
        p_.setBrush(face);
        p_.drawEllipse(centre_, r(0.92), r(0.92));
    }

    // Qt arcs take angles in sixteenths of a degree, counted counter-clockwise, so the negative
    // span runs clockwise along the scale. For example, shares 0 to 0.5 start at 225 with a span
    // of -135, which ends straight up at 90.
    void drawArc(double radius, double fromShare, double toShare, const QPen& pen)
    {
        const QRectF box(centre_.x() - radius, centre_.y() - radius, 2 * radius, 2 * radius);
        const double start = kGaugeStartAngle - fromShare * kGaugeSweep;
        const double span = -(toShare - fromShare) * kGaugeSweep;
        p_.setPen(pen);
        p_.setBrush(Qt::NoBrush);
        p_.drawArc(box, static_cast<int>(std::lround(start * 16)), static_cast<int>(std::lround(span * 16)));
    }

    void drawBands()
    {
        for (const GaugeBand& band : gauge_.bands) {
            // Bands with a non-finite end are skipped. Reversed ends are drawn the same way as
            // ordered ones, and ends past the scale are clamped to it.
            if (!std::isfinite(band.from) || !std::isfinite(band.to))
                continue;
            const double a = scaleShare(gauge_, band.from), b = scaleShare(gauge_, band.to);
            drawArc(r(0.71), std::min(a, b), std::max(a, b), QPen(band.color, r(0.06), Qt::SolidLine, Qt::FlatCap));
        }
    }

    // The counts are clamped, which bounds the tick loop at 100×20 steps and avoids dividing by 0.
    int divisions() const { return std::clamp(gauge_.divisions, 1, 100); }
    int subDivisions() const { return std::clamp(gauge_.subDivisions, 1, 20); }

    void drawScale()
    {
        drawArc(r(0.80), 0, 1, QPen(gauge_.arc, std::max(1.0, r(0.025)), Qt::SolidLine, Qt::FlatCap));
        // For example, 10 divisions of 5 make 50 steps: 51 ticks, 5.4 degrees apart, with every
        // fifth one long.
        const int steps = divisions() * subDivisions();
        for (int i = 0; i <= steps; ++i) {
            const bool major = i % subDivisions() == 0;
            const double angle = kGaugeStartAngle - kGaugeSweep * i / steps;
            p_.setPen(QPen(gauge_.ticks, std::max(1.0, r(major ? 0.018 : 0.008)), Qt::SolidLine, Qt::FlatCap));
            p_.drawLine(polar(centre_, r(0.79), angle), polar(centre_, r(major ? 0.67 : 0.73), angle));
        }
    }

    void drawTexts()
    {
        if (!paintkit::fontsAvailable())
            return;
        // The numbers are sized by the radius, a tenth of it but at least 1, not by the device
        // unit.
        QFont numbers = paintkit::font(1, std::max(1.0, r(0.1)));
        p_.setFont(numbers);
        p_.setPen(gauge_.font);
        const double boxSize = r(0.3);
        for (int i = 0; i <= divisions(); ++i) {
            // A falling scale gives falling numbers, because each label is min plus a share of
            // max-min.
            const double value = gauge_.min + (gauge_.max - gauge_.min) * i / divisions();
            const QPointF at = polar(centre_, r(0.54), kGaugeStartAngle - kGaugeSweep * i / divisions());
            p_.drawText(QRectF(at.x() - boxSize, at.y() - boxSize / 2, 2 * boxSize, boxSize), Qt::AlignCenter,
                        scaleText(value, gauge_.format));
        }
        if (!gauge_.caption.isEmpty()) {
            p_.setFont(paintkit::font(1, std::max(1.0, r(0.09))));
            const QFontMetricsF metrics(p_.font());
            p_.drawText(QRectF(centre_.x() - r(0.6), centre_.y() + r(0.18), r(1.2), metrics.height()), Qt::AlignCenter,
                        metrics.elidedText(gauge_.caption, Qt::ElideRight, r(1.2)));
        }
        // The digit box is drawn only when there are needles. It is drawn even when the main value
        // is NaN, and stays blank then.
        if (gauge_.needles.empty())
            return;
        const QRectF box(centre_.x() - r(0.32), centre_.y() + r(0.45), r(0.64), r(0.2));
        p_.setPen(QPen(gauge_.digitBackground.darker(130), std::max(1.0, r(0.008))));
        p_.setBrush(gauge_.digitBackground);
        p_.drawRoundedRect(box, r(0.04), r(0.04));
        // The digits show the main needle's raw value, even when it lies outside the scale and the
        // needle is clamped.
        const double value = gauge_.needles.front().value;
        if (std::isnan(value))
            return;
        QFont digits = paintkit::font(1, std::max(1.0, r(0.13)), true);
        p_.setFont(digits);
        p_.setPen(gauge_.digits);
        const QFontMetricsF metrics(digits);
        p_.drawText(box, Qt::AlignCenter, metrics.elidedText(scaleText(value, gauge_.format), Qt::ElideRight, box.width()));
    }

    // Each needle is a kite from a tip at 0.78 through sides at 0.035 to a tail 0.15 behind the
    // centre. It is filled, its left half is lightened, and it is then outlined over both fills.
    void drawNeedle(const GaugeNeedle& needle)
    {
        if (std::isnan(needle.value))
            return;
        // Values past the scale point at its end, through scaleShare's clamping.
        const double angle = gaugeNeedleAngle(gauge_, needle.value);
        const QPointF tip = polar(centre_, r(0.78), angle);
        const QPointF tail = polar(centre_, r(0.15), angle + 180);
        const QPointF left = polar(centre_, r(0.035), angle + 90);
        const QPointF right = polar(centre_, r(0.035), angle - 90);
        p_.setPen(Qt::NoPen);
        p_.setBrush(needle.color);
        p_.drawPolygon(QPolygonF({tip, left, tail, right}));
        // The shine: the needle's left half a little lighter.
        p_.setBrush(needle.color.lighter(140));
        p_.drawPolygon(QPolygonF({tip, left, tail, centre_}));
        p_.setPen(QPen(needle.color.darker(160), std::max(0.5, r(0.005))));
        p_.setBrush(Qt::NoBrush);
        p_.drawPolygon(QPolygonF({tip, left, tail, right}));
    }

    // The cap appears only when there are needles, and covers the needles' meeting point.
    void drawCentre()
    {
        if (gauge_.needles.empty())
            return;
        QRadialGradient cap(centre_ - QPointF(r(0.03), r(0.03)), r(0.1));
        cap.setColorAt(0, gauge_.needleCentreEnd);
        cap.setColorAt(1, gauge_.needleCentre);
        p_.setPen(QPen(gauge_.needleCentre.darker(130), std::max(1.0, r(0.008))));
        p_.setBrush(cap);
        p_.drawEllipse(centre_, r(0.09), r(0.09));
    }

    QPainter& p_;
    // Dial keeps references, so it must not outlive the painter or the description it was built
    // with.
    const GaugeDescription& gauge_;
    QPointF centre_;
    double radius_;
};

} // namespace

// For example, min 0, max 100 and value 50 give 225 - 0.5×270 = 90, straight up.
double gaugeNeedleAngle(const GaugeDescription& gauge, double value)
{
    return kGaugeStartAngle - scaleShare(gauge, value) * kGaugeSweep;
}

void paintGauge(QPainter& painter, const QRectF& rect, const GaugeDescription& gauge) noexcept
{
    if (!painter.isActive() || !rect.isValid())
        return;
    try {
        paintkit::StateGuard guard(painter);
        painter.setClipRect(rect, Qt::IntersectClip);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        // A Dial is built for each call and used only within it.
        Dial(painter, rect, gauge).paint();
    } catch (const std::exception& e) {
        paintkit::drawError(painter, rect, QString::fromUtf8(e.what()));
    } catch (...) {
        paintkit::drawError(painter, rect, QStringLiteral("The gauge cannot be drawn."));
    }
}

QImage renderGauge(const GaugeDescription& gauge, const QSize& size)
{
    // A null image, as for an empty size, is returned without painting.
    QImage image = paintkit::whiteImage(size);
    if (image.isNull())
        return image;
    QPainter painter(&image);
    paintGauge(painter, QRectF(QPointF(0, 0), QSizeF(size)), gauge);
    return image;
}

QByteArray renderGaugePng(const GaugeDescription& gauge, const QSize& size)
{
    return encodePng(renderGauge(gauge, size));
}

} // namespace vornal
