#pragma once
// A horizontal or vertical ruler: labelled long ticks and unlabelled half
// ticks, the labelling step chosen from the room there is, a hair line at a
// given position and optionally a hint with the value under the mouse.
#include "Colors.h"
#include "dsCtrls.h"

#include <QBrush>
#include <QPen>
#include <QWidget>
#include <functional>

class QLabel;

namespace vornal {

enum TdsRulerType { rtHoriz, rtVert };
enum TdsRulerAlignment { raLeftUp, raRightDown };

class TdsRuler;
using TOnDrawBackground = std::function<void(TdsRuler& Sender, QPainter& ACanvas)>;
// The width (horizontal ruler) or height (vertical) of a text in pixels.
using TRulerTextMeasure = std::function<int(const QString& Text)>;

// The scale of a ruler. Without room or units (size or total at most 0)
// there are no pixels per unit and no ticks.
struct TRulerScale {
    qint64 Range = 0;
    qint64 Total = 0;
    double PixelsPerUnit = 0;
    qint64 LongUnit = 1;
    qint64 TickCount = -1; // ticks 0..TickCount; -1 for none

    int ValueToPixel(double Value, int StartMargin) const;
    double PixelToValue(int Pixel, int StartMargin) const;
};

// SizePixels: the ruler's length. LongUnit is the first of 1, 2, 5, 10, 20,
// 50, ... at least twice the measure of the total long, or at least the total.
TRulerScale ComputeRulerScale(int SizePixels, int Start, int End, int StartMargin, int EndMargin,
                              const TRulerTextMeasure& Measure);

class TdsRuler : public QWidget {
    Q_OBJECT
public:
    explicit TdsRuler(QWidget* parent = nullptr);

    TBevelCut BevelInner() const { return bevelInner_; }
    void SetBevelInner(TBevelCut Value);
    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut Value);
    const QPen& Pen() const { return pen_; }
    void SetPen(const QPen& Value);
    const QBrush& Brush() const { return brush_; }
    void SetBrush(const QBrush& Value);
    TdsRulerAlignment RulerAlignment() const { return alignment_; }
    void SetRulerAlignment(TdsRulerAlignment Value);
    int RulerStart() const { return start_; }
    // Ignored when it equals RulerEnd.
    void SetRulerStart(int Value);
    int RulerEnd() const { return end_; }
    // Ignored when it equals RulerStart.
    void SetRulerEnd(int Value);
    int RulerStartMargin() const { return startMargin_; }
    void SetRulerStartMargin(int Value);
    int RulerEndMargin() const { return endMargin_; }
    void SetRulerEndMargin(int Value);
    TdsRulerType RulerType() const { return type_; }
    void SetRulerType(TdsRulerType Value);
    bool ShowPositionHint() const { return showPositionHint_; }
    void SetShowPositionHint(bool Value);
    bool DrawPositionHair() const { return drawPositionHair_; }
    void SetDrawPositionHair(bool Value);
    TColor HairColor() const { return hairColor_; }
    void SetHairColor(TColor Value);
    int LongUnit() const { return int(scale_.LongUnit); }
    double PixelsPerUnit() const { return scale_.PixelsPerUnit; }

    TOnDrawBackground OnDrawBackGround;
    std::function<void(TdsRuler& Sender)> OnClick;
    std::function<void(TdsRuler& Sender, int X, int Y)> OnMouseMove;
    std::function<void(TdsRuler& Sender)> OnMouseLeave;
    // Replaces the font's text measure (tests).
    void SetTextMeasure(TRulerTextMeasure Measure);

    int ValueToPixel(double Value) const;
    double PixelToValue(int Pixel) const;
    void ShowPosition(int Pixel);
    int HairPosition() const { return hairPos_; }
    void Recalculate();
    // The hint window while it shows the value under the mouse.
    QLabel* PositionHint() const { return hint_; }

protected:
    virtual void DoMouseLeave();

    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void drawBackground(QPainter& p);
    void drawTicks(QPainter& p);
    void drawFrame(QPainter& p);
    QRect hairRect(int Pixel) const;
    int length() const;

    TBevelCut bevelInner_ = bvLowered;
    TBevelCut bevelOuter_ = bvNone;
    QPen pen_;
    QBrush brush_{Qt::white};
    TdsRulerAlignment alignment_ = raRightDown;
    int start_ = 0;
    int end_ = 100;
    int startMargin_ = 0;
    int endMargin_ = 0;
    TdsRulerType type_ = rtHoriz;
    bool showPositionHint_ = false;
    bool drawPositionHair_ = false;
    TColor hairColor_ = clRed;
    TRulerTextMeasure measure_;
    TRulerScale scale_;
    int hairPos_ = -100;
    QLabel* hint_ = nullptr;
};

} // namespace vornal
