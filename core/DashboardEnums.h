/*
 * Enumerations of legend text styles and of bar stacking, each paired with a table of its
 * enumerator names and a TEnumInfo that binds the type name to that table.
 */
#pragma once
// Enumerations that the item kinds store by name.
#include "FieldType.h"
#include "TypeInfo.h"

namespace vornal {

enum TLegendTextStyle {
    ltsPlain, ltsLeftValue, ltsRightValue, ltsLeftPercent, ltsRightPercent, ltsXValue, ltsValue, ltsPercent,
    ltsXAndValue, ltsXAndPercent
};
// The names follow the enumerator order exactly, one per value, so a new enumerator needs its name
// added at the same position.
inline constexpr const char* LegendTextStyleNames[] = {
    "ltsPlain", "ltsLeftValue", "ltsRightValue", "ltsLeftPercent", "ltsRightPercent",
    "ltsXValue", "ltsValue", "ltsPercent", "ltsXAndValue", "ltsXAndPercent"};
inline constexpr TEnumInfo LegendTextStyleInfo{"TLegendTextStyle", LegendTextStyleNames};

// How the bars of several series stand together.
enum TMultiBar { mbNone, mbSide, mbStacked, mbStacked100, mbSideAll, mbSelfStack };
inline constexpr const char* MultiBarNames[] = {"mbNone", "mbSide", "mbStacked", "mbStacked100", "mbSideAll",
                                                "mbSelfStack"};
inline constexpr TEnumInfo MultiBarInfo{"TMultiBar", MultiBarNames};

// These two bind type names to name tables defined in the included headers.
inline constexpr TEnumInfo AlignmentInfo{"TAlignment", detail::kAlignmentNames};
inline constexpr TEnumInfo FieldTypeEnumInfo{"TFieldType", detail::kFieldTypeNames};

} // namespace vornal
