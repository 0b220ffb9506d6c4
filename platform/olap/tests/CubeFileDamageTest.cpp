// Damaged cube files are refused with one message, never read past their end;
// a cube file or view cut short by a full disk never replaces the old one.
#include "CubeFile.h"
#include "Exception.h"
#include "FileSizeLimit.h"
#include "OlapControl.h"
#include "OlapFixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <zlib.h>

namespace vornal::olap {
namespace {

OlapCube smallCube()
{
    OlapCube cube;
    cube.name = QStringLiteral("Small");
    cube.factCount = 3;
    cube.dimensions.push_back({"Region", {"East", "North"}, {1, 0, 1}});
    cube.dimensions.push_back({"Year", {"2023", "2024"}, {0, 1, 1}});
    cube.measures.push_back({"Amount", Aggregation::Sum, {1.5, 2, 4}, {0, 1, 0}});
    cube.defaultLayout = {{"Region"}, {"Year"}, {"Amount"}};
    return cube;
}

// Offsets into the serialized bytes of one section, as found by sectionsOf, that the damages below
// aim at.
struct Section {
    qsizetype head;     // offset of the section's kind
    qsizetype payload;  // offset of its payload
    qsizetype length;
};

std::vector<Section> sectionsOf(const QByteArray& bytes)
{
    std::vector<Section> out;
    // Walks the well-formed bytes only: a 16-byte file head comes first, and each section head is
    // 16 bytes with its kind at +0, its CRC at +4 and a little-endian 64-bit payload length at +8,
    // so the next head is 16 + length further on.
    for (qsizetype at = 16; at < bytes.size();) {
        const auto length = static_cast<qsizetype>(qFromLittleEndian<quint64>(bytes.constData() + at + 8));
        out.push_back({at, at + 16, length});
        at += 16 + length;
    }
    return out;
}

void putU32(QByteArray& bytes, qsizetype at, quint32 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

// Writes the CRC of a section again after its payload was changed.
void resealSection(QByteArray& bytes, const Section& s)
{
    // zlib CRC-32 of the payload, seeded with crc32(0, nullptr, 0), stored at head + 4. Resealing
    // lets a content damage pass the CRC check, so the parser has to refuse it by reading the
    // payload itself.
    const auto crc = static_cast<quint32>(
        crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.constData() + s.payload), static_cast<uInt>(s.length)));
    putU32(bytes, s.head + 4, crc);
}

TEST(CubeFile, WritesAndReadsACubeWhole)
{
    const OlapCube cube = smallCube();
    const OlapCube back = ParseCube(SerializeCube(cube), "small.cube");
    EXPECT_EQ(back.name, cube.name);
    EXPECT_EQ(back.factCount, 3u);
    EXPECT_EQ(back.dimensions[0].members, cube.dimensions[0].members);
    EXPECT_EQ(back.dimensions[1].memberOfFact, cube.dimensions[1].memberOfFact);
    EXPECT_EQ(back.measures[0].values, cube.measures[0].values);
    EXPECT_EQ(back.measures[0].nulls, cube.measures[0].nulls);
    EXPECT_EQ(back.defaultLayout.columns, QStringList{"Year"});
}

TEST(CubeFile, AWriteCutShortLeavesTheOldFiles)
{
    QTemporaryDir dir;
    const QString cubeFile = dir.filePath(QStringLiteral("small.cube"));
    const QString viewFile = dir.filePath(QStringLiteral("view.cub"));
    // Two hundred long member names make this cube's file larger than the old one, so writing it
    // must hit the size limit below.
    OlapCube bigger = smallCube();
    bigger.name = QStringLiteral("Bigger");
    for (int i = 0; i < 200; ++i)
        bigger.dimensions[0].members << QStringLiteral("a member with a long name %1").arg(i);
    WriteCubeFile(smallCube(), cubeFile);
    const QByteArray oldCube = test::ReadBytes(cubeFile);
    const OlapControl control;
    control.SaveView(viewFile);
    const QByteArray oldView = test::ReadBytes(viewFile);
    {
        // One byte below the smaller of the two old files, so the new cube file and the rewritten
        // view cannot be written whole.
        const vornal::test::TFileSizeLimit limit(qMin(oldCube.size(), oldView.size()) - 1);
        EXPECT_THROW(WriteCubeFile(bigger, cubeFile), Exception);
        EXPECT_THROW(control.SaveView(viewFile), Exception);
    }
    // Both failed writes must leave the old bytes untouched, and the directory check after this
    // shows that no partial or temporary file is left beside them.
    EXPECT_EQ(test::ReadBytes(cubeFile), oldCube);
    EXPECT_EQ(test::ReadBytes(viewFile), oldView);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"small.cube", "view.cub"}));
    // With the limit gone the same write succeeds, so the earlier failure came only from the size.
    WriteCubeFile(bigger, cubeFile);
    EXPECT_EQ(ReadCubeFile(cubeFile).name, QStringLiteral("Bigger"));
}

