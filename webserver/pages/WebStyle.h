#pragma once
// Fonts and colours shared by the server's pages.
#include "WebControl.h"

namespace vornal::web {

inline const QString kPageFontFamily = QStringLiteral("Arial, Sans-Serif, Verdana");
inline const QColor kHighlightColor(0x00, 0x78, 0xd7);     // selection background
inline const QColor kHighlightTextColor(0xff, 0xff, 0xff); // text on the selection colour
inline const QColor kInfoColor(0xff, 0xff, 0xe1);          // tooltip background

inline Font PageFont(int size = 14, QColor color = {})
{
    Font f;
    f.family = kPageFontFamily;
    f.size = size;
    f.color = color;
    return f;
}

} // namespace vornal::web
