/*
 * Converts between colour values and their names, and resolves any colour to a plain RGB value.
 * Lookup by name scans kColorNames in its declared order. Lookup by colour binary-searches
 * kNamesByColor, a copy sorted at compile time; a static_assert guarantees that no two entries
 * share a value. ColorToRGB maps clNone, clDefault and system colours through the fixed
 * kSystemColors scheme, and masks everything else to its low 24 bits.
 */
#include "Colors.h"
#include "NameCompare.h"

#include <algorithm>
#include <array>

namespace vornal {
namespace {

struct NamedColor {
    TColor color;
    const char* name;
};

constexpr std::array<NamedColor, 52> kColorNames{{
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clActiveBorder, "clActiveBorder"},
    {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"},
    {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"},
    {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"},
    {clDefault, "clDefault"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"},
    {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clInfoBk, "clInfoBk"},
    {clInfoText, "clInfoText"},
    {clMenu, "clMenu"},
    {clMenuBar, "clMenuBar"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuText, "clMenuText"},
    {clNone, "clNone"},
    {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clWindowText, "clWindowText"},
}};

// The same by colour, for the look-up of a name (no colour has two).
constexpr auto kNamesByColor = [] {
    // The sort runs at compile time, so kNamesByColor costs nothing at startup.
    auto sorted = kColorNames;
    std::sort(sorted.begin(), sorted.end(), [](const NamedColor& a, const NamedColor& b) { return a.color < b.color; });
    return sorted;
}();
// If two names shared a colour, the lookup would return an arbitrary one of them; such a table
// fails to build.
static_assert(std::adjacent_find(kNamesByColor.begin(), kNamesByColor.end(), [](const NamedColor& a, const NamedColor& b) {
                  return a.color == b.color;
              }) == kNamesByColor.end());

// A classic light desktop scheme, indexed by system colour number.
constexpr std::array<TColor, 31> kSystemColors{{
    0xC8C8C8, 0xA56E3A, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xFF9933, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x544E43, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0,
}};

} // namespace

QLatin1StringView ColorName(TColor color)
{
    const auto entry = std::lower_bound(kNamesByColor.begin(), kNamesByColor.end(), color,
                                        [](const NamedColor& e, TColor c) { return e.color < c; });
    // lower_bound gives the first entry not below the colour; the equality check makes an unnamed
    // colour return an empty view.
    if (entry != kNamesByColor.end() && entry->color == color)
        return QLatin1StringView(entry->name);
    return {};
}

std::optional<TColor> IdentToColor(QStringView ident)
{
    for (const NamedColor& entry : kColorNames)
        if (SameName(ident, entry.name))
            return entry.color;
    return std::nullopt;
}

std::optional<TColor> StringToColor(QStringView text)
{
    if (auto named = IdentToColor(text))
        return named;
    bool ok = false;
    // A "$" prefix means hexadecimal, otherwise decimal: "$FF" gives 255. The range accepts signed
    // and unsigned 32-bit forms, so "-1" and "$FFFFFFFF" give the same bit pattern through
    // quint32.
    qint64 value = text.startsWith(u'$') ? text.mid(1).toLongLong(&ok, 16) : text.toLongLong(&ok, 10);
    if (!ok || value < -2147483648LL || value > 0xFFFFFFFFLL)
        return std::nullopt;
    return TColor(quint32(value));
}

TColor ColorToRGB(TColor color)
{
    if (color == clNone)
        return clBlack;
    if (color == clDefault)
        return kSystemColors[5];
    // All clSystemColor bits must be set. The low byte indexes the scheme, and an index past its
    // 31 entries gives black.
    if ((color & clSystemColor) == clSystemColor) {
        int index = color & 0xFF;
        return index < int(kSystemColors.size()) ? kSystemColors[size_t(index)] : clBlack;
    }
    return color & 0xFFFFFF;
}

} // namespace vornal
