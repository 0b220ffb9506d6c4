/*
 * Turns each typed key segment into bytes whose memcmp order is the type's own order. Signed
 * numbers get their top bit flipped and are written big-endian, floats flip the sign bit or every
 * bit, dates and times are written most significant field first, decimals get a sign byte and
 * nines' complement digits, and texts can be upper-cased through a fold table. AppendForm adds
 * Descending by inverting the segment's bytes. RecordKeyForm and RawKeyForm build whole keys
 * through it, and CompareValues uses the same AppendTypedForm, so key order and value comparisons
 * share one encoding.
 */
#include "BtrvKeys.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace btrv {

namespace {

// Starts from the identity, so every byte not named below folds to itself; 'a' (0x61) becomes 'A'
// (0x41), and 0xE0..0xFE drop by 0x20 except 0xF7, which keeps its value.
FoldTable MakeDefaultFold()
{
    FoldTable t{};
    for (int c = 0; c < 256; ++c)
        t[c] = std::uint8_t(c);
    for (int c = 'a'; c <= 'z'; ++c)
        t[c] = std::uint8_t(c - 32);
    for (int c = 0xE0; c <= 0xFE; ++c)
        if (c != 0xF7)
            t[c] = std::uint8_t(c - 32);
    t[0x9A] = 0x8A; // s caron
    t[0x9C] = 0x8C; // oe
    t[0x9E] = 0x8E; // z caron
    t[0xFF] = 0x9F; // y diaeresis
    return t;
}

// Reads n bytes as a little-endian number with the last byte highest: bytes 34 12 give 0x1234. n
// must be at most 8.
std::uint64_t LoadLittle(const std::uint8_t* p, std::size_t n)
{
    std::uint64_t v = 0;
    for (std::size_t i = n; i-- > 0;)
        v = (v << 8) | p[i];
    return v;
}

// Writes the low n bytes of v most significant first, so unsigned numbers of equal width compare
// correctly with memcmp.
void PutBig(std::uint64_t v, std::size_t n, std::string& out)
{
    for (std::size_t i = n; i-- > 0;)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

// Flipping the top bit moves negatives below positives: a 2-byte -1 (FF FF) becomes 7F FF, 0
// becomes 80 00, and 1 (01 00) becomes 80 01.
void PutSigned(const std::uint8_t* p, std::size_t n, std::string& out)
{
    PutBig(LoadLittle(p, n) ^ (std::uint64_t(1) << (8 * n - 1)), n, out);
}

// Negative doubles invert every bit so that a larger magnitude sorts lower; positives only set the
// sign bit, which lifts them above every negative.
void PutDoubleBits(std::uint64_t bits, std::string& out)
{
    bits = (bits >> 63) ? ~bits : bits ^ (std::uint64_t(1) << 63);
    PutBig(bits, 8, out);
}

// n is 4 or 8, as ValidSegment requires; the 4-byte case applies PutDoubleBits' transform on 32
// bits.
void PutFloat(const std::uint8_t* p, std::size_t n, std::string& out)
{
    if (n == 4) {
        std::uint32_t bits = std::uint32_t(LoadLittle(p, 4));
        bits = (bits >> 31) ? ~bits : bits ^ 0x80000000u;
        PutBig(bits, 4, out);
    } else {
        PutDoubleBits(LoadLittle(p, 8), out);
    }
}

// Six-byte real: exponent byte biased by 129 (0 = zero), 39-bit fraction, sign
// in the top bit of the last byte.
double Real48ToDouble(const std::uint8_t* p)
{
    if (p[0] == 0)
        return 0.0;
    std::uint64_t fraction = (std::uint64_t(p[5] & 0x7F) << 32) | (std::uint64_t(p[4]) << 24) |
                             (std::uint64_t(p[3]) << 16) | (std::uint64_t(p[2]) << 8) | p[1];
    // The fraction scaled into [0,1) plus 1 is the mantissa: exponent byte 129 with a zero
    // fraction gives 1.0.
    const double value = std::ldexp(1.0 + double(fraction) / double(std::uint64_t(1) << 39), int(p[0]) - 129);
    return (p[5] & 0x80) ? -value : value;
}

// One sign byte (0 negative, 1 otherwise), then the digits with the trailing sign nibble written
// as 0; negative digits become 9 - d, so larger magnitudes sort lower. Bytes 12 3C give 01 12 30,
// and bytes 12 3D give 00 87 60. Nibbles above 9 count as 9.
void PutDecimal(const std::uint8_t* p, std::size_t n, std::string& out)
{
    const std::uint8_t signNibble = p[n - 1] & 0x0F;
    const bool negative = signNibble == 0x0D || signNibble == 0x0B;
    out.push_back(negative ? 0 : 1);
    auto digit = [&](int nibble) { return std::uint8_t(negative ? 9 - std::min(nibble, 9) : std::min(nibble, 9)); };
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t high = digit(p[i] >> 4);
        const std::uint8_t low = i + 1 == n ? 0 : digit(p[i] & 0x0F);
        out.push_back(char((high << 4) | low));
    }
}

void PutText(const std::uint8_t* p, std::size_t n, const FoldTable* fold, std::string& out)
{
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(char(fold ? (*fold)[p[i]] : p[i]));
}

// For a segment that passes ValidSegment, each case writes exactly FormLength bytes, so the
// segments of a key keep fixed positions in the form.
void AppendTypedForm(std::uint8_t type, const std::uint8_t* p, std::size_t n, const FoldTable* fold,
                     std::string& out)
{
    switch (type) {
    case kInteger:
    case kAutoIncrement:
    case kCurrency:
        PutSigned(p, n, out);
        break;
    case kUnsigned:
    case kLogical:
    case kTimeStamp:
        PutBig(LoadLittle(p, n), n, out);
        break;
    case kFloat:
        PutFloat(p, n, out);
        break;
    case kReal48: {
        const double d = Real48ToDouble(p);
        std::uint64_t bits;
        std::memcpy(&bits, &d, 8);
        PutDoubleBits(bits, out);
        break;
    }
    // Year big-endian, then month, then day, so dates sort chronologically.
    case kDate: // day, month, 2-byte year
        PutBig(LoadLittle(p + 2, 2), 2, out);
        out.push_back(char(p[1]));
        out.push_back(char(p[0]));
        break;
    case kTime: // hundredths, seconds, minutes, hours
        // Reversed so that hours lead and hundredths come last.
        for (int i = 3; i >= 0; --i)
            out.push_back(char(p[i]));
        break;
    case kDecimal:
        PutDecimal(p, n, out);
        break;
    // Only the bytes before the first zero count; the rest is written as zeros, so bytes after the
    // terminator never change the order.
    case kZString: {
        std::size_t used = 0;
        while (used < n && p[used] != 0)
            ++used;
        PutText(p, used, fold, out);
        out.append(n - used, '\0');
        break;
    }
    // The length byte is clamped to n - 1. The text is zero-padded and the length is written last,
    // so "ab" and "ab" followed by a real zero byte differ only in that final byte.
    case kLString: {
        const std::size_t used = std::min<std::size_t>(p[0], n - 1);
        PutText(p + 1, used, fold, out);
        out.append(n - 1 - used, '\0');
        out.push_back(char(used));
        break;
    }
    case kString:
        PutText(p, n, fold, out);
        break;
    // Any other type compares its raw bytes, unfolded.
    default: // kBytes
        PutText(p, n, nullptr, out);
        break;
    }
}

// A float -0.0 as +0.0; any other value as it is.
const std::uint8_t* PositiveZero(std::uint8_t type, const std::uint8_t* p, std::size_t n)
{
    // Matches a little-endian -0.0: top byte 0x80, all others zero. kZero holds 8 bytes, enough
    // for either width.
    static constexpr std::uint8_t kZero[8] = {};
    if (type == kFloat && (n == 4 || n == 8) && p[n - 1] == 0x80 &&
        std::all_of(p, p + n - 1, [](std::uint8_t b) { return b == 0; }))
        return kZero;
    return p;
}

} // namespace

