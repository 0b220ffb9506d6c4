/*
 * Turns a stored TColor into the QColor a widget paints with. clNone becomes transparent and
 * clDefault takes the palette's Base colour. The system colours listed in paletteRoleOf take their
 * role's colour from the given palette, so they follow the widget's style. Every other value goes
 * through ColorToRGB.
 */
#include "dsControlColors.h"

namespace vornal {

namespace {

// System colours that the palette has a role for.
bool paletteRoleOf(TColor color, QPalette::ColorRole& role)
{
    // Returns false for any colour not listed, which sends it to the RGB path in ToQColor; role is
    // written only when true is returned.
    switch (color) {
    case clWindow: role = QPalette::Base; return true;
    case clWindowText: role = QPalette::Text; return true;
    case clBtnFace: role = QPalette::Button; return true;
    case clBtnText: role = QPalette::ButtonText; return true;
    case clBtnShadow: role = QPalette::Dark; return true;
    case clBtnHighlight: role = QPalette::Light; return true;
    case cl3DDkShadow: role = QPalette::Shadow; return true;
    case cl3DLight: role = QPalette::Midlight; return true;
    case clHighlight: role = QPalette::Highlight; return true;
    case clHighlightText: role = QPalette::HighlightedText; return true;
    case clInfoBk: role = QPalette::ToolTipBase; return true;
    case clInfoText: role = QPalette::ToolTipText; return true;
    case clHotLight: role = QPalette::Link; return true;
    default: return false;
    }
}

} // namespace

QColor ToQColor(TColor Color, const QPalette& Palette)
{
    if (Color == clNone)
        return Qt::transparent;
    if (Color == clDefault)
        return Palette.color(QPalette::Base);
    QPalette::ColorRole role;
    if (paletteRoleOf(Color, role))
        return Palette.color(role);
    const TColor rgb = ColorToRGB(Color);
    // Red sits in the lowest byte: 0x00FF8040 gives red 0x40, green 0x80 and blue 0xFF.
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

} // namespace vornal
