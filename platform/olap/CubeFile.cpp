/*
 * Converts an OlapCube to and from its binary file form: an 8-byte magic, a version, a section
 * count, then one header section, one section per dimension, one per measure and a final layout
 * section. Each section is a 16-byte head of kind, CRC-32 of the payload and payload length, all
 * little-endian, followed by the payload. Writing builds each payload in a CubeWriter and wraps it
 * with appendSection. Reading walks the bytes with CubeBytes, whose reads are all bounds-checked,
 * and nextSection checks each head before its payload is parsed. Faults while reading throw the
 * private DamagedCube, which ParseCube turns into Exception.
 */
#include "CubeFile.h"

#include "Exception.h"
#include "SaveFile.h"

#include <QFile>
#include <QSet>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <zlib.h>

namespace vornal::olap {

namespace {

// Compared byte for byte; it has no terminator, so sizeof gives 8.
constexpr char kCubeMagic[8] = {'V', 'O', 'L', 'A', 'P', 'C', 'U', 'B'};
constexpr quint32 kCubeVersion = 1;
// Sections must come in this kind order, because nextSection is always told which kind it expects
// next.
enum SectionKind : quint32 { HeaderSection = 1, DimensionSection = 2, MeasureSection = 3, LayoutSection = 4 };

// Thrown only inside this file and caught in ParseCube, so parsing code can bail out from any
// depth.
struct DamagedCube {};

// Plain zlib CRC-32, seeded with crc32(0, nullptr, 0); writer and reader both use it over the
// payload bytes only.
quint32 crcOf(const char* data, qsizetype size)
{
    return static_cast<quint32>(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size)));
}

// Bounds-checked reading: every read and every announced count is checked
// against the bytes that remain.
class CubeBytes {
public:
    CubeBytes(const char* data, qsizetype size) : pos_(data), end_(data + size) {}

    qsizetype remaining() const { return end_ - pos_; }
    bool atEnd() const { return pos_ == end_; }

    // Compares against the bytes left as quint64 before moving pos_, so even a huge announced
    // length throws instead of passing end_.
    const char* take(quint64 size)
    {
        if (size > static_cast<quint64>(remaining()))
            throw DamagedCube{};
        const char* at = pos_;
        pos_ += size;
        return at;
    }
    // Each fixed-width read goes through take, so a truncated buffer throws rather than reading
    // past it.
    quint8 u8() { return static_cast<quint8>(*take(1)); }
    quint32 u32() { return qFromLittleEndian<quint32>(take(4)); }
    quint64 u64() { return qFromLittleEndian<quint64>(take(8)); }
    // The 8 little-endian bytes are the double's bit pattern, copied with memcpy exactly as
    // SerializeCube wrote them.
    double f64()
    {
        const quint64 bits = u64();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    QString string()
    {
        const quint32 size = u32();
        // A 32-bit byte length, then that many UTF-8 bytes; take checks the length before
        // conversion.
        return QString::fromUtf8(take(size), size);
    }
    // A count of items that each take at least `itemSize` bytes.
    quint64 count(quint64 announced, quint64 itemSize)
    {
        // Divides instead of multiplying, so no overflow: with 10 bytes left and itemSize 4, at
        // most 2 items are allowed and 3 throws. An itemSize of 0 skips the check.
        if (itemSize && announced > static_cast<quint64>(remaining()) / itemSize)
            throw DamagedCube{};
        return announced;
    }
    QStringList strings()
    {
        // Each string needs at least its 4-byte length, so a forged count throws here before
        // reserve can allocate for it.
        const quint64 n = count(u32(), 4);
        QStringList list;
        list.reserve(static_cast<qsizetype>(n));
        for (quint64 i = 0; i < n; ++i)
            list << string();
        return list;
    }

private:
    const char* pos_;
    const char* end_;
};

// Appends the same little-endian widths CubeBytes reads, so every writer call has a matching
// reader call.
class CubeWriter {
public:
    void u8(quint8 v) { bytes_.append(static_cast<char>(v)); }
    void u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        bytes_.append(b, 4);
    }
    void u64(quint64 v)
    {
        char b[8];
        qToLittleEndian(v, b);
        bytes_.append(b, 8);
    }
    void string(const QString& s)
    {
        const QByteArray utf8 = s.toUtf8();
        // String lengths are stored in 32 bits, the width CubeBytes::string reads back.
        u32(static_cast<quint32>(utf8.size()));
        bytes_.append(utf8);
    }
    void strings(const QStringList& list)
    {
        u32(static_cast<quint32>(list.size()));
        for (const QString& s : list)
            string(s);
    }
    void raw(const void* data, qsizetype size) { bytes_.append(static_cast<const char*>(data), size); }
    QByteArray& bytes() { return bytes_; }

private:
    QByteArray bytes_;
};

