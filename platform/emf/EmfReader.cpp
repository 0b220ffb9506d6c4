/*
 * Reads the little-endian records of an enhanced metafile held in a byte view. recordSizeAt checks
 * each record's type-and-size framing against the remaining bytes. EmfReader checks the header
 * once, in its constructor. next() then moves pos_ one record at a time until it has returned the
 * end-of-file record. EmfRecord accessors check each field read against that record's own size.
 */
#include "EmfReader.h"

#include "EmfFormat.h"

#include <QtEndian>
#include <cstring>

namespace vornal::emf {

namespace {

std::uint32_t readU32(const char* p)
{
    std::uint32_t v;
    // memcpy lets p be unaligned for a uint32_t.
    std::memcpy(&v, p, sizeof v);
    return qFromLittleEndian(v);
}

// Checks the framing of a record starting at pos and returns its size.
std::uint32_t recordSizeAt(QByteArrayView data, std::uint64_t pos)
{
    const auto available = static_cast<std::uint64_t>(data.size());
    // The size field sits at bytes 4..7, after the type, so eight bytes must be present.
    if (pos + 8 > available)
        throw EInvalidMetafile();
    const std::uint32_t size = readU32(data.data() + pos + 4);
    // A size below 8 could not hold its own type and size, and a size of 0 would leave pos_
    // unchanged so next() would return the same record forever.
    if (size < 8 || size % 4 != 0 || pos + size > available)
        throw EInvalidMetafile();
    return size;
}

} // namespace

void EmfRecord::require(std::uint64_t minimumSize) const
{
    if (minimumSize > size_)
        throw EInvalidMetafile();
}

std::uint8_t EmfRecord::u8(std::uint64_t offset) const
{
    require(offset + 1);
    return static_cast<std::uint8_t>(data_[offset]);
}

std::uint16_t EmfRecord::u16(std::uint64_t offset) const
{
    require(offset + 2);
    std::uint16_t v;
    std::memcpy(&v, data_ + offset, sizeof v);
    return qFromLittleEndian(v);
}

std::uint32_t EmfRecord::u32(std::uint64_t offset) const
{
    require(offset + 4);
    return readU32(data_ + offset);
}

float EmfRecord::f32(std::uint64_t offset) const
{
    const std::uint32_t bits = u32(offset);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

QByteArrayView EmfRecord::bytes(std::uint64_t offset, std::uint64_t length) const
{
    // Comparing length against size_ - offset, after offset <= size_ is known, keeps a huge length
    // from wrapping the sum.
    if (offset > size_ || length > size_ - offset)
        throw EInvalidMetafile();
    return QByteArrayView(data_ + offset, static_cast<qsizetype>(length));
}

EmfReader::EmfReader(QByteArrayView data)
    : data_(data), header_(data.data(), recordSizeAt(data, 0))
{
    header_.require(kHeaderMinimumSize);
    if (header_.type() != EMR_HEADER || header_.u32(40) != kHeaderSignature)
        throw EInvalidMetafile();
    // Records follow at the header's declared size, which may exceed kHeaderMinimumSize.
    pos_ = header_.size();
}

std::optional<EmfRecord> EmfReader::next()
{
    if (finished_)
        return std::nullopt;
    const std::uint32_t size = recordSizeAt(data_, pos_);
    EmfRecord record(data_.data() + pos_, size);
    pos_ += size;
    // Set after the record is built, so the end-of-file record itself is still returned once.
    finished_ = record.type() == EMR_EOF;
    return record;
}

} // namespace vornal::emf