const FoldTable& DefaultFoldTable()
{
    static const FoldTable table = MakeDefaultFold();
    return table;
}

std::uint8_t KeySegment::OrderType() const
{
    if (flags & kExtendedType)
        return type;
    return (flags & kBinary) ? kBytes : kString;
}

bool ValidSegment(const KeySegment& s)
{
    if (s.length == 0 || s.length > 255 || (s.flags & kAlternate))
        return false;
    const std::size_t n = s.length;
    switch (s.OrderType()) {
    case kInteger:
    case kUnsigned:
        return n == 1 || n == 2 || n == 4 || n == 8;
    case kAutoIncrement:
        return n == 2 || n == 4;
    case kFloat:
        return n == 4 || n == 8;
    case kDate:
    case kTime:
        return n == 4;
    case kLogical:
        return n == 1 || n == 2;
    case kCurrency:
    case kTimeStamp:
        return n == 8;
    case kReal48:
        return n == 6;
    case kDecimal:
        return n <= 32;
    case kLString:
        return n >= 2;
    case kString:
    case kZString:
    case kBytes:
        return true;
    default: // note, lvar, bit, blob and unknown types
        return false;
    }
}

// Mirrors AppendTypedForm's output: a six-byte real becomes an 8-byte double form, and a decimal
// gains its sign byte.
std::size_t FormLength(const KeySegment& s)
{
    switch (s.OrderType()) {
    case kReal48:
        return 8;
    case kDecimal:
        return std::size_t(s.length) + 1;
    default:
        return s.length;
    }
}

