/*
 * Draws four values as two stacked columns and labels each segment. compare4Segments turns the
 * values' sizes into integer rectangles that depend only on the area's size. compare4ValueText
 * builds each segment's value line, and segmentTexts keeps the parts of the caption and value line
 * that fit the segment's width. paintCompare4 fills the segments and hatches negative ones, then
 * drops lines from the bottom until the texts fit each segment's height. Painting is translated to
 * the rect's top left, so segments computed from the size alone line up with the rect.
 */
#include "Compare4Painter.h"

#include "PaintKit.h"

#include "Format.h"

#include <QFontMetricsF>
#include <QStringList>

#include <cmath>

namespace vornal {

namespace {

int rounded(double value)
{
    // With the default rounding mode, for example, 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(value)); // halves to the even neighbour
}

// Partner of each segment: 1 and 2, 3 and 4.
constexpr std::array<int, 4> kPartner = {1, 0, 3, 2};

// A segment's texts in a room of that width: the caption, shortened with
// "…" when longer; the value line whole, else its value and its share each on
// a line of its own, else the value alone; never a cut number.
struct SegmentTexts {
    QString caption; // empty: none
    QStringList values;
};

SegmentTexts segmentTexts(const QString& caption, const QString& valueLine, const QFontMetricsF& metrics, double width)
{
    SegmentTexts texts;
    // Eliding against the room's width either keeps the caption whole or ends it in "…".
    const QString shown = metrics.elidedText(caption, Qt::ElideRight, width);
    // A caption that shrinks to the ellipsis alone is dropped rather than shown as a lone "…".
    if (shown != QStringLiteral("\u2026"))
        texts.caption = shown;
    const auto fits = [&](const QString& text) { return metrics.horizontalAdvance(text) <= width; };
    // With no value line, only the caption comes back.
    if (valueLine.isEmpty())
        return texts;
    if (fits(valueLine)) {
        texts.values << valueLine;
        return texts;
    }
    // The split happens at the " - " between value and share. A negative value's line contains no
    // " - ", so it stays one part and only the test on the value applies.
    const QStringList parts = valueLine.split(QStringLiteral(" - "));
    if (fits(parts.front()))
        texts.values << parts.front();
    // The share is kept only when the value fits too, so a share never shows without its value.
    if (parts.size() > 1 && fits(parts.front()) && fits(parts.back()))
        texts.values << parts.back();
    return texts;
}

} // namespace

double compare4Extent(double value)
{
    // Negative values take their size, and NaN or infinities take no height.
    return std::isfinite(value) ? std::abs(value) : 0;
}

QColor compare4TextColor(const QColor& fill)
{
    return fill.lightness() < 128 ? Qt::white : Qt::black;
}

// For example, values 30, 10, 20, 20 at height 100 give max 40. The left column then has segment 1
// on rows 1..74 and segment 2 on rows 75..99. The left column spans x 1..half-1 and the right
// column spans half..width-2.
std::array<QRect, 4> compare4Segments(const Compare4Description& compare, QSize size)
{
    std::array<double, 4> v;
    for (int i = 0; i < 4; ++i)
        v[i] = compare4Extent(compare.values[i]);
    const double left = v[0] + v[1], right = v[2] + v[3];
    const double max = std::max(left, right);
    std::array<QRect, 4> segments;
    // The second test catches two huge sizes whose sum overflows to infinity. In that case, as
    // with totals of 0, all four rectangles stay null.
    if (!(max > 0) || !std::isfinite(max))
        return segments;
    const int height = size.height();
    const int half = size.width() / 2;
    const std::array<std::pair<int, int>, 2> columns = {{{1, half}, {half, size.width() - 1}}};
    for (int c = 0; c < 2; ++c) {
        const auto [x1, x2] = columns[c];
        const int firstBottom = rounded(v[2 * c] / max * height);
        const int secondBottom = firstBottom + rounded(v[2 * c + 1] / max * height);
        // A first segment needs a bottom above row 1, because its top is row 1.
        if (firstBottom > 1 && x2 > x1)
            segments[2 * c] = QRect(QPoint(x1, 1), QPoint(x2 - 1, firstBottom - 1));
        // When the first segment has no height, the second one still starts at row 1, not at row
        // 0.
        const int secondTop = std::max(firstBottom, 1);
        if (secondBottom > secondTop && x2 > x1)
            segments[2 * c + 1] = QRect(QPoint(x1, secondTop), QPoint(x2 - 1, secondBottom - 1));
    }
    return segments;
}

QString compare4ValueText(double own, double partner, const FormatSettings& fs)
{
    // The formatted value is built up front but is returned only on one of the two paths below.
    const QString value = FormatFloat(QStringLiteral("###,###,###,##0.00"), own, fs);
    if (own < 0 && std::isfinite(own))
        return value;
    // A positive value whose partner is 0 or below gets no text at all, not even the value, and
    // neither do a 0 or a non-finite value.
    if (!(own > 0 && partner > 0) || !std::isfinite(own) || !std::isfinite(partner))
        return {};
    // The share is own/(own+partner)*100: for example, 75 against a partner of 25 gives 75.
    return value + QStringLiteral(" - ") +
           FormatFloat(QStringLiteral("#0.00%"), own / (own + partner) * 100, fs);
}

void paintCompare4(QPainter& painter, const QRect& rect, const Compare4Description& compare) noexcept
{
    if (!painter.isActive() || !rect.isValid())
        return;
    try {
        paintkit::StateGuard guard(painter);
        painter.setClipRect(rect, Qt::IntersectClip);
        painter.translate(rect.topLeft());
        // The rect is cleared to white before the emptiness check, so a comparison with nothing to
        // draw still wipes its area.
        painter.fillRect(QRect(QPoint(0, 0), rect.size()), Qt::white);
        const std::array<QRect, 4> segments = compare4Segments(compare, rect.size());
        const bool anything = std::any_of(segments.begin(), segments.end(), [](const QRect& r) { return !r.isNull(); });
        if (!anything)
            return;
        for (int i = 0; i < 4; ++i) {
            if (segments[i].isNull())
                continue;
            const QColor fill = i % 2 == 0 ? compare.color1 : compare.color2;
            painter.fillRect(segments[i], fill);
            // The hatch uses the text colour, so it contrasts with the fill. A NaN value is not
            // below 0 and is not hatched.
            if (compare.values[i] < 0)
                painter.fillRect(segments[i], QBrush(compare4TextColor(fill), Qt::BDiagPattern));
        }
        // Without fonts, the segments are drawn but no texts are.
        if (!paintkit::fontsAvailable())
            return;
        const double unit = paintkit::deviceUnit(painter);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(paintkit::font(unit, 12));
        // Texts stand inside their segment, 10 pixels in from its top left
        // corner while the segment has the height, else in its middle; lines
        // that the segment has no height for are left out.
        const double indent = 10 * unit, margin = 4 * unit, valueGap = 5 * unit;
        const QFontMetricsF metrics(painter.font());
        const double lineHeight = metrics.height();
        for (int i = 0; i < 4; ++i) {
            if (segments[i].isNull())
                continue;
            const QRectF segment(segments[i]);
            const QString valueLine = compare4ValueText(compare.values[i], compare.values[kPartner[i]], compare.format);
            // The room for a line is the segment's width less the left indent and the right
            // margin.
            SegmentTexts texts = segmentTexts(compare.captions[i], valueLine, metrics, segment.width() - indent - margin);
            // The height is recomputed as lines drop. For example, a caption plus two value lines,
            // with lineHeight 15 and valueGap 5 (unit 1), need 3×15+5 = 50.
            auto height = [&] {
                const bool caption = !texts.caption.isEmpty();
                return (int(caption) + texts.values.size()) * lineHeight + (caption && !texts.values.isEmpty() ? valueGap : 0);
            };
            // Lines are removed in this order: the share, then the value, then the caption. The
            // loop ends at the latest when everything is gone, since height() is then 0.
            while (height() > segment.height()) {
                if (!texts.values.isEmpty())
                    texts.values.removeLast();
                else
                    texts.caption.clear();
            }
            const double room = segment.height() - height();
            // For example, with unit 1, a segment 80 high holding 50 of text has room 30 and
            // starts 10 below its top. One 56 high has room 6 and starts 3 below its top, which
            // centres the text.
            double y = segment.top() + (room >= indent ? indent : room / 2);
            painter.setPen(compare4TextColor(i % 2 == 0 ? compare.color1 : compare.color2));
            if (!texts.caption.isEmpty()) {
                painter.drawText(QPointF(segment.left() + indent, y + metrics.ascent()), texts.caption);
                y += lineHeight + valueGap;
            }
            for (const QString& line : texts.values) {
                painter.drawText(QPointF(segment.left() + indent, y + metrics.ascent()), line);
                y += lineHeight;
            }
        }
    } catch (const std::exception& e) {
        paintkit::drawError(painter, rect, QString::fromUtf8(e.what()));
    } catch (...) {
        paintkit::drawError(painter, rect, QStringLiteral("The comparison cannot be drawn."));
    }
}

} // namespace vornal