// Writes the 16-byte head in the order nextSection reads it: kind, CRC, length.
void appendSection(QByteArray& out, SectionKind kind, const QByteArray& payload)
{
    CubeWriter head;
    head.u32(kind);
    head.u32(crcOf(payload.constData(), payload.size()));
    head.u64(static_cast<quint64>(payload.size()));
    out += head.bytes();
    out += payload;
}

// The next section's payload, its kind and CRC checked.
CubeBytes nextSection(CubeBytes& file, SectionKind expected)
{
    const quint32 kind = file.u32();
    const quint32 crc = file.u32();
    const quint64 length = file.u64();
    // take checks the length against the file before the CRC is computed over the payload.
    const char* payload = file.take(length);
    // A section of the wrong kind and a payload whose bytes changed are rejected alike.
    if (kind != expected || crcOf(payload, static_cast<qsizetype>(length)) != crc)
        throw DamagedCube{};
    // The returned reader covers only this payload, so a section's parser cannot read into the
    // next section, and its atEnd checks catch trailing bytes.
    return CubeBytes(payload, static_cast<qsizetype>(length));
}

void requireUnique(const QStringList& names)
{
    // Duplicates make the set smaller than the list: {"A", "B", "A"} gives 2 against 3.
    if (QSet<QString>(names.begin(), names.end()).size() != names.size())
        throw DamagedCube{};
}

// Each name given must appear in known; an empty names list passes.
void requireNamed(const QStringList& names, const QStringList& known)
{
    for (const QString& name : names)
        if (!known.contains(name))
            throw DamagedCube{};
}

OlapCube parseCubeBytes(const QByteArray& bytes)
{
    CubeBytes file(bytes.constData(), bytes.size());
    // The magic is checked before the version, so a file of another kind fails on its first bytes.
    if (std::memcmp(file.take(sizeof kCubeMagic), kCubeMagic, sizeof kCubeMagic) != 0 || file.u32() != kCubeVersion)
        throw DamagedCube{};
    const quint32 sectionCount = file.u32();

    OlapCube cube;
    CubeBytes header = nextSection(file, HeaderSection);
    cube.name = header.string();
    cube.factCount = header.u64();
    const quint32 dimensionCount = header.u32();
    const quint32 measureCount = header.u32();
    // The count must be header plus layout plus one per dimension and measure: 3 dimensions and 2
    // measures need 7. The sum is done in quint64 so it cannot wrap.
    if (!header.atEnd() || static_cast<quint64>(sectionCount) != 2ull + dimensionCount + measureCount)
        throw DamagedCube{};
    // Every section needs at least its 16-byte head.
    file.count(static_cast<quint64>(dimensionCount) + measureCount, 16);

    QStringList names;
    for (quint32 d = 0; d < dimensionCount; ++d) {
        CubeBytes section = nextSection(file, DimensionSection);
        CubeDimension dimension;
        dimension.name = section.string();
        dimension.members = section.strings();
        requireUnique(dimension.members);
        // Every fact takes a 4-byte member index, so a factCount beyond the section's bytes throws
        // here before resize allocates.
        const quint64 facts = section.count(cube.factCount, 4);
        dimension.memberOfFact.resize(facts);
        const auto memberCount = static_cast<quint32>(dimension.members.size());
        for (quint64 f = 0; f < facts; ++f) {
            const quint32 member = section.u32();
            // Each fact must name an existing member; with no members, any fact at all throws.
            if (member >= memberCount)
                throw DamagedCube{};
            dimension.memberOfFact[f] = member;
        }
        // Trailing bytes after the fact indexes also mark the section as damaged.
        if (facts != cube.factCount || !section.atEnd())
            throw DamagedCube{};
        names << dimension.name;
        cube.dimensions.push_back(std::move(dimension));
    }
    // Dimension names must be unique across the cube, checked once all are read.
    requireUnique(names);
    QStringList measureNames;
    for (quint32 m = 0; m < measureCount; ++m) {
        CubeBytes section = nextSection(file, MeasureSection);
        CubeMeasure measure;
        measure.name = section.string();
        // The byte must be a valid Aggregation, 0 (Sum) through 4 (Average).
        const quint8 aggregation = section.u8();
        if (aggregation > static_cast<quint8>(Aggregation::Average))
            throw DamagedCube{};
        measure.aggregation = static_cast<Aggregation>(aggregation);
        // Each fact takes one null flag byte plus one 8-byte value, so 100 facts need at least 900
        // bytes left.
        const quint64 facts = section.count(cube.factCount, 9);
        // All null flags come first, then all values, the order SerializeCube writes them in.
        const char* nulls = section.take(facts);
        measure.nulls.assign(nulls, nulls + facts);
        // Each flag must be exactly 0 or 1.
        for (quint8 flag : measure.nulls)
            if (flag > 1)
                throw DamagedCube{};
        measure.values.resize(facts);
        for (quint64 f = 0; f < facts; ++f) {
            measure.values[f] = section.f64();
            // NaN is rejected; infinities are read as they are.
            if (std::isnan(measure.values[f]))
                throw DamagedCube{};
        }
        if (!section.atEnd())
            throw DamagedCube{};
        measureNames << measure.name;
        cube.measures.push_back(std::move(measure));
    }
    requireUnique(measureNames);
    // The layout section must be last: after it, both the section and the whole file must be used
    // up.
    CubeBytes layout = nextSection(file, LayoutSection);
    cube.defaultLayout.rows = layout.strings();
    cube.defaultLayout.columns = layout.strings();
    cube.defaultLayout.measures = layout.strings();
    if (!layout.atEnd() || !file.atEnd())
        throw DamagedCube{};
    // The layout may name only dimensions and measures read above; an unknown name marks the file
    // as damaged.
    requireNamed(cube.defaultLayout.rows, names);
    requireNamed(cube.defaultLayout.columns, names);
    requireNamed(cube.defaultLayout.measures, measureNames);
    return cube;
}

} // namespace

