/*
 * Builds an in-memory compound file (the OLE2 structured storage format) holding one stream under
 * a root entry. The stream is padded to at least the 4096-byte cutoff so that it sits in regular
 * sectors and no mini stream is built, then laid out as header, stream sectors, one directory
 * sector, FAT sectors and DIFAT sectors. The FAT and DIFAT counts depend on each other, so they
 * are settled before any bytes are written.
 */
#include "CompoundFile.h"

#include <QtEndian>
#include <vector>

namespace vornal {

namespace {

constexpr int kSector = 512;
constexpr quint32 kFreeSect = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSect = 0xFFFFFFFD;
constexpr quint32 kDifSect = 0xFFFFFFFC;
constexpr quint32 kNoStream = 0xFFFFFFFF;
constexpr int kHeaderDifat = 109;
constexpr int kEntriesPerSector = kSector / 4;
constexpr int kMiniStreamCutoff = 4096;

void put16(QByteArray& data, int at, quint16 value)
{
    qToLittleEndian(value, data.data() + at);
}

void put32(QByteArray& data, int at, quint32 value)
{
    qToLittleEndian(value, data.data() + at);
}

// A directory entry of 128 bytes.
QByteArray directoryEntry(const QString& name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    QByteArray entry(128, '\0');
    const QString limited = name.left(31);
    for (qsizetype i = 0; i < limited.size(); ++i)
        put16(entry, int(2 * i), limited[i].unicode());
    put16(entry, 64, quint16(2 * (limited.size() + 1)));
    entry[66] = char(type);
    entry[67] = 1; // black
    put32(entry, 68, kNoStream);
    put32(entry, 72, kNoStream);
    put32(entry, 76, child);
    put32(entry, 116, start);
    put32(entry, 120, size);
    return entry;
}

} // namespace

QByteArray CompoundFileWithStream(const QString& StreamName, QByteArray Stream)
{
    // Shorter streams would belong in a mini stream, so they are zero-padded to 4096 bytes, 8
    // sectors.
    if (Stream.size() < kMiniStreamCutoff)
        Stream.append(QByteArray(kMiniStreamCutoff - Stream.size(), '\0'));
    // Rounds up to whole sectors: 5000 bytes give 10 sectors and 120 bytes of padding.
    const quint32 streamSectors = quint32((Stream.size() + kSector - 1) / kSector);
    Stream.append(QByteArray(qsizetype(streamSectors) * kSector - Stream.size(), '\0'));

    // Sectors: the stream, one directory sector, the FAT, then DIFAT sectors.
    quint32 fatSectors = 0;
    quint32 difatSectors = 0;
    // FAT sectors must map themselves and the DIFAT sectors too, so counts are recomputed until
    // neither changes. The header lists 109 FAT sectors; each DIFAT sector lists 127 more.
    // Example: 8 stream sectors give 9 in total and one FAT sector; the next pass counts 10, still
    // one, and stops.
    for (;;) {
        const quint32 total = streamSectors + 1 + fatSectors + difatSectors;
        const quint32 needFat = (total + kEntriesPerSector - 1) / kEntriesPerSector;
        const quint32 needDifat =
            needFat > kHeaderDifat ? (needFat - kHeaderDifat + kEntriesPerSector - 2) / (kEntriesPerSector - 1) : 0;
        if (needFat == fatSectors && needDifat == difatSectors)
            break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    const quint32 directorySector = streamSectors;
    const quint32 firstFat = directorySector + 1;
    const quint32 firstDifat = firstFat + fatSectors;

    // Each sector gets a FAT entry: the stream as one chain, the directory as a one-sector chain,
    // FAT and DIFAT sectors marked as such, and slots past the file free.
    std::vector<quint32> fat(std::size_t(fatSectors) * kEntriesPerSector, kFreeSect);
    for (quint32 s = 0; s < streamSectors; ++s)
        fat[s] = s + 1 < streamSectors ? s + 1 : kEndOfChain;
    fat[directorySector] = kEndOfChain;
    for (quint32 s = 0; s < fatSectors; ++s)
        fat[firstFat + s] = kFatSect;
    for (quint32 s = 0; s < difatSectors; ++s)
        fat[firstDifat + s] = kDifSect;

    QByteArray header(kSector, '\0');
    const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    std::copy(signature, signature + 8, header.data());
    put16(header, 24, 0x003E);
    put16(header, 26, 0x0003);
    put16(header, 28, 0xFFFE);
    put16(header, 30, 9);
    put16(header, 32, 6);
    put32(header, 44, fatSectors);
    put32(header, 48, directorySector);
    put32(header, 56, kMiniStreamCutoff);
    put32(header, 60, kEndOfChain);
    put32(header, 68, difatSectors ? firstDifat : kEndOfChain);
    put32(header, 72, difatSectors);
    for (int i = 0; i < kHeaderDifat; ++i)
        put32(header, 76 + 4 * i, quint32(i) < fatSectors ? firstFat + quint32(i) : kFreeSect);

    QByteArray directory;
    // Entry 0 is the root with entry 1, the stream, as its only child and no mini stream; entries
    // 2 and 3 fill the single 512-byte directory sector.
    directory += directoryEntry(QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
    directory += directoryEntry(StreamName, 2, kNoStream, 0, quint32(Stream.size()));
    for (int i = 2; i < 4; ++i) { // unused entries: no relatives
        QByteArray unused(128, '\0');
        for (int at : {68, 72, 76})
            put32(unused, at, kNoStream);
        directory += unused;
    }

    QByteArray fatBytes(qsizetype(fat.size()) * 4, '\0');
    for (std::size_t i = 0; i < fat.size(); ++i)
        put32(fatBytes, int(4 * i), fat[i]);

    QByteArray difat(qsizetype(difatSectors) * kSector, '\0');
    for (quint32 d = 0; d < difatSectors; ++d) {
        // DIFAT sector d lists FAT sectors from 109 + 127d: the first lists indices 109 to 235,
        // and its last four bytes point to the next DIFAT sector or end the chain.
        for (int i = 0; i < kEntriesPerSector - 1; ++i) {
            const quint32 fatIndex = kHeaderDifat + d * (kEntriesPerSector - 1) + quint32(i);
            put32(difat, int(d * kSector + 4 * i), fatIndex < fatSectors ? firstFat + fatIndex : kFreeSect);
        }
        put32(difat, int(d * kSector + kSector - 4), d + 1 < difatSectors ? firstDifat + d + 1 : kEndOfChain);
    }

    // Concatenated in the sector order the FAT entries assume.
    QByteArray file;
    file.reserve(header.size() + Stream.size() + kSector + fatBytes.size() + difat.size());
    file += header;
    file += Stream;
    file += directory;
    file += fatBytes;
    file += difat;
    return file;
}

} // namespace vornal
