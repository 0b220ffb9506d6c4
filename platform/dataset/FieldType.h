#pragma once
// Field data types under their classic names and ordinal values, with the name
// table that project files use (DataType = ftString). Header-only, QtCore only,
// so that component streaming can include it without linking the data-set layer.
#include <QString>
#include <optional>

namespace vornal {

enum TFieldType : int {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
    ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
    ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString,
    ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant,
    ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd, ftFixedWideChar, ftWideMemo,
    ftOraTimeStamp, ftOraInterval, ftLongWord, ftShortint, ftByte, ftExtended, ftConnection,
    ftParams, ftStream, ftTimeStampOffset, ftObject, ftSingle
};

// Types whose values are bytes: bound and read as blobs, not as text.
inline constexpr bool IsBinaryType(TFieldType type)
{
    return type == ftBlob || type == ftBytes || type == ftVarBytes || type == ftGraphic || type == ftTypedBinary ||
           type == ftOraBlob;
}

// Types whose values are numbers.
inline constexpr bool IsNumericType(TFieldType type)
{
    return type == ftSmallint || type == ftInteger || type == ftWord || type == ftFloat || type == ftCurrency ||
           type == ftBCD || type == ftAutoInc || type == ftLargeint || type == ftFMTBcd || type == ftLongWord ||
           type == ftShortint || type == ftByte || type == ftExtended || type == ftSingle;
}

// Text alignment of a field or column.
enum TAlignment : int { taLeftJustify, taRightJustify, taCenter };

namespace detail {
inline constexpr const char* kFieldTypeNames[] = {
    "ftUnknown", "ftString", "ftSmallint", "ftInteger", "ftWord", "ftBoolean", "ftFloat",
    "ftCurrency", "ftBCD", "ftDate", "ftTime", "ftDateTime", "ftBytes", "ftVarBytes",
    "ftAutoInc", "ftBlob", "ftMemo", "ftGraphic", "ftFmtMemo", "ftParadoxOle", "ftDBaseOle",
    "ftTypedBinary", "ftCursor", "ftFixedChar", "ftWideString", "ftLargeint", "ftADT",
    "ftArray", "ftReference", "ftDataSet", "ftOraBlob", "ftOraClob", "ftVariant",
    "ftInterface", "ftIDispatch", "ftGuid", "ftTimeStamp", "ftFMTBcd", "ftFixedWideChar",
    "ftWideMemo", "ftOraTimeStamp", "ftOraInterval", "ftLongWord", "ftShortint", "ftByte",
    "ftExtended", "ftConnection", "ftParams", "ftStream", "ftTimeStampOffset", "ftObject",
    "ftSingle"};
inline constexpr int kFieldTypeCount = int(sizeof(kFieldTypeNames) / sizeof(kFieldTypeNames[0]));
static_assert(kFieldTypeCount == ftSingle + 1, "name table out of step with TFieldType");

inline constexpr const char* kAlignmentNames[] = {"taLeftJustify", "taRightJustify", "taCenter"};
} // namespace detail

// "ftString" for ftString; empty for a value outside the enumeration.
inline QString FieldTypeName(TFieldType type)
{
    if (type < 0 || type >= detail::kFieldTypeCount)
        return QString();
    return QString::fromLatin1(detail::kFieldTypeNames[type]);
}

// The type named "ftString" (letter case ignored, as identifiers in component text).
inline std::optional<TFieldType> FieldTypeFromName(const QString& name)
{
    for (int i = 0; i < detail::kFieldTypeCount; ++i)
        if (name.compare(QLatin1String(detail::kFieldTypeNames[i]), Qt::CaseInsensitive) == 0)
            return TFieldType(i);
    return std::nullopt;
}

inline QString AlignmentName(TAlignment value)
{
    if (value < taLeftJustify || value > taCenter)
        return QString();
    return QString::fromLatin1(detail::kAlignmentNames[value]);
}

inline std::optional<TAlignment> AlignmentFromName(const QString& name)
{
    for (int i = taLeftJustify; i <= taCenter; ++i)
        if (name.compare(QLatin1String(detail::kAlignmentNames[i]), Qt::CaseInsensitive) == 0)
            return TAlignment(i);
    return std::nullopt;
}

// Families of types, as the formatting, filter and SQL code group them.
inline bool IsStringFieldType(TFieldType t)
{
    return t == ftString || t == ftFixedChar || t == ftWideString || t == ftFixedWideChar || t == ftMemo ||
           t == ftFmtMemo || t == ftWideMemo || t == ftGuid;
}
inline bool IsIntegerFieldType(TFieldType t)
{
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftLargeint ||
           t == ftLongWord || t == ftShortint || t == ftByte;
}
inline bool IsFloatFieldType(TFieldType t)
{
    return t == ftFloat || t == ftCurrency || t == ftBCD || t == ftFMTBcd || t == ftExtended || t == ftSingle;
}
inline bool IsBinaryFieldType(TFieldType t)
{
    return t == ftBlob || t == ftBytes || t == ftVarBytes || t == ftGraphic || t == ftTypedBinary || t == ftOraBlob;
}
inline bool IsDateTimeFieldType(TFieldType t)
{
    return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp || t == ftOraTimeStamp;
}

} // namespace vornal
