#pragma once
// Bounds-checked access to the records of an enhanced metafile. Every size and
// offset taken from the data is checked before use; a record that does not fit
// raises EInvalidMetafile.
#include "Exception.h"

#include <QByteArrayView>
#include <cstdint>
#include <optional>

namespace vornal::emf {

class EInvalidMetafile : public Exception {
public:
    EInvalidMetafile() : Exception(QStringLiteral("Invalid metafile record")) {}
};

// A view of one record inside the metafile bytes.
class EmfRecord {
public:
    EmfRecord(const char* data, std::uint32_t size) : data_(data), size_(size) {}

    std::uint32_t type() const { return u32(0); }
    std::uint32_t size() const { return size_; }

    // Raises EInvalidMetafile unless the record holds at least minimumSize bytes.
    void require(std::uint64_t minimumSize) const;
    std::uint8_t u8(std::uint64_t offset) const;
    std::uint16_t u16(std::uint64_t offset) const;
    std::int16_t i16(std::uint64_t offset) const { return static_cast<std::int16_t>(u16(offset)); }
    std::uint32_t u32(std::uint64_t offset) const;
    std::int32_t i32(std::uint64_t offset) const { return static_cast<std::int32_t>(u32(offset)); }
    float f32(std::uint64_t offset) const;
    // length bytes at offset; both are checked against the record size.
    QByteArrayView bytes(std::uint64_t offset, std::uint64_t length) const;

private:
    const char* data_;
    std::uint32_t size_;
};

// Walks a metafile: the header first, then every record up to and including
// the end-of-file record. Data that ends without that record is invalid.
class EmfReader {
public:
    explicit EmfReader(QByteArrayView data);

    const EmfRecord& header() const { return header_; }
    std::uint16_t handleCount() const { return header_.u16(56); }
    // The next record, or nothing after the end-of-file record was returned.
    std::optional<EmfRecord> next();

private:
    QByteArrayView data_;
    EmfRecord header_;
    std::uint64_t pos_ = 0;
    bool finished_ = false;
};

} // namespace vornal::emf
