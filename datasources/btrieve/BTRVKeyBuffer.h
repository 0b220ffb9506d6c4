// Keys of a Btrieve table's indexes: one part per segment (a TrueNull field's
// part starts with its null byte), built from values or from a record image
// in the stored form of each type, and compared in the engine's key order.
#pragma once

#include "BTRVFields.h"
#include "BTRVIndex.h"
#include "BTRVText.h"
#include "Variant.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace vornal {

// The key buffer the engine is given: 255 bytes, one spare.
constexpr int kBtrvKeyBufferSize = 256;
constexpr int kBtrvMaxKeyLength = 255;

// Bytes of a field's key part.
inline int KeyPartLength(const TBTRVField& field)
{
    return field.Size() + (field.TrueNull() ? 1 : 0);
}

// Offset of a field's key part in a record image.
inline int KeyPartOffset(const TBTRVField& field)
{
    return field.TrueNull() ? field.Offset() - 1 : field.Offset();
}

// The Btrieve fields of an index's segments in order; raises when the index
// lacks segments or a segment names no field, or when the key would pass 255 bytes.
std::vector<const TBTRVField*> IndexKeyFields(const TBTRVIndex& index, const TBTRVFields& fields);

// Raises routine + " on unsupported data type " + the type name for types no
// key can hold (6-byte reals, bits, blobs and variable-length fields).
void CheckKeyable(const TBTRVField& field, const char* routine);

// Whether an operation fills a segment with 0xFF: the Less operations on an
// ascending segment, the others on a descending one.
bool KeyFillsHigh(std::uint16_t operation, bool descending);

// Writes a value into a key part. A null value sets the null byte of a
// TrueNull field (and the type's null form); a value that does not convert
// raises, as does a type no key holds.
void WriteKeyValue(const TBTRVField& field, std::uint16_t operation, bool descending, const Variant& value,
                   const TBTRVTextConversion& text, std::uint8_t* part);

// The open end of a key part beyond the given fields: the type's minimum
// (fill 0x00) or maximum (fill 0xFF); other types keep the fill byte.
void WriteKeyOpenEnd(const TBTRVField& field, bool high, std::uint8_t* part);

// Compares two key parts of a segment in the engine's order (direction and
// case rule of the segment): -1, 0 or 1. Raises for types a range cannot check.
int CompareKeyParts(const TBTRVField& field, const TBTRVSegment& segment, const std::uint8_t* a,
                    const std::uint8_t* b);

// The extended type of a field in filter descriptors.
std::uint8_t BtrvFilterType(TBTRVDataType type);
// The order type the engine's comparator uses for a field's value bytes.
std::uint8_t BtrvOrderType(TBTRVDataType type);

} // namespace vornal
