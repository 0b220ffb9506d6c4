#pragma once
// Enumerations that the item kinds store by name.
#include "ChartEnums.h"
#include "FieldType.h"
#include "TypeInfo.h"

namespace vornal {

inline constexpr TEnumInfo LegendTextStyleInfo{"TLegendTextStyle", kLegendTextStyleNames};
inline constexpr TEnumInfo MultiBarInfo{"TMultiBar", kMultiBarNames};

inline constexpr TEnumInfo AlignmentInfo{"TAlignment", detail::kAlignmentNames};
inline constexpr TEnumInfo FieldTypeEnumInfo{"TFieldType", detail::kFieldTypeNames};

} // namespace vornal
