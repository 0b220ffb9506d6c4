#include "DesktopTableReaders.h"
#include "DesktopTables.h"

#include "CodePage.h"
#include "DateTime.h"
#include "StopFlag.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <optional>

// pxlib declares its functions without C linkage.
extern "C" {
#include <paradox.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vornal {

namespace {

// Paradox dates count days from 1 January of year 1; serial day numbers
// (pxlib's Gregorian conversion) from 24 November 4714 BC.
constexpr long kParadoxSdnOffset = 1721425;
constexpr double kMsPerDay = 86400000.0;

// The length a field of the type must have in the header (for BCD its
// number of decimals, at most 32; the record holds 17 bytes): pxlib copies
// that many bytes into buffers of the type's size. Unknown types fit none.
bool ParadoxLengthFits(char type, int length)
{
    switch (type) {
    case pxfLogical: return length == 1;
    case pxfShort: return length == 2;
    case pxfDate:
    case pxfLong:
    case pxfTime:
    case pxfAutoInc: return length == 4;
    case pxfCurrency:
    case pxfNumber:
    case pxfTimestamp: return length == 8;
    case pxfBCD: return length <= 32;
    case pxfAlpha:
    case pxfBytes: return length >= 1;
    case pxfMemoBLOb:
    case pxfBLOb:
    case pxfFmtMemoBLOb:
    case pxfOLE:
    case pxfGraphic: return length >= 10;
    default: return false;
    }
}

// Checks the field list pxlib reads from the header: every field's type and
// length, their sum against the record size, and the names, which pxlib
// copies up to their terminating zero.
void CheckParadoxFields(const uchar* h, qint64 headerSize, qint64 recordSize, const auto& damaged)
{
    const int fileType = h[0x04];
    const int version = h[0x39];
    if ((fileType != pxfFileTypIndexDB && fileType != pxfFileTypNonIndexDB) || version < 3 || version > 12)
        throw damaged("its file type or version is not a table's");
    const qint64 count = qFromLittleEndian<quint16>(h + 0x21);
    // Tables of version 4.0 and later have an extended header; 7.0 and later a longer table name.
    const qint64 infoStart = version >= 5 ? 0x78 : 0x58;
    const qint64 namesStart = infoStart + count * 2 + 4 + count * 4 + (version >= 12 ? 261 : 79);
    if (count == 0 || count > 255 || namesStart > headerSize)
        throw damaged("its number of fields does not fit its header");
    qint64 sum = 0;
    for (qint64 i = 0; i < count; ++i) {
        const char type = char(h[infoStart + 2 * i]);
        const int length = h[infoStart + 2 * i + 1];
        if (!ParadoxLengthFits(type, length))
            throw damaged(QStringLiteral("the type or length of its field %1 is wrong").arg(i + 1));
        sum += type == pxfBCD ? 17 : length;
    }
    if (sum != recordSize)
        throw damaged("its fields do not fill its records");
    qint64 at = namesStart;
    for (qint64 i = 0; i < count; ++i) {
        const qint64 end = at + 256 < headerSize ? at + 256 : headerSize;
        const void* zero = memchr(h + at, 0, size_t(end - at));
        if (!zero)
            throw damaged("its field names do not fit its header");
        at = static_cast<const uchar*>(zero) - h + 1;
    }
}

// Checks what pxlib takes on trust before it opens a file: sizes and block
// numbers that reach past the file, the field list, and the data block
// chain, whose walk in pxlib never ends on a block beyond the file.
// Encrypted tables are refused: a changed key byte turns the chain into
// noise pxlib follows forever.
void CheckParadoxHeader(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("%1 cannot be opened: %2").arg(path, file.errorString()));
    const auto damaged = [&path](const QString& why) {
        return Exception(QStringLiteral("%1 is no Paradox table or is damaged: %2.").arg(path, why));
    };
    const QByteArray head = file.read(0x10000);
    if (head.size() < 0x58)
        throw damaged("the header is cut short");
    const auto* h = reinterpret_cast<const uchar*>(head.constData());
    const qint64 size = file.size();
    const qint64 recordSize = qFromLittleEndian<quint16>(h);
    const qint64 headerSize = qFromLittleEndian<quint16>(h + 0x02);
    const qint64 blockSize = qint64(h[0x05]) * 1024;
    const qint64 records = qFromLittleEndian<quint32>(h + 0x06);
    const qint64 fileBlocks = qFromLittleEndian<quint16>(h + 0x0C);
    const qint64 firstBlock = qFromLittleEndian<quint16>(h + 0x0E);
    const qint64 lastBlock = qFromLittleEndian<quint16>(h + 0x10);
    const quint32 encryption1 = qFromLittleEndian<quint32>(h + 0x25);
    // Version 4.0 and later (file version byte 5 and up) have an extended header.
    const bool extended = h[0x39] >= 5;
    if (recordSize == 0 || headerSize < 0x58 || headerSize > size)
        throw damaged("its record or header size does not fit the file");
    if (blockSize == 0 || blockSize > 32 * 1024 || recordSize > blockSize - 6)
        throw damaged("its block size is wrong");
    if (headerSize + fileBlocks * blockSize > size)
        throw damaged("it holds fewer blocks than its header says");
    if (firstBlock > fileBlocks || lastBlock > fileBlocks || (fileBlocks > 0 && firstBlock == 0))
        throw damaged("its first or last block lies beyond its blocks");
    if (records > fileBlocks * ((blockSize - 6) / recordSize))
        throw damaged("it holds fewer records than its header says");
    const bool encrypted = (encryption1 != 0 && encryption1 != 0xFF00FF00u) ||
                           (extended && head.size() >= 0x60 && qFromLittleEndian<quint32>(h + 0x5C) != 0);
    if (encrypted)
        throw Exception(QStringLiteral("%1 is an encrypted Paradox table, which cannot be read.").arg(path));
    CheckParadoxFields(h, headerSize, recordSize, damaged);
    // Each block starts with the number of the next one.
    qint64 block = firstBlock;
    for (qint64 steps = 0; block != 0; ++steps) {
        QByteArray next;
        if (steps >= fileBlocks || !file.seek(headerSize + (block - 1) * blockSize) || (next = file.read(2)).size() != 2)
            throw damaged("its chain of blocks is broken");
        block = qFromLittleEndian<quint16>(next.constData());
        if (block > fileBlocks)
            throw damaged("its chain of blocks is broken");
    }
}

// An open .db file (and its .mb file when there is one); pxlib's errors are
// kept, not printed.
class TPxDocument {
public:
    explicit TPxDocument(const QString& path) : path_(path)
    {
        const bool isFile = QFileInfo(path).isFile();
        if (isFile)
            CheckParadoxHeader(path);
        doc_ = PX_new3(Collect, nullptr, nullptr, nullptr, this);
        if (!doc_)
            throw Exception(QStringLiteral("Out of memory reading %1.").arg(path));
        if (!isFile || PX_open_file(doc_, QFile::encodeName(path).constData()) < 0) {
            PX_delete(doc_);
            doc_ = nullptr;
            throw Exception(QStringLiteral("%1 is no Paradox table or is damaged%2.").arg(path, Detail()));
        }
        const int codePage = doc_->px_head->px_doscodepage;
        codePage_ = DesktopCodePage(codePage > 0 ? QString::number(codePage) : QString());
        // pxlib's own .mb reader overruns its stack on some files: the blobs are read here.
        if (const QString blobs = BlobFile(); !blobs.isEmpty()) {
            blobs_.setFileName(blobs);
            if (!blobs_.open(QIODevice::ReadOnly))
                throw Exception(QStringLiteral("The blob file %1 cannot be read: %2").arg(blobs, blobs_.errorString()));
        }
    }
    ~TPxDocument()
    {
        if (doc_) {
            PX_close(doc_);
            PX_delete(doc_);
        }
    }
    TPxDocument(const TPxDocument&) = delete;
    TPxDocument& operator=(const TPxDocument&) = delete;

    pxdoc_t* Doc() const { return doc_; }
    QString Text(const char* bytes, int length) const
    {
        return DecodeText(QByteArray(bytes, length), codePage_);
    }
    // ": " and pxlib's first message, when it gave one.
    QString Detail() const { return error_.isEmpty() ? QString() : QStringLiteral(": ") + error_; }
    void Free(void* memory) const { doc_->free(doc_, memory); }

    // The bytes of a blob or memo field: its leader when the value fits
    // there, else from the .mb file; null when the field is empty.
    std::optional<QByteArray> Blob(const char* data, int length)
    {
        const int leader = length - 10;
        if (leader < 0)
            return std::nullopt;
        const auto* tail = reinterpret_cast<const uchar*>(data + leader);
        const quint32 offset = qFromLittleEndian<quint32>(tail);
        const quint32 size = qFromLittleEndian<quint32>(tail + 4);
        if (size == 0)
            return std::nullopt;
        if (size <= quint32(leader))
            return QByteArray(data, int(size));
        if (!blobs_.isOpen())
            throw Exception(QStringLiteral("The blob file of %1 is missing.").arg(path_));
        // A block of its own (index 0xFF) holds the data after a 9-byte
        // header; a block of small blobs lists them after a 12-byte header,
        // 5 bytes each, the first byte the data's place in 16-byte units.
        const qint64 block = offset & 0xFFFFFF00u;
        const quint32 index = offset & 0xFFu;
        qint64 start = block + 9;
        if (index != 0xFF) {
            QByteArray entry;
            if (blobs_.seek(block + 12 + qint64(index) * 5))
                entry = blobs_.read(5);
            if (entry.size() != 5)
                throw Exception(QStringLiteral("The blob file of %1 is damaged.").arg(path_));
            start = block + qint64(quint8(entry[0])) * 16;
        }
        // A size past the file's end is damage, not memory to take.
        QByteArray bytes;
        if (start + qint64(size) <= blobs_.size() && blobs_.seek(start))
            bytes = blobs_.read(size);
        if (bytes.size() != qint64(size))
            throw Exception(QStringLiteral("The blob file of %1 is damaged.").arg(path_));
        return bytes;
    }

private:
    static void Collect(pxdoc_t*, int, const char* message, void* data)
    {
        auto* self = static_cast<TPxDocument*>(data);
        if (self->error_.isEmpty())
            self->error_ = QString::fromLocal8Bit(message).trimmed();
    }
    // The .mb file beside the table, in any letter case.
    QString BlobFile() const
    {
        const QFileInfo info(path_);
        for (const char* extension : {".mb", ".MB", ".Mb", ".mB"}) {
            const QString candidate = info.path() + u'/' + info.completeBaseName() + QLatin1String(extension);
            if (QFileInfo(candidate).isFile())
                return candidate;
        }
        return {};
    }

    QString path_;
    pxdoc_t* doc_ = nullptr;
    QFile blobs_;
    QString codePage_;
    QString error_;
};

TFieldType ParadoxFieldType(char type)
{
    switch (type) {
    case pxfAlpha: return ftString;
    case pxfDate: return ftDate;
    case pxfShort: return ftSmallint;
    case pxfLong:
    case pxfAutoInc: return ftInteger;
    case pxfCurrency:
    case pxfNumber:
    case pxfBCD: return ftFloat;
    case pxfLogical: return ftBoolean;
    case pxfMemoBLOb:
    case pxfFmtMemoBLOb: return ftMemo;
    case pxfTime: return ftTime;
    case pxfTimestamp: return ftDateTime;
    case pxfBytes: return ftBytes;
    default: return ftBlob; // BLOb, OLE, graphic
    }
}

// Days beyond the year 9999 (or not a number) give 0, as other dates no calendar holds.
TDateTime ParadoxDate(double days)
{
    if (!(days >= 0 && days < 3652060))
        return 0;
    int year = 0;
    int month = 0;
    int day = 0;
    PX_SdnToGregorian(long(std::floor(days)) + kParadoxSdnOffset, &year, &month, &day);
    TDateTime date = 0;
    if (!TryEncodeDate(year, month, day, date))
        return 0;
    return date + (days - std::floor(days));
}

// Memory pxlib hands out for a value, freed whatever the call returned.
struct TPxValue {
    TPxDocument& px;
    char* value = nullptr;
    ~TPxValue()
    {
        if (value)
            px.Free(value);
    }
};

Variant ParadoxValue(TPxDocument& px, const pxfield_t& field, char* data)
{
    pxdoc_t* doc = px.Doc();
    const int length = field.px_flen;
    // Paradox writes a null as zero bytes, whatever the type (pxlib reads
    // them as the smallest long).
    if (std::all_of(data, data + length, [](char c) { return c == 0; }))
        return Variant::null();
    switch (field.px_ftype) {
    case pxfAlpha: {
        TPxValue text{px};
        if (PX_get_data_alpha(doc, data, length, &text.value) <= 0 || !text.value)
            return Variant::null();
        return Variant(px.Text(text.value, int(qstrlen(text.value))));
    }
    case pxfDate: {
        long days = 0;
        if (PX_get_data_long(doc, data, length, &days) <= 0)
            return Variant::null();
        return Variant::fromDateTime(ParadoxDate(double(days)));
    }
    case pxfShort: {
        short value = 0;
        return PX_get_data_short(doc, data, length, &value) > 0 ? Variant(int(value)) : Variant::null();
    }
    case pxfLong:
    case pxfAutoInc: {
        long value = 0;
        return PX_get_data_long(doc, data, length, &value) > 0 ? Variant(qint64(value)) : Variant::null();
    }
    case pxfCurrency:
    case pxfNumber: {
        double value = 0;
        return PX_get_data_double(doc, data, length, &value) > 0 ? Variant(value) : Variant::null();
    }
    case pxfBCD: {
        // A value whose own count of decimals is not the field's is damaged
        // (pxlib would refuse it and keep its buffer).
        if ((quint8(data[0]) & 0x3F) != field.px_fdc)
            return Variant::null();
        TPxValue number{px};
        if (PX_get_data_bcd(doc, reinterpret_cast<unsigned char*>(data), field.px_fdc, &number.value) <= 0 ||
            !number.value)
            return Variant::null();
        return Variant(QString::fromLatin1(number.value).toDouble());
    }
    case pxfLogical: {
        char value = 0;
        return PX_get_data_byte(doc, data, length, &value) > 0 ? Variant(value != 0) : Variant::null();
    }
    case pxfTime: {
        long ms = 0;
        return PX_get_data_long(doc, data, length, &ms) > 0 ? Variant::fromDateTime(double(ms) / kMsPerDay)
                                                             : Variant::null();
    }
    case pxfTimestamp: {
        double ms = 0;
        if (PX_get_data_double(doc, data, length, &ms) <= 0)
            return Variant::null();
        return Variant::fromDateTime(ParadoxDate(ms / kMsPerDay));
    }
    case pxfBytes: {
        TPxValue bytes{px};
        if (PX_get_data_bytes(doc, data, length, &bytes.value) <= 0 || !bytes.value)
            return Variant::null();
        return Variant(QString::fromLatin1(bytes.value, length));
    }
    default: { // blobs and memos
        const std::optional<QByteArray> bytes = px.Blob(data, length);
        if (!bytes)
            return Variant::null();
        return Variant(field.px_ftype == pxfMemoBLOb || field.px_ftype == pxfFmtMemoBLOb
                           ? px.Text(bytes->constData(), int(bytes->size()))
                           : QString::fromLatin1(*bytes));
    }
    }
}

} // namespace

