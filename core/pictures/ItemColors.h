#pragma once
// An item's stored colour as the painters and the page take it.
#include "Colors.h"

#include <QColor>

namespace vornal {

// clNone gives an invalid colour (the caller's automatic one); system colours
// resolve to the classic scheme.
inline QColor ItemColor(TColor color)
{
    if (color == clNone)
        return {};
    const TColor rgb = ColorToRGB(color);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

} // namespace vornal