// Only DamagedCube becomes the "damaged" Exception; other exceptions, such as a failed allocation,
// pass through unchanged.
OlapCube ParseCube(const QByteArray& bytes, const QString& fileName)
{
    try {
        return parseCubeBytes(bytes);
    } catch (const DamagedCube&) {
        throw Exception(QStringLiteral("Cube file %1 is damaged.").arg(fileName));
    }
}

// Writes the exact sequence parseCubeBytes reads back, including a section count of 2 plus
// dimensions plus measures.
QByteArray SerializeCube(const OlapCube& cube)
{
    QByteArray out(kCubeMagic, sizeof kCubeMagic);
    CubeWriter head;
    head.u32(kCubeVersion);
    head.u32(static_cast<quint32>(2 + cube.dimensions.size() + cube.measures.size()));
    out += head.bytes();

    CubeWriter header;
    header.string(cube.name);
    header.u64(cube.factCount);
    header.u32(static_cast<quint32>(cube.dimensions.size()));
    header.u32(static_cast<quint32>(cube.measures.size()));
    appendSection(out, HeaderSection, header.bytes());
    for (const CubeDimension& dimension : cube.dimensions) {
        CubeWriter section;
        section.string(dimension.name);
        section.strings(dimension.members);
        for (quint32 member : dimension.memberOfFact)
            section.u32(member);
        appendSection(out, DimensionSection, section.bytes());
    }
    for (const CubeMeasure& measure : cube.measures) {
        CubeWriter section;
        section.string(measure.name);
        section.u8(static_cast<quint8>(measure.aggregation));
        // One raw byte per null flag, all before the values.
        section.raw(measure.nulls.data(), static_cast<qsizetype>(measure.nulls.size()));
        for (double value : measure.values) {
            quint64 bits;
            // The double's bits go out through u64, so they are written little-endian and f64
            // rebuilds the same value.
            std::memcpy(&bits, &value, sizeof bits);
            section.u64(bits);
        }
        appendSection(out, MeasureSection, section.bytes());
    }
    CubeWriter layout;
    layout.strings(cube.defaultLayout.rows);
    layout.strings(cube.defaultLayout.columns);
    layout.strings(cube.defaultLayout.measures);
    appendSection(out, LayoutSection, layout.bytes());
    return out;
}

// The whole file is read into memory and parsed at once, with the file name used in any error.
OlapCube ReadCubeFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cube file %1 cannot be opened.").arg(fileName));
    return ParseCube(file.readAll(), fileName);
}

void WriteCubeFile(const OlapCube& cube, const QString& fileName)
{
    if (!SaveFileBytes(fileName, SerializeCube(cube)))
        throw Exception(QStringLiteral("Cube file %1 cannot be written.").arg(fileName));
}

} // namespace vornal::olap
