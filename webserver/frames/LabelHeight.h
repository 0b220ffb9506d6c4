#pragma once
// How high a label of a page must be to show all of its text.
#include "WebControl.h"

namespace vornal::web {

// The height the text needs when the browser wraps it at its spaces within
// width, in the given font; never less than minimum. Errs on the high side
// (the browser's wrapping and line height differ a little from ours).
int LabelTextHeight(const QString& text, const Font& font, int width, int minimum);

} // namespace vornal::web
