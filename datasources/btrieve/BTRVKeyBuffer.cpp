/*
 * Builds the parts of index keys and compares them. IndexKeyFields turns an index's segments into
 * fields and checks the total key length. Callers then write each part with WriteKeyValue, or with
 * WriteKeyOpenEnd for segments past the values given, after choosing the fill byte with
 * KeyFillsHigh. CompareKeyParts orders two such parts by the segment's direction and case rule.
 * Each part is handled as a small record of its own, null byte first for a TrueNull field, so the
 * field writer used for records also writes key parts. Types that no key can hold raise through
 * CheckKeyable before any byte is written.
 */
#include "BTRVKeyBuffer.h"

#include "BTRVAPI32.h"
#include "BTRVFieldData.h"
#include "BTRVStatusCheck.h"
#include "BtrvKeys.h"
#include "DateTime.h"
#include "Format.h"

#include <cstring>

namespace vornal {

namespace {

// Never returns; the message is the routine name followed by the type's name.
[[noreturn]] void Unsupported(const char* routine, const TBTRVField& field)
{
    throw EBTRVException(QLatin1String(routine) + QStringLiteral(" on unsupported data type ") +
                         QLatin1String(BtrvTypeInfo(field.DataType()).name));
}

// Only the six types listed here are refused; every other type, including any that are added
// later, counts as keyable.
bool KeyableType(TBTRVDataType type)
{
    switch (type) {
    case btReal48:
    case btBit:
    case btBLOB:
    case btMemo:
    case btLVAR:
    case btNOTE: return false;
    default: return true;
    }
}

// An integer key value: integers directly, anything else through its text.
Variant KeyInteger(const TBTRVField& field, const Variant& value)
{
    // Integers and booleans pass unchanged. Any other value goes through its text, which must
    // parse as an integer or the call raises and names the field.
    if (value.type() == VarType::Integer || value.type() == VarType::Boolean)
        return value;
    const QString text = value.toString();
    qint64 number = 0;
    if (!TryStrToInt(text, number))
        throw EBTRVException(QStringLiteral("'") + text + QStringLiteral("' is not an integer value for field ") +
                             field.FieldName());
    return Variant(number);
}

// Writes the least significant byte first and drops the bytes of v above n: v = 0x01020304 with n
// = 4 gives 04 03 02 01.
void StoreKeyLittle(std::uint8_t* p, std::uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

} // namespace

void CheckKeyable(const TBTRVField& field, const char* routine)
{
    if (!KeyableType(field.DataType()))
        Unsupported(routine, field);
}

std::vector<const TBTRVField*> IndexKeyFields(const TBTRVIndex& index, const TBTRVFields& fields)
{
    // An index whose segments could not all be matched to fields raises before any field is looked
    // up.
    if (!index.Complete())
        throw EBTRVException(QStringLiteral("Index ") + index.Name() +
                             QStringLiteral(" has a key segment that starts inside a field; its keys cannot be built"));
    std::vector<const TBTRVField*> list;
    int length = 0;
    // The lengths include null bytes. A TrueNull 4-byte integer (5 bytes) and a 20-byte string (20
    // bytes) make 25. The total is checked against 255 only after every segment has been added.
    for (int i = 0; i < index.SegmentCount(); ++i) {
        const TBTRVField& field = fields.FieldByName(index.Segment(i).Field());
        length += KeyPartLength(field);
        list.push_back(&field);
    }
    if (length > kBtrvMaxKeyLength)
        throw EBTRVException(QStringLiteral("Key of index ") + index.Name() + QStringLiteral(" holds ") +
                             QString::number(length) + QStringLiteral(" bytes, more than 255"));
    return list;
}

bool KeyFillsHigh(std::uint16_t operation, bool descending)
{
    // The fill is high when exactly one of "Less operation" and "descending" holds. Get Less on an
    // ascending segment gives 0xFF, Get Greater-or-Equal on a descending one gives 0xFF, and Get
    // Less on a descending one gives 0x00.
    const bool less = operation == B_GET_LESS || operation == B_GET_LE;
    return less != descending;
}

void WriteKeyValue(const TBTRVField& field, std::uint16_t operation, bool descending, const Variant& value,
                   const TBTRVTextConversion& text, std::uint8_t* part)
{
    const TBTRVDataType type = field.DataType();
    CheckKeyable(field, "FillKeyBuffer");
    // The part as a record of its own: the null byte at 0, the value after it.
    TBTRVField local;
    local.Assign(field);
    local.SetOffset(field.TrueNull() ? 1 : 0);
    std::uint8_t* valueBytes = part + local.Offset();
    const int size = field.Size();
    // A null or empty value is handed to the field writer as null, and nothing else is written
    // here.
    if (value.isNullOrEmpty()) {
        WriteBtrvField(local, part, Variant::null(), text);
        return;
    }
    // Clearing the null byte marks the part as holding a value before the value is written.
    if (field.TrueNull())
        part[0] = 0;
    if (IsBtrvIntegerType(type)) {
        WriteBtrvField(local, part, KeyInteger(field, value), text);
        return;
    }
    switch (type) {
    case btZString:
    case btVarChar: {
        // Get Equal and the Less operations on an ascending segment look for the
        // value itself; the others keep the fill after the text.
        const bool less = operation == B_GET_LESS || operation == B_GET_LE;
        if (operation == B_GET_EQUAL || (less && !descending))
            std::memset(valueBytes, 0, std::size_t(size));
        // The text is converted and cut to the field's size, and the bytes after it keep what was
        // there before. For "AB" in a 10-byte part after a 0xFF fill, the part holds 'A', 'B' and
        // then eight 0xFF bytes.
        const QByteArray bytes = text.ToRecord(value.toString()).left(size);
        std::memcpy(valueBytes, bytes.constData(), std::size_t(bytes.size()));
        return;
    }
    case btDate:
    case btTime:
        // An empty string leaves the date or time part exactly as the caller filled it.
        if (value.isString() && value.toString().isEmpty())
            return;
        // An integer date is copied as 4 raw little-endian bytes, with no conversion.
        if (type == btDate && value.type() == VarType::Integer) {
            StoreKeyLittle(valueBytes, std::uint64_t(value.toInt64()), 4);
            return;
        }
        WriteBtrvField(local, part, Variant::fromDateTime(value.toDateTime()), text);
        return;
    default: WriteBtrvField(local, part, value, text); return;
    }
}

void WriteKeyOpenEnd(const TBTRVField& field, bool high, std::uint8_t* part)
{
    // The whole part, null byte included, takes the fill first; the steps below only change the
    // value bytes.
    const int length = KeyPartLength(field);
    std::memset(part, high ? 0xFF : 0x00, std::size_t(length));
    std::uint8_t* p = field.TrueNull() ? part + 1 : part;
    // The last byte of a little-endian integer is its most significant. For a 2-byte field the
    // high end is FF 7F (32767) and the low end is 00 80 (-32768).
    auto signedEnd = [&](int n) {
        std::memset(p, high ? 0xFF : 0x00, std::size_t(n));
        p[n - 1] = high ? 0x7F : 0x80;
    };
    switch (field.DataType()) {
    case btTinyInt: signedEnd(1); break;
    case btSmallInt:
    case btAutoIncSmall: signedEnd(2); break;
    case btInteger:
    case btAutoInc: signedEnd(4); break;
    case btInt64:
    case btCurrency: signedEnd(8); break;
    // In each pair, the high and low patterns differ only in the top bit of the stored word.
    case btSingle: StoreKeyLittle(p, high ? 0x7F7FC99Eu : 0xFF7FC99Eu, 4); break;
    case btDouble: StoreKeyLittle(p, high ? 0x7FEE42D130773B76ull : 0xFFEE42D130773B76ull, 8); break;
    default: break; // unsigned types: all 0x00 or all 0xFF already
    }
}

std::uint8_t BtrvFilterType(TBTRVDataType type)
{
    // Several field types share one engine type. Both auto-increment widths map to one code, as do
    // ZString and VarChar, and the two boolean widths.
    switch (type) {
    case btTinyInt:
    case btSmallInt:
    case btInteger:
    case btInt64: return btrv::kInteger;
    case btWord:
    case btCardinal:
    case btByte: return btrv::kUnsigned;
    case btSingle:
    case btDouble: return btrv::kFloat;
    case btReal48: return btrv::kReal48;
    case btString: return btrv::kString;
    case btLString: return btrv::kLString;
    case btZString:
    case btVarChar: return btrv::kZString;
    case btDate: return btrv::kDate;
    case btTime: return btrv::kTime;
    case btTimeStamp: return btrv::kTimeStamp;
    case btAutoInc:
    case btAutoIncSmall: return btrv::kAutoIncrement;
    case btCurrency: return btrv::kCurrency;
    case btBit: return btrv::kBit;
    case btBLOB:
    case btMemo: return btrv::kBlob;
    case btBCD: return btrv::kDecimal;
    case btLVAR: return btrv::kLVar;
    case btNOTE: return btrv::kNote;
    case btSmallBool:
    case btLongBool: return btrv::kLogical;
    }
    // A value that matches none of the cases falls back to the string type.
    return btrv::kString;
}

std::uint8_t BtrvOrderType(TBTRVDataType type)
{
    // Ordering uses the same mapping as filter descriptors.
    return BtrvFilterType(type);
}

int CompareKeyParts(const TBTRVField& field, const TBTRVSegment& segment, const std::uint8_t* a,
                    const std::uint8_t* b)
{
    CheckKeyable(field, "CheckRangeCompliance");
    const bool descending = segment.Flags() & Descending;
    int order = 0;
    // The null bytes are compared first, and when they differ they decide the order without
    // looking at the value. Both pointers then move past the null byte.
    if (field.TrueNull()) {
        order = a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0;
        ++a;
        ++b;
    }
    if (order == 0) {
        const bool caseInsensitive = segment.Flags() & CaseInsensitive;
        // Exactly Size bytes are compared as the segment's order type. The fold table is passed
        // only when the segment is case-insensitive.
        order = btrv::CompareValues(BtrvOrderType(field.DataType()), a, b, std::size_t(field.Size()),
                                    caseInsensitive ? &btrv::DefaultFoldTable() : nullptr);
    }
    // Descending reverses the sign. Null bytes 0 against 1 give -1 on an ascending segment and 1
    // on a descending one.
    return descending ? -order : order;
}

} // namespace vornal
