/*
 * Draws a ruler widget. Each paint recomputes the scale from the current length, range and
 * margins, then fills the background and draws labelled long ticks with half ticks between them,
 * the hair line and a bevelled frame. ComputeRulerScale and TRulerScale hold the arithmetic that
 * painting, ValueToPixel, PixelToValue and the mouse hint share. Setters repaint only when a value
 * changes, and ShowPosition repaints just the old and new hair strips.
 */
#include "dsRuler.h"

#include "Format.h"
#include "dsControlColors.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace vornal {

int TRulerScale::ValueToPixel(double Value, int StartMargin) const
{
    // The start margin shifts values along: with 2 pixels per unit and a margin of 5, value 10
    // lands at pixel 30.
    return int(std::lround((StartMargin + Value) * PixelsPerUnit));
}

double TRulerScale::PixelToValue(int Pixel, int StartMargin) const
{
    // This is the inverse of ValueToPixel with a one-pixel shift: pixel 29 at 2 pixels per unit
    // and margin 5 gives 15 - 5 = 10. Zero pixels per unit gives 0.
    return PixelsPerUnit == 0 ? 0 : (Pixel + 1) / PixelsPerUnit - StartMargin;
}

TRulerScale ComputeRulerScale(int SizePixels, int Start, int End, int StartMargin, int EndMargin,
                              const TRulerTextMeasure& Measure)
{
    TRulerScale s;
    s.Range = qint64(End) - Start;
    s.Total = s.Range + StartMargin + EndMargin;
    if (s.Total <= 0 || SizePixels <= 0)
        return s;
    s.PixelsPerUnit = double(SizePixels) / double(s.Total);
    // Long ticks are spaced at least twice the measure of the total's text, used as a sample
    // label.
    const int labelSize = 2 * Measure(QString::number(s.Total));
    // 1, 2, 5, 10, 20, 50, ...
    static constexpr int kSteps[] = {1, 2, 5};
    // Example: 500 pixels for a total of 100 gives 5 pixels per unit. With labels 30 wide,
    // labelSize is 60, so steps 1, 2, 5 and 10 (50 pixels) fail and 20 (100 pixels) is chosen. The
    // loop ends at the latest once LongUnit reaches Total.
    for (qint64 decade = 1;; decade *= 10) {
        for (int step : kSteps) {
            s.LongUnit = step * decade;
            if (std::llround(double(s.LongUnit) * s.PixelsPerUnit) >= labelSize || s.LongUnit >= s.Total) {
                // Only whole long units of the range count, margins excluded: a range of 100 with
                // step 20 gives ticks 0..5.
                s.TickCount = s.Range / s.LongUnit;
                return s;
            }
        }
    }
}

TdsRuler::TdsRuler(QWidget* parent) : QWidget(parent)
{
    // drawBackground fills all of rect(), so Qt need not erase the widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The hint needs mouse moves without a button held.
    setMouseTracking(true);
    resize(265, 33);
    QFont f = font();
    f.setPointSize(6);
    setFont(f);
}

void TdsRuler::SetBevelInner(TBevelCut Value)
{
    if (bevelInner_ != Value) {
        bevelInner_ = Value;
        update();
    }
}

void TdsRuler::SetBevelOuter(TBevelCut Value)
{
    if (bevelOuter_ != Value) {
        bevelOuter_ = Value;
        update();
    }
}

void TdsRuler::SetPen(const QPen& Value)
{
    pen_ = Value;
    update();
}

void TdsRuler::SetBrush(const QBrush& Value)
{
    brush_ = Value;
    update();
}

void TdsRuler::SetRulerAlignment(TdsRulerAlignment Value)
{
    if (alignment_ != Value) {
        alignment_ = Value;
        update();
    }
}

void TdsRuler::SetRulerStart(int Value)
{
    // Start and end are never made equal, so Range stays non-zero.
    if (start_ != Value && Value != end_) {
        start_ = Value;
        update();
    }
}

