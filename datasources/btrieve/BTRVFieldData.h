// One field's value in a record image: the bytes of each data type, their
// null contents and the conversions to and from the framework's values.
#pragma once

#include "BTRVFields.h"
#include "BTRVText.h"
#include "Variant.h"

#include <cstdint>

namespace vornal {

// The value of a fixed-part field of the record; null when the field is null.
// Stream fields (blob, memo, lvar, note) give their null state only: an empty
// string when they hold data.
Variant ReadBtrvField(const TBTRVField& field, const std::uint8_t* record, const TBTRVTextConversion& text);
// Writes value (null: Variant::null()) into the record. Texts longer than the
// field are cut; numbers that do not fit a packed decimal or a 6-byte real raise
// EBTRVException. Stream fields are left alone apart from their indicator byte.
void WriteBtrvField(const TBTRVField& field, std::uint8_t* record, const Variant& value,
                    const TBTRVTextConversion& text);

// The types that hold whole numbers.
bool IsBtrvIntegerType(TBTRVDataType type);

// Packed decimal of `size` bytes with `decimals` decimals.
void EncodeBtrvBCD(double value, int size, int decimals, std::uint8_t* bytes);
double DecodeBtrvBCD(const std::uint8_t* bytes, int size, int decimals);

// 100-nanosecond units counted from 0001-01-01 00:00 and the framework's value.
std::int64_t BtrvTimeStampCount(TDateTime value);
TDateTime BtrvTimeStampValue(std::int64_t count);

} // namespace vornal
