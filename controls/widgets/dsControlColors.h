#pragma once
// Colours of the input controls, and the mapping of stored colours onto the
// widget palette: system colours take the palette's roles, plain colours
// their RGB value.
#include "Colors.h"

#include <QColor>
#include <QPalette>

namespace vornal {

// Process-wide colour settings of the validated edits and the check box.
inline TColor EditReadOnlyColor = clBtnFace;
inline TColor EditErrorLabelColor = clRed;
inline TColor EditErrorLabelFontColor = clYellow;
inline TColor EditFocusedColor = clInfoBk;
inline TColor EditLabelColorThemed = clWhite;
inline TColor EditLabelColorClassic = clBtnFace;

QColor ToQColor(TColor Color, const QPalette& Palette);

} // namespace vornal
