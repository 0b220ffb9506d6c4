/*
 * Builds a PNG in memory. The caller's rows, already filtered, are deflated into a zlib stream by
 * a per-thread ISA-L state; then the signature, IHDR, one IDAT and IEND are appended. The
 * per-thread Deflater keeps its level buffer and output vector between calls. WritePng reads that
 * output right after Deflate fills it, so the two must run in that order on one thread.
 */
#include "PngWriter.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <QtEndian>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace vornal {

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Buffers grown beyond this for a very large picture are not kept.
constexpr std::size_t kKeptBufferBytes = 16 << 20;

struct Deflater {
    isal_zstream stream;
    // Level 1 needs a work buffer of this size, which isal_deflate reaches through level_buf.
    std::vector<std::uint8_t> levelBuffer = std::vector<std::uint8_t>(ISAL_DEF_LVL1_DEFAULT);
    std::vector<std::uint8_t> out;
};

Deflater& ThreadDeflater()
{
    // Each thread gets its own Deflater on first use, so concurrent writes never share a stream or
    // a buffer.
    thread_local const std::unique_ptr<Deflater> deflater = std::make_unique<Deflater>();
    return *deflater;
}

// The zlib stream of size bytes, in the deflater's out.
void Deflate(Deflater& deflater, const std::uint8_t* data, std::size_t size)
{
    isal_zstream& stream = deflater.stream;
    // init clears total_out and any other state left from the previous picture before the fields
    // below are set.
    isal_deflate_init(&stream);
    stream.level = 1;
    stream.level_buf = deflater.levelBuffer.data();
    stream.level_buf_size = std::uint32_t(deflater.levelBuffer.size());
    stream.gzip_flag = IGZIP_ZLIB;
    // The whole input is given at once and marked as the end, so a repeated call only needs more
    // output room.
    stream.end_of_stream = 1;
    stream.flush = NO_FLUSH;
    stream.next_in = const_cast<std::uint8_t*>(data);
    stream.avail_in = std::uint32_t(size);
    std::vector<std::uint8_t>& out = deflater.out;
    // The first guess is a quarter of the input plus 1 KiB. When it runs out, the buffer doubles
    // and compression resumes at total_out: 4,000,000 bytes of rows start with 1,001,024 bytes,
    // then 2,002,048.
    out.resize(size / 4 + 1024);
    for (;;) {
        stream.next_out = out.data() + stream.total_out;
        stream.avail_out = std::uint32_t(out.size() - stream.total_out);
        if (isal_deflate(&stream) != COMP_OK)
            throw std::runtime_error("The picture could not be compressed.");
        if (stream.internal_state.state == ZSTATE_END)
            break;
        out.resize(out.size() * 2);
    }
    out.resize(stream.total_out);
}

// A chunk at the end of png: length, type, data, CRC.
void AppendChunk(QByteArray& png, const char type[4], const std::uint8_t* data, std::size_t size)
{
    const qsizetype start = png.size();
    // Twelve bytes of framing surround the data: 4 for the length, 4 for the type and 4 for the
    // CRC.
    png.resize(start + 12 + qsizetype(size));
    auto* chunk = reinterpret_cast<std::uint8_t*>(png.data()) + start;
    qToBigEndian(quint32(size), chunk);
    std::memcpy(chunk + 4, type, 4);
    if (size)
        std::memcpy(chunk + 8, data, size);
    // The CRC covers the type and the data, not the length.
    qToBigEndian(quint32(crc32_gzip_refl(0, chunk + 4, 4 + size)), chunk + 8 + size);
}

} // namespace

QByteArray WritePng(std::uint32_t width, std::uint32_t height, bool alpha, const std::uint8_t* rows,
                    std::size_t size)
{
    Deflater& deflater = ThreadDeflater();
    Deflate(deflater, rows, size);
    std::uint8_t header[13];
    qToBigEndian(quint32(width), header);
    qToBigEndian(quint32(height), header + 4);
    header[8] = 8;                            // bits per channel
    header[9] = alpha ? 6 : 2;                // RGBA or RGB
    header[10] = header[11] = header[12] = 0; // deflate, adaptive filters, no interlace
    QByteArray png;
    png.reserve(qsizetype(sizeof kSignature + 3 * 12 + sizeof header + deflater.out.size()));
    png.append(reinterpret_cast<const char*>(kSignature), sizeof kSignature);
    AppendChunk(png, "IHDR", header, sizeof header);
    AppendChunk(png, "IDAT", deflater.out.data(), deflater.out.size());
    AppendChunk(png, "IEND", nullptr, 0);
    // Only capacity beyond 16 MiB is released; smaller buffers stay for the thread's next picture.
    if (deflater.out.capacity() > kKeptBufferBytes)
        std::vector<std::uint8_t>().swap(deflater.out);
    return png;
}

} // namespace vornal