void TdsRuler::SetRulerEnd(int Value)
{
    if (end_ != Value && Value != start_) {
        end_ = Value;
        update();
    }
}

void TdsRuler::SetRulerStartMargin(int Value)
{
    if (startMargin_ != Value) {
        startMargin_ = Value;
        update();
    }
}

void TdsRuler::SetRulerEndMargin(int Value)
{
    if (endMargin_ != Value) {
        endMargin_ = Value;
        update();
    }
}

void TdsRuler::SetRulerType(TdsRulerType Value)
{
    if (type_ != Value) {
        type_ = Value;
        update();
    }
}

void TdsRuler::SetShowPositionHint(bool Value)
{
    showPositionHint_ = Value;
    // The label is kept for reuse and only hidden.
    if (!Value && hint_)
        hint_->hide();
}

void TdsRuler::SetDrawPositionHair(bool Value)
{
    if (drawPositionHair_ != Value) {
        drawPositionHair_ = Value;
        update(hairRect(hairPos_));
    }
}

void TdsRuler::SetHairColor(TColor Value)
{
    if (hairColor_ != Value) {
        hairColor_ = Value;
        if (drawPositionHair_)
            update();
    }
}

void TdsRuler::SetTextMeasure(TRulerTextMeasure Measure)
{
    measure_ = std::move(Measure);
    update();
}

int TdsRuler::length() const
{
    return type_ == rtHoriz ? width() : height();
}

void TdsRuler::Recalculate()
{
    // Horizontal rulers measure label width; vertical ones use the line height, since their labels
    // stack down the ruler.
    const TRulerTextMeasure fontMeasure = [this](const QString& text) {
        const QFontMetrics metrics(font());
        return type_ == rtHoriz ? metrics.horizontalAdvance(text) : metrics.height();
    };
    scale_ = ComputeRulerScale(length(), start_, end_, startMargin_, endMargin_, measure_ ? measure_ : fontMeasure);
}

int TdsRuler::ValueToPixel(double Value) const
{
    return scale_.ValueToPixel(Value, startMargin_);
}

double TdsRuler::PixelToValue(int Pixel) const
{
    return scale_.PixelToValue(Pixel, startMargin_);
}

QRect TdsRuler::hairRect(int Pixel) const
{
    return type_ == rtHoriz ? QRect(Pixel, 0, 1, height()) : QRect(0, Pixel, width(), 1);
}

// Qt cannot draw over a widget outside painting: the old and the new place
// repaint and painting draws the one line.
void TdsRuler::ShowPosition(int Pixel)
{
    // The hair starts at -100, off the widget.
    if (!drawPositionHair_ || !isVisible() || Pixel == hairPos_)
        return;
    update(hairRect(hairPos_));
    hairPos_ = Pixel;
    update(hairRect(hairPos_));
}

void TdsRuler::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(pen_);
    p.setBrush(brush_);
    p.setFont(font());
    drawBackground(p);
    // The scale is recomputed on every paint, so a resize or font change takes effect without any
    // other call.
    Recalculate();
    p.setBrush(Qt::NoBrush);
    // Ticks and labels use a plain pen of pen_'s colour.
    p.setPen(QPen(pen_.color()));
    drawTicks(p);
    if (drawPositionHair_) {
        p.setPen(ToQColor(hairColor_, palette()));
        if (type_ == rtHoriz)
            p.drawLine(hairPos_, 2, hairPos_, height() - 2);
        else
            p.drawLine(2, hairPos_, width() - 2, hairPos_);
    }
    drawFrame(p);
}

void TdsRuler::drawBackground(QPainter& p)
{
    if (OnDrawBackGround) {
        p.save();
        OnDrawBackGround(*this, p);
        p.restore();
        return;
    }
    p.fillRect(rect(), brush_);
}

