#pragma once
// Builds enhanced-metafile records and the complete metafile around them.
#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>

namespace vornal::emf {

// One record: fields are appended in order; finish() fills in the size and
// pads the record to a multiple of 4 bytes.
class EmfRecordBuilder {
public:
    explicit EmfRecordBuilder(std::uint32_t type);

    EmfRecordBuilder& u8(std::uint8_t v);
    EmfRecordBuilder& u16(std::uint16_t v);
    EmfRecordBuilder& u32(std::uint32_t v);
    EmfRecordBuilder& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    EmfRecordBuilder& f32(float v);
    EmfRecordBuilder& point(QPoint p) { return i32(p.x()).i32(p.y()); }
    // RECTL: left, top, right, bottom.
    EmfRecordBuilder& rect(const QRect& r) { return i32(r.left()).i32(r.top()).i32(r.right()).i32(r.bottom()); }
    EmfRecordBuilder& bytes(const QByteArray& data);
    EmfRecordBuilder& zeros(int count);
    EmfRecordBuilder& align4();
    int size() const { return int(data_.size()); }
    QByteArray finish();
    // The record's fields so far, with a size that counts trailing more bytes
    // the caller writes after them (a multiple of 4).
    QByteArray finish(qsizetype trailing);

private:
    QByteArray data_;
};

// Collects the records of one page and wraps them in header and end-of-file.
class EmfRecorder {
public:
    EmfRecorder(QSize sizePixels, int dpiX, int dpiY);

    void add(const QByteArray& record);
    // Adds the fields of a record finished with trailing bytes and returns
    // where those bytes go; valid until the next record is added.
    uchar* add(const QByteArray& fields, qsizetype trailing);
    void addBounds(const QRect& deviceRect);
    void useHandle(std::uint32_t index);
    // The complete metafile; the recorder is spent after it.
    QByteArray finish();

private:
    QSize size_;
    int dpiX_;
    int dpiY_;
    QByteArray data_; // room for the header, then the records
    std::uint32_t recordCount_ = 0;
    std::uint32_t handleCount_ = 1; // slot 0 is the metafile itself
    QRect bounds_;
};

} // namespace vornal::emf
