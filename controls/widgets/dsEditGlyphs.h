#pragma once
// The pictures of the edit field's button.
#include <QPixmap>

namespace vornal {

enum TButtonGlyph : int;

// "LOOKUP" (12 x 12 magnifying glass), "CALENDAR" (14 x 14 leaf) and
// "DROPDOWN" (12 x 12 downward triangle); a null pixmap for none.
QPixmap EditButtonGlyph(TButtonGlyph Glyph);

} // namespace vornal
