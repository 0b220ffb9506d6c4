#pragma once
// A grid cell as printed, alike in the grid printer and a printed dashboard:
// on one line, aligned as its column shows it, a number never cut to other
// digits.
#include "FieldType.h"

#include <QString>

class QPainter;
class QRect;

namespace vornal {

// The smallest size a number shrinks to before it shows as "#" marks.
inline constexpr double kSmallestCellPoints = 4;

// The text on one line: each line break a blank.
QString OneLineCellText(const QString& Text);

// Draws Text into Cell, Indent in from its sides, with the alignment: a
// number wider than the cell in a smaller font of the canvas's, down to
// SmallestPoints, else as "#" marks across the cell; other text ending in an
// ellipsis.
void DrawPrintedCell(QPainter& Canvas, const QRect& Cell, int Indent, TAlignment Alignment, bool Number,
                     const QString& Text, double SmallestPoints = kSmallestCellPoints);

} // namespace vornal