TEST(CubeFile, DamagedFilesAreRefused)
{
    const QByteArray good = SerializeCube(smallCube());
    const std::vector<Section> sections = sectionsOf(good);
    // These indices give the header, the Region dimension and the Amount measure, so the damages
    // below can point at their heads and payloads.
    ASSERT_EQ(sections.size(), 5u); // header, two dimensions, a measure, the layout
    const Section& header = sections[0];
    const Section& region = sections[1];
    const Section& measure = sections[3];

    std::vector<std::pair<std::string, std::function<void(QByteArray&)>>> damages{
        {"empty", [](QByteArray& b) { b.clear(); }},
        {"wrong magic", [](QByteArray& b) { b[0] = 'X'; }},
        {"wrong version", [](QByteArray& b) { putU32(b, 8, 2); }},
        {"one section more announced", [](QByteArray& b) { putU32(b, 12, 6); }},
        {"crc mismatch", [&](QByteArray& b) { b[region.payload + 5] = b[region.payload + 5] ^ 1; }},
        {"section of another kind", [&](QByteArray& b) { putU32(b, region.head, 3); }},
        {"section longer than the file", [&](QByteArray& b) { putU32(b, measure.head + 8, 1u << 30); }},
        {"trailing bytes", [](QByteArray& b) { b.append('\0'); }},
        {"fact count beyond the file",
         [&](QByteArray& b) {
             // name "Small" is 4 + 5 bytes, then the fact count.
             qToLittleEndian<quint64>(quint64{1} << 40, b.data() + header.payload + 9);
             resealSection(b, header);
         }},
        {"dimension count beyond the file",
         [&](QByteArray& b) {
             // Offset 17 is the fact count's 9 plus its 8 bytes, so this is where the dimension
             // count starts.
             putU32(b, header.payload + 17, 0x7fffffff);
             resealSection(b, header);
         }},
        {"member count beyond the file",
         [&](QByteArray& b) {
             // The name "Region" takes 4 + 6 = 10 bytes, so the member count starts at offset 10.
             putU32(b, region.payload + 10, 0x40000000); // after the name "Region"
             resealSection(b, region);
         }},
        {"string longer than its section",
         [&](QByteArray& b) {
             putU32(b, region.payload, 1000);
             resealSection(b, region);
         }},
        {"member index out of range",
         [&](QByteArray& b) {
             // The last 4 bytes of the payload are the third fact's member index; with members 0
             // and 1, the index 2 is out of range.
             putU32(b, region.payload + region.length - 4, 2); // two members: 0 and 1
             resealSection(b, region);
         }},
        {"null flag other than 0 or 1",
         [&](QByteArray& b) {
             // "Amount" takes 4 + 6 = 10 bytes, the aggregation is byte 10, and the three null
             // flags are bytes 11 to 13.
             b[measure.payload + 11] = 7; // name "Amount", aggregation, then the flags
             resealSection(b, measure);
         }},
        {"unknown aggregation",
         [&](QByteArray& b) {
             b[measure.payload + 10] = 9;
             resealSection(b, measure);
         }},
        {"a measure value that is no number",
         [&](QByteArray& b) {
             // after the three null flags
             qToLittleEndian<double>(std::numeric_limits<double>::quiet_NaN(), b.data() + measure.payload + 14);
             resealSection(b, measure);
         }},
    };
    // Cut inside every part: the file head and each section's head and payload.
    for (const Section& s : sections) {
        // Five bytes into a section's 16-byte head lands inside the head. Half of the payload
        // length lands inside the payload, so every part of every section gets cut.
        damages.push_back({"cut in a section head at " + std::to_string(s.head + 5),
                           [cut = s.head + 5](QByteArray& b) { b.truncate(cut); }});
        damages.push_back({"cut in a payload at " + std::to_string(s.payload + s.length / 2),
                           [cut = s.payload + s.length / 2](QByteArray& b) { b.truncate(cut); }});
    }
    damages.push_back({"cut in the file head", [](QByteArray& b) { b.truncate(10); }});
    damages.push_back({"cut before the last byte", [](QByteArray& b) { b.chop(1); }});

    for (const auto& [name, damage] : damages) {
        SCOPED_TRACE(name);
        QByteArray bytes = good;
        damage(bytes);
        // Guards against a damage that leaves the bytes as they were and so would test nothing.
        ASSERT_NE(bytes, good);
        try {
            ParseCube(bytes, "/data/sales.cube");
            ADD_FAILURE() << "read without an error";
        } catch (const Exception& e) {
            // Every kind of damage must give this same message, built from the path passed to
            // ParseCube.
            EXPECT_EQ(e.message(), "Cube file /data/sales.cube is damaged.");
        }
    }
}

} // namespace
} // namespace vornal::olap