TParadoxReader::TParadoxReader(const QString& path) : path_(path)
{
    TPxDocument px(path);
    pxfield_t* fields = PX_get_fields(px.Doc());
    const int count = PX_get_num_fields(px.Doc());
    for (int i = 0; i < count; ++i) {
        TFieldDef def;
        def.Name = px.Text(fields[i].px_fname, int(qstrlen(fields[i].px_fname)));
        def.DataType = ParadoxFieldType(fields[i].px_ftype);
        def.Size = def.DataType == ftString || def.DataType == ftBytes ? fields[i].px_flen : 0;
        fields_.push_back(def);
    }
}

// The records are read block by block along the chain of data blocks,
// once each: pxlib's reading by record number walks the chain from its start
// for every record. Each block starts with the numbers of the next and the
// previous block and the offset of its last record.
std::shared_ptr<TDataSet> TParadoxReader::DataSet()
{
    TPxDocument px(path_);
    pxdoc_t* doc = px.Doc();
    pxfield_t* fields = PX_get_fields(doc);
    const int count = PX_get_num_fields(doc);
    if (size_t(count) != fields_.size())
        throw Exception(QStringLiteral("%1 was changed while it was read.").arg(path_));
    const pxhead_t& head = *doc->px_head;
    const qint64 recordSize = head.px_recordsize;
    const qint64 blockSize = qint64(head.px_maxtablesize) * 1024;
    const int records = head.px_numrecords;
    const auto damaged = [&](int record) {
        return Exception(QStringLiteral("Record %1 of %2 cannot be read: the file is damaged.").arg(record + 1).arg(path_));
    };
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("%1 cannot be opened: %2").arg(path_, file.errorString()));
    const StopFlag stop = CurrentStopFlag();
    std::shared_ptr<TMemDataSet> rows = NewRows();
    std::vector<Variant> values(fields_.size());
    QByteArray record(int(recordSize), '\0');
    int r = 0;
    qint64 block = head.px_firstblock;
    for (qint64 steps = 0; block != 0 && r < records; ++steps) {
        QByteArray bytes;
        if (steps >= qint64(head.px_fileblocks) || !file.seek(head.px_headersize + (block - 1) * blockSize)
            || (bytes = file.read(blockSize)).size() != blockSize)
            throw damaged(r);
        const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
        block = qFromLittleEndian<quint16>(data);
        const qint64 inBlock = std::max<qint64>(0, qFromLittleEndian<qint16>(data + 4) / recordSize + 1);
        if (inBlock > (blockSize - 6) / recordSize)
            throw damaged(r);
        for (qint64 i = 0; i < inBlock && r < records; ++i, ++r) {
            if (stop && stop->raised())
                throw Exception(stop->message());
            // pxlib's value readers may write to the record (they undo its sign encoding).
            std::memcpy(record.data(), data + 6 + i * recordSize, size_t(recordSize));
            int offset = 0;
            for (int f = 0; f < count; ++f) {
                values[f] = ParadoxValue(px, fields[f], record.data() + offset);
                offset += fields[f].px_flen;
            }
            rows->AppendRecord(values);
        }
    }
    if (r < records)
        throw damaged(r);
    return Finished(rows);
}

} // namespace vornal
