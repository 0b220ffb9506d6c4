// PNG files as an independent reader takes them apart: every chunk's CRC,
// the header, and the image data inflated by zlib back to the rows given.
#include "PngWriter.h"

#include <QtEndian>
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

using namespace vornal;

namespace {

// One chunk as the test sees it: the four-byte type and its data, without the length and CRC
// around them.
struct Chunk {
    QByteArray type;
    QByteArray data;
};

// The chunks after the signature; fails the test at a bad length or CRC.
std::vector<Chunk> Chunks(const QByteArray& png)
{
    std::vector<Chunk> chunks;
    EXPECT_TRUE(png.startsWith(QByteArray("\x89PNG\r\n\x1A\n", 8)));
    // Each chunk takes 12 bytes besides its data: a big-endian length at at, the type at at+4, the
    // data at at+8 and the CRC after the data. at then moves past all of it.
    for (qsizetype at = 8; at < png.size();) {
        // Checked before the length is read, so a truncated file fails the test instead of being
        // read past its end.
        if (at + 12 > png.size()) {
            ADD_FAILURE() << "a chunk runs past the end";
            break;
        }
        const quint32 size = qFromBigEndian<quint32>(png.constData() + at);
        if (at + 12 + qsizetype(size) > png.size()) {
            ADD_FAILURE() << "a chunk runs past the end";
            break;
        }
        const auto* typeAndData = reinterpret_cast<const Bytef*>(png.constData() + at + 4);
        // The CRC covers the type and the data but not the length, hence crc32 from at+4 over 4 +
        // size bytes.
        EXPECT_EQ(qFromBigEndian<quint32>(png.constData() + at + 8 + size), crc32(0, typeAndData, 4 + size));
        chunks.push_back({png.mid(at + 4, 4), png.mid(at + 8, size)});
        at += 12 + size;
    }
    return chunks;
}

TEST(PngWriter, ChunksHeaderAndRowsReadBackWithZlib)
{
    // A fixed seed gives the same noisy rows on every run.
    std::mt19937 random(7);
    const struct {
        const char* name;
        quint32 width;
        quint32 height;
        bool alpha;
        bool noise; // rows that hardly compress
    } cases[] = {
        {"RGB", 3, 2, false, false},
        {"RGBA", 1, 1, true, false},
        {"a large flat picture", 1200, 900, true, false},
        {"a large noisy picture", 700, 500, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row is one filter byte followed by 3 bytes a pixel (RGB) or 4 (RGBA), e.g. width 3
        // without alpha gives a stride of 10.
        const std::size_t stride = 1 + c.width * (c.alpha ? 4 : 3);
        std::vector<std::uint8_t> rows(stride * c.height);
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i] = i % stride == 0 ? 0 : c.noise ? std::uint8_t(random()) : std::uint8_t(i / stride);
        const QByteArray png = WritePng(c.width, c.height, c.alpha, rows.data(), rows.size());

        const std::vector<Chunk> chunks = Chunks(png);
        // Exactly three chunks are expected: the header, one IDAT holding all the compressed rows,
        // and the end.
        ASSERT_EQ(chunks.size(), 3u);
        EXPECT_EQ(chunks[0].type, "IHDR");
        EXPECT_EQ(chunks[1].type, "IDAT");
        EXPECT_EQ(chunks[2].type, "IEND");
        EXPECT_TRUE(chunks[2].data.isEmpty());
        const QByteArray& header = chunks[0].data;
        ASSERT_EQ(header.size(), 13);
        EXPECT_EQ(qFromBigEndian<quint32>(header.constData()), c.width);
        EXPECT_EQ(qFromBigEndian<quint32>(header.constData() + 4), c.height);
        // The five header bytes after width and height must be the exact form given for an image
        // with or without alpha.
        EXPECT_EQ(header.mid(8), QByteArray(c.alpha ? "\x08\x06\x00\x00\x00" : "\x08\x02\x00\x00\x00", 5));

        // One spare byte: output longer than the rows makes uncompress fail or the comparison
        // differ, instead of being cut to the expected size.
        std::vector<std::uint8_t> inflated(rows.size() + 1);
        uLongf inflatedSize = uLongf(inflated.size());
        const QByteArray& data = chunks[1].data;
        ASSERT_EQ(uncompress(inflated.data(), &inflatedSize, reinterpret_cast<const Bytef*>(data.constData()),
                             uLong(data.size())),
                  Z_OK);
        // uncompress wrote inflatedSize bytes, so the vector is cut to that before it is compared.
        inflated.resize(inflatedSize);
        EXPECT_TRUE(inflated == rows);
    }
}

} // namespace