void AppendForm(const KeySegment& s, const std::uint8_t* value, const FoldTable& fold, std::string& out)
{
    // Marks where this segment's bytes begin, so Descending inverts only them.
    const std::size_t start = out.size();
    // A unique key holds one zero.
    if (!s.signedZero)
        value = PositiveZero(s.OrderType(), value, s.length);
    AppendTypedForm(s.OrderType(), value, s.length, s.CaseInsensitive() ? &fold : nullptr, out);
    // Inverting every byte of a fixed-length form reverses its memcmp order and leaves earlier
    // segments untouched.
    if (s.Descending())
        for (std::size_t i = start; i < out.size(); ++i)
            out[i] = char(~std::uint8_t(out[i]));
}

bool SegmentIsNull(const KeySegment& s, const std::uint8_t* value)
{
    for (std::size_t i = 0; i < s.length; ++i)
        if (value[i] != s.nullValue)
            return false;
    return true;
}

std::size_t KeyDef::RawLength() const
{
    std::size_t n = 0;
    for (const KeySegment& s : segments)
        n += s.length;
    return n;
}

std::size_t KeyDef::FormLength() const
{
    std::size_t n = 0;
    for (const KeySegment& s : segments)
        n += btrv::FormLength(s);
    return n;
}

bool RecordKeyForm(const KeyDef& key, const std::uint8_t* record, const FoldTable& fold, std::string& out)
{
    const std::uint16_t flags = key.Flags();
    // kNullAnySegment leaves the record out when any segment is null; kNullKey alone does so only
    // when every segment is. With two segments and one null, the first rule returns false and the
    // second builds the key. On false, out is left as it was.
    if (flags & (kNullKey | kNullAnySegment)) {
        std::size_t nulls = 0;
        for (const KeySegment& s : key.segments)
            nulls += SegmentIsNull(s, record + s.offset);
        if ((flags & kNullAnySegment) ? nulls > 0 : nulls == key.segments.size())
            return false;
    }
    out.clear();
    for (const KeySegment& s : key.segments)
        AppendForm(s, record + s.offset, fold, out);
    return true;
}

std::string RecordRawKey(const KeyDef& key, const std::uint8_t* record)
{
    std::string raw;
    for (const KeySegment& s : key.segments)
        raw.append(reinterpret_cast<const char*>(record + s.offset), s.length);
    return raw;
}

// The raw segments sit back to back with no gaps, each segment.length bytes long.
std::string RawKeyForm(const KeyDef& key, const std::uint8_t* raw, const FoldTable& fold)
{
    std::string out;
    for (const KeySegment& s : key.segments) {
        AppendForm(s, raw, fold, out);
        raw += s.length;
    }
    return out;
}

int CompareValues(std::uint8_t type, const std::uint8_t* a, const std::uint8_t* b, std::size_t length,
                  const FoldTable* fold)
{
    // No Descending inversion is applied here, so the result is in ascending order of the type;
    // texts fold only when fold is non-null.
    std::string fa, fb;
    AppendTypedForm(type, PositiveZero(type, a, length), length, fold, fa);
    AppendTypedForm(type, PositiveZero(type, b, length), length, fold, fb);
    const int c = fa.compare(fb);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

} // namespace btrv
