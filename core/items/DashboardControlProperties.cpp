/*
 * Builds the tables of control properties that a dashboard root or panel accepts while reading and
 * then discards. Each TEnumInfo pairs a type name with its value names, so that enumeration and
 * set values can be read by name. The Font and scroll bar entries point to functions that return
 * shared static objects. Those objects declare their own properties in the same way, so dotted
 * names such as Font.Size are accepted as well. IgnoredControlProperties exposes the control table
 * to the root and panel classes.
 */
#include "DashboardControlProperties.h"

#include "DashboardEnums.h"

namespace vornal {

namespace {

// These name lists are what reading matches values against for Align, Anchors and the font and
// scroll bar enumerations and sets.
constexpr const char* AlignNames[] = {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"};
constexpr TEnumInfo AlignInfo{"TAlign", AlignNames};
constexpr const char* AnchorNames[] = {"akLeft", "akTop", "akRight", "akBottom"};
constexpr TEnumInfo AnchorsInfo{"TAnchorKind", AnchorNames};
constexpr const char* CharsetNames[] = {
    "ANSI_CHARSET", "DEFAULT_CHARSET", "SYMBOL_CHARSET", "MAC_CHARSET", "SHIFTJIS_CHARSET", "HANGEUL_CHARSET",
    "JOHAB_CHARSET", "GB2312_CHARSET", "CHINESEBIG5_CHARSET", "GREEK_CHARSET", "TURKISH_CHARSET",
    "VIETNAMESE_CHARSET", "HEBREW_CHARSET", "ARABIC_CHARSET", "BALTIC_CHARSET", "RUSSIAN_CHARSET",
    "THAI_CHARSET", "EASTEUROPE_CHARSET", "OEM_CHARSET"};
constexpr TEnumInfo CharsetInfo{"TFontCharset", CharsetNames};
constexpr const char* FontStyleNames[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
constexpr TEnumInfo FontStyleInfo{"TFontStyle", FontStyleNames};
constexpr const char* FontPitchNames[] = {"fpDefault", "fpVariable", "fpFixed"};
constexpr TEnumInfo FontPitchInfo{"TFontPitch", FontPitchNames};
constexpr const char* ScrollBarStyleNames[] = {"ssRegular", "ssFlat", "ssHotTrack"};
constexpr TEnumInfo ScrollBarStyleInfo{"TScrollBarStyle", ScrollBarStyleNames};

// Charset and Pitch are read as enumerations, while Style is read as a set, so it can hold several
// names.
constexpr TIgnoredProperty kFontProperties[] = {
    {"Charset", TTypeKind::Enumeration, &CharsetInfo},
    {"Color", TTypeKind::Color},
    {"Height", TTypeKind::Integer},
    {"Name", TTypeKind::String},
    {"Pitch", TTypeKind::Enumeration, &FontPitchInfo},
    {"Size", TTypeKind::Integer},
    {"Style", TTypeKind::Set, &FontStyleInfo},
};

// Names such as Color and Size also appear in the font table; they only need to be unique within
// each table.
constexpr TIgnoredProperty kScrollBarProperties[] = {
    {"ButtonSize", TTypeKind::Integer}, {"Color", TTypeKind::Color},
    {"Increment", TTypeKind::Integer},  {"Margin", TTypeKind::Integer},
    {"ParentColor", TTypeKind::Boolean}, {"Position", TTypeKind::Integer},
    {"Range", TTypeKind::Integer},      {"Size", TTypeKind::Integer},
    {"Smooth", TTypeKind::Boolean},     {"Style", TTypeKind::Enumeration, &ScrollBarStyleInfo},
    {"ThumbSize", TTypeKind::Integer},  {"Tracking", TTypeKind::Boolean},
    {"Visible", TTypeKind::Boolean},
};

// Stand-ins for the nested objects; they hold nothing.
class TIgnoredFont : public TPersistent {
    VORNAL_CLASS(TIgnoredFont, TPersistent)
};
class TIgnoredScrollBar : public TPersistent {
    VORNAL_CLASS(TIgnoredScrollBar, TPersistent)
};

// Every property goes through PublishIgnoredProperties, so it reads back as zero, false or empty,
// and any value written to it is dropped.
const TClassInfo& TIgnoredFont::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TIgnoredFont>(
        [](TPropertyBuilder<TIgnoredFont>& p) { PublishIgnoredProperties(p, std::span(kFontProperties)); });
    return info;
}

const TClassInfo& TIgnoredScrollBar::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TIgnoredScrollBar>(
        [](TPropertyBuilder<TIgnoredScrollBar>& p) { PublishIgnoredProperties(p, std::span(kScrollBarProperties)); });
    return info;
}

TPersistent* IgnoredFont()
{
    // One shared instance is created on the first call. Because its setters drop every value,
    // sharing it carries no state from one reader to another.
    static TIgnoredFont font;
    return &font;
}

TPersistent* IgnoredScrollBar()
{
    static TIgnoredScrollBar scrollBar;
    return &scrollBar;
}

// Object entries carry a function rather than an object, so the nested instance is reached only
// when the property is read.
constexpr TIgnoredProperty kControlProperties[] = {
    // position and size beyond Left, Top, Width and Height
    {"ClientHeight", TTypeKind::Integer},
    {"ClientWidth", TTypeKind::Integer},
    // alignment and anchors
    {"Align", TTypeKind::Enumeration, &AlignInfo},
    {"Alignment", TTypeKind::Enumeration, &AlignmentInfo},
    {"Anchors", TTypeKind::Set, &AnchorsInfo},
    // colours and font
    {"Color", TTypeKind::Color},
    {"ParentBackground", TTypeKind::Boolean},
    {"ParentColor", TTypeKind::Boolean},
    {"Font", TTypeKind::Object, nullptr, &IgnoredFont},
    {"ParentFont", TTypeKind::Boolean},
    // scroll bars
    {"AutoScroll", TTypeKind::Boolean},
    {"HorzScrollBar", TTypeKind::Object, nullptr, &IgnoredScrollBar},
    {"VertScrollBar", TTypeKind::Object, nullptr, &IgnoredScrollBar},
    // visibility and tab order
    {"Visible", TTypeKind::Boolean},
    {"Enabled", TTypeKind::Boolean},
    {"TabOrder", TTypeKind::Integer},
    {"TabStop", TTypeKind::Boolean},
    // captions
    {"Caption", TTypeKind::String},
};

} // namespace

// The span views a static array, so it stays valid for the whole run and needs no copy.
std::span<const TIgnoredProperty> IgnoredControlProperties()
{
    return kControlProperties;
}

} // namespace vornal
