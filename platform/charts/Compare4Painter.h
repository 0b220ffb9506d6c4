#pragma once
// Four values shown as two columns of two segments each: values 1 and 2 on the
// left, 3 and 4 on the right, scaled so that the larger column fills the height.
// A segment is as tall as its value's size; a negative one is hatched and
// says its value.
// Painting never throws; a failure is drawn as an error text.
#include "FormatSettings.h"

#include <QColor>
#include <QPainter>
#include <QRect>
#include <QString>

#include <array>

namespace vornal {

struct Compare4Description {
    std::array<double, 4> values{}; // not finite: drawn as 0
    std::array<QString, 4> captions;
    QColor color1{128, 128, 128}; // segments 1 and 3
    QColor color2{192, 192, 192}; // segments 2 and 4
    FormatSettings format = FormatSettings::defaults();
};

// The height a value takes in its column: its size, 0 when it is not finite.
double compare4Extent(double value);

// The four segments within an area of the given size (empty rectangles for
// segments of no height; all empty when both columns total 0).
std::array<QRect, 4> compare4Segments(const Compare4Description& compare, QSize size);

// The second text line of a segment: "1,234.00 - 75.00%" when both the
// segment's value and its partner's are above 0, the value alone ("-50.00")
// when it is negative, else empty.
QString compare4ValueText(double own, double partner, const FormatSettings& fs);

// The colour of texts on a segment of that fill: white on a dark one, black
// on a light one.
QColor compare4TextColor(const QColor& fill);

void paintCompare4(QPainter& painter, const QRect& rect, const Compare4Description& compare) noexcept;

} // namespace vornal
