// Keys in an order-preserving byte form: a segment's typed bytes become bytes
// that compare with memcmp in the order of the type, so one comparison serves
// every type, Descending and CaseInsensitive included. The table side uses the
// same routines for its range checks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace btrv {

enum KeyFlag : std::uint16_t {
    kDuplicates = 0x0001,
    kModifiable = 0x0002,
    kBinary = 0x0004,
    kNullKey = 0x0008,
    kSegmented = 0x0010,
    kAlternate = 0x0020,
    kDescending = 0x0040,
    kRepeatDuplicates = 0x0080,
    kExtendedType = 0x0100,
    kNullAnySegment = 0x0200,
    kCaseInsensitive = 0x0400,
};

enum KeyType : std::uint8_t {
    kString = 0,
    kInteger = 1,
    kFloat = 2,
    kDate = 3,
    kTime = 4,
    kDecimal = 5,
    kLogical = 7,
    kLString = 10,
    kZString = 11,
    kNote = 12,
    kLVar = 13,
    kUnsigned = 14,
    kAutoIncrement = 15,
    kBit = 16,
    kCurrency = 19,
    kTimeStamp = 20,
    kBlob = 21,
    kReal48 = 255,
    kBytes = 254, // plain unsigned bytes: a binary key without an extended type
};

using FoldTable = std::array<std::uint8_t, 256>;

// Upper-casing of windows-1252: a-z, the accented small letters and the three
// letters whose capitals sit in 0x80-0x9F.
const FoldTable& DefaultFoldTable();

struct KeySegment {
    std::uint16_t offset = 0; // from 0
    std::uint16_t length = 0;
    std::uint16_t flags = 0;
    std::uint8_t type = kString; // extended type as given
    std::uint8_t nullValue = 0;
    // A float -0.0 keeps a form of its own instead of +0.0's (files of
    // version 1 were written so).
    bool signedZero = false;

    // The type that decides the order: the extended type, or for a key
    // without one unsigned bytes (binary) or a string.
    std::uint8_t OrderType() const;
    bool Descending() const { return flags & kDescending; }
    bool CaseInsensitive() const { return flags & kCaseInsensitive; }
};

// Whether a type and length can be a key segment (note, lvar, bit, blob and
// alternate collating sequences cannot).
bool ValidSegment(const KeySegment& segment);

// Bytes of a segment's byte form.
std::size_t FormLength(const KeySegment& segment);

// Appends the byte form of the segment value at `value` (segment.length bytes).
void AppendForm(const KeySegment& segment, const std::uint8_t* value, const FoldTable& fold, std::string& out);

// Whether the segment value counts as null: every byte is the null value.
bool SegmentIsNull(const KeySegment& segment, const std::uint8_t* value);

// One key: its segments in order. Key-wide flags are read from the first segment.
struct KeyDef {
    std::vector<KeySegment> segments;

    std::uint16_t Flags() const { return segments.empty() ? 0 : segments.front().flags; }
    bool AllowsDuplicates() const { return Flags() & (kDuplicates | kRepeatDuplicates); }
    std::size_t RawLength() const;
    std::size_t FormLength() const;
};

// The byte form of a record's key; false when the key's null rules keep the
// record out of it. The record must hold every segment.
bool RecordKeyForm(const KeyDef& key, const std::uint8_t* record, const FoldTable& fold, std::string& out);
// The record's key as callers see it: the segments' bytes one after another.
std::string RecordRawKey(const KeyDef& key, const std::uint8_t* record);
// The byte form of a key given as its raw segments one after another.
std::string RawKeyForm(const KeyDef& key, const std::uint8_t* raw, const FoldTable& fold);

// Compares two values of a type, -1, 0 or 1 (the table's range checks and the
// engine's filters), -0.0 equal to +0.0 as in the key form. `fold` non-null
// compares texts case-insensitively.
int CompareValues(std::uint8_t type, const std::uint8_t* a, const std::uint8_t* b, std::size_t length,
                  const FoldTable* fold);

} // namespace btrv
