/*
 * Writes enhanced-metafile bytes. EmfRecordBuilder appends little-endian fields after an 8-byte
 * type-and-size prefix and patches the size in finish(). EmfRecorder appends finished records
 * behind a zeroed space of kHeaderSize bytes kept for the header. Several header fields need the
 * whole page to be known first: the total size, the record count, the handle count and the union
 * of drawn bounds. EmfRecorder::finish() therefore appends the end-of-file record, builds the
 * header and copies it over the reserved space.
 */
#include "EmfRecordWriter.h"

#include "EmfFormat.h"

#include <QtEndian>
#include <cmath>
#include <cstring>

namespace vornal::emf {

EmfRecordBuilder::EmfRecordBuilder(std::uint32_t type)
{
    u32(type);
    // Placeholder for bytes 4..7, overwritten by finish(trailing) once the length is known.
    u32(0); // size, set by finish()
}

EmfRecordBuilder& EmfRecordBuilder::u8(std::uint8_t v)
{
    data_.append(char(v));
    return *this;
}

EmfRecordBuilder& EmfRecordBuilder::u16(std::uint16_t v)
{
    const std::uint16_t le = qToLittleEndian(v);
    data_.append(reinterpret_cast<const char*>(&le), sizeof le);
    return *this;
}

EmfRecordBuilder& EmfRecordBuilder::u32(std::uint32_t v)
{
    const std::uint32_t le = qToLittleEndian(v);
    data_.append(reinterpret_cast<const char*>(&le), sizeof le);
    return *this;
}

EmfRecordBuilder& EmfRecordBuilder::f32(float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return u32(bits);
}

EmfRecordBuilder& EmfRecordBuilder::bytes(const QByteArray& data)
{
    data_.append(data);
    return *this;
}

EmfRecordBuilder& EmfRecordBuilder::zeros(int count)
{
    data_.append(count, '\0');
    return *this;
}

EmfRecordBuilder& EmfRecordBuilder::align4()
{
    // Pads to the next 4-byte boundary: a size of 10 gives (4 - 2) % 4 = 2 zero bytes, and a size
    // of 12 gives 0.
    return zeros(int((4 - data_.size() % 4) % 4));
}

QByteArray EmfRecordBuilder::finish()
{
    return finish(0);
}

QByteArray EmfRecordBuilder::finish(qsizetype trailing)
{
    align4();
    // trailing counts bytes the caller writes after these fields, so the stored size covers the
    // whole record and not just the returned part.
    const std::uint32_t size = qToLittleEndian(std::uint32_t(data_.size() + trailing));
    std::memcpy(data_.data() + 4, &size, sizeof size);
    return data_;
}

namespace {

constexpr int kHeaderSize = 108;

} // namespace

EmfRecorder::EmfRecorder(QSize sizePixels, int dpiX, int dpiY)
    : size_(sizePixels), dpiX_(dpiX), dpiY_(dpiY), data_(kHeaderSize, '\0')
{
}

void EmfRecorder::add(const QByteArray& record)
{
    data_.append(record);
    ++recordCount_;
}

uchar* EmfRecorder::add(const QByteArray& fields, qsizetype trailing)
{
    add(fields);
    const qsizetype at = data_.size();
    // The new bytes are left for the caller to fill, and any later append may reallocate data_ and
    // move them.
    data_.resize(at + trailing);
    return reinterpret_cast<uchar*>(data_.data() + at);
}

void EmfRecorder::addBounds(const QRect& deviceRect)
{
    bounds_ = bounds_.united(deviceRect.normalized());
}

void EmfRecorder::useHandle(std::uint32_t index)
{
    // The table must reach slot index, so it grows to index + 1 and never shrinks.
    handleCount_ = std::max(handleCount_, index + 1);
}

QByteArray EmfRecorder::finish()
{
    // End-of-file fields: no palette entries, a palette offset of 16, and a final size of 20,
    // which equals this record's 8-byte prefix plus three fields.
    const QByteArray eof = EmfRecordBuilder(EMR_EOF).u32(0).u32(16).u32(20).finish();
    // 2540 hundredths of a millimetre per inch: 300 pixels at 150 dpi gives 5080.
    const auto hundredthsMm = [](int pixels, int dpi) { return int(std::lround(pixels * 2540.0 / dpi)); };
    const auto micrometres = [](int pixels, int dpi) { return std::uint32_t(std::lround(pixels * 25400.0 / dpi)); };
    const int frameW = hundredthsMm(size_.width(), dpiX_);
    const int frameH = hundredthsMm(size_.height(), dpiY_);
    // A page with nothing drawn has its bounds written as (0,0)-(-1,-1).
    const QRect bounds = bounds_.isNull() ? QRect(QPoint(0, 0), QPoint(-1, -1)) : bounds_;

    EmfRecordBuilder header(EMR_HEADER);
    header.rect(bounds)
        .rect(QRect(QPoint(0, 0), QPoint(frameW - 1, frameH - 1)))
        .u32(kHeaderSignature)
        .u32(kHeaderVersion);
    // Appended before total is taken, so the header's byte count includes the end-of-file record.
    data_.append(eof);
    const std::uint32_t total = std::uint32_t(data_.size());
    header.u32(total)
        .u32(recordCount_ + 2)
        .u16(std::uint16_t(handleCount_))
        .u16(0)
        .u32(0) // description length
        .u32(0) // description offset
        .u32(0) // palette entries
        .i32(size_.width())
        .i32(size_.height())
        .i32(int(std::lround(frameW / 100.0)))
        .i32(int(std::lround(frameH / 100.0)))
        .u32(0) // pixel format size
        .u32(0) // pixel format offset
        .u32(0) // no OpenGL records
        .u32(micrometres(size_.width(), dpiX_))
        .u32(micrometres(size_.height(), dpiY_));
    const QByteArray fields = header.finish();
    // 8 prefix bytes + 32 for the two rectangles + 68 for the fields above = 108, exactly the
    // space reserved in the constructor.
    Q_ASSERT(fields.size() == kHeaderSize);
    std::memcpy(data_.data(), fields.constData(), kHeaderSize);
    // squeeze drops spare capacity before the bytes are moved out, which leaves the recorder
    // empty.
    data_.squeeze();
    return std::move(data_);
}

} // namespace vornal::emf