void TdsRuler::drawTicks(QPainter& p)
{
    const bool horizontal = type_ == rtHoriz;
    const bool rightDown = alignment_ == raRightDown;
    const QFontMetrics metrics(font());
    const int w = width();
    const int h = height();
    for (qint64 i = 0; i <= scale_.TickCount; ++i) {
        const qint64 value = i * scale_.LongUnit;
        const int pos = ValueToPixel(double(value));
        const QString label = QString::number(start_ + value);
        if (horizontal) {
            const int base = rightDown ? h - 2 : 2;
            // Labels and long ticks are skipped within one pixel of either end, where the frame
            // lies; half ticks are drawn regardless.
            if (1 < pos && pos < w - 1) {
                p.drawLine(pos, base, pos, rightDown ? 18 : h - 20);
                const int top = rightDown ? 5 : h - 18;
                p.drawText(pos - metrics.horizontalAdvance(label) / 2, top + metrics.ascent(), label);
            }
            // There is no half tick after the last long tick of the range.
            if (value < scale_.Range) {
                const int half = ValueToPixel(double(value) + double(scale_.LongUnit) / 2);
                p.drawLine(half, base, half, rightDown ? base - 12 : base + 12);
            }
        } else {
            const int base = rightDown ? w - 2 : 2;
            if (1 < pos && pos < h - 1) {
                p.drawLine(base, pos, 18, pos);
                const int left = rightDown ? 4 : 20;
                p.drawText(left, pos - metrics.height() / 2 + metrics.ascent(), label + u' ');
            }
            if (value < scale_.Range) {
                const int half = ValueToPixel(double(value) + double(scale_.LongUnit) / 2);
                p.drawLine(base, half, rightDown ? base - 12 : base + 12, half);
            }
        }
    }
}

void TdsRuler::drawFrame(QPainter& p)
{
    p.setPen(pen_);
    p.setBrush(Qt::NoBrush);
    // The bevels are drawn over the edges of this rectangle, outer bevel first, each one pixel
    // further in. Any other bevel that is not bvNone only steps inward.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    QRect r = rect();
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor light = palette().color(QPalette::Light);
    for (TBevelCut bevel : {bevelOuter_, bevelInner_}) {
        if (bevel == bvLowered || bevel == bvRaised) {
            const QColor topLeft = bevel == bvLowered ? shadow : light;
            // Lowered puts the shadow top-left and the light bottom-right; raised does the
            // reverse.
            const QColor bottomRight = bevel == bvLowered ? light : shadow;
            p.setPen(topLeft);
            p.drawLine(r.topLeft(), r.topRight());
            p.drawLine(r.topLeft(), r.bottomLeft());
            p.setPen(bottomRight);
            p.drawLine(r.bottomLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomRight());
        }
        if (bevel != bvNone)
            r.adjust(1, 1, -1, -1);
    }
}

void TdsRuler::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (showPositionHint_) {
        // The scale is recomputed so the hint is right even before the first paint.
        Recalculate();
        if (!hint_) {
            hint_ = new QLabel(this, Qt::ToolTip);
            hint_->setAutoFillBackground(true);
            QPalette palette = hint_->palette();
            palette.setColor(QPalette::Window, ToQColor(clInfoBk, palette));
            hint_->setPalette(palette);
            hint_->setMaximumWidth(300);
            hint_->setWordWrap(true);
        }
        // Shows the value under the cursor with two decimals, 15 pixels right of it.
        hint_->setText(FormatFloat(QStringLiteral("#.00"), PixelToValue(type_ == rtHoriz ? at.x() : at.y())));
        hint_->adjustSize();
        hint_->move(event->globalPosition().toPoint() + QPoint(15, 0));
        hint_->show();
    }
    if (OnMouseMove)
        OnMouseMove(*this, at.x(), at.y());
}

void TdsRuler::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a left-button release inside the ruler counts as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
        OnClick(*this);
}

void TdsRuler::leaveEvent(QEvent*)
{
    if (hint_)
        hint_->hide();
    DoMouseLeave();
}

void TdsRuler::DoMouseLeave()
{
    if (OnMouseLeave)
        OnMouseLeave(*this);
}

void TdsRuler::changeEvent(QEvent* event)
{
    // A new font changes the label size and so the step, which the repaint recomputes.
    if (event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace vornal
