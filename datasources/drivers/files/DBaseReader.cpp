#include "DesktopTableReaders.h"
#include "DesktopTables.h"

#include "CodePage.h"
#include "DateTime.h"

#include <QFile>
#include <QFileInfo>

#include <shapefil.h>

namespace vornal {

namespace {

// Language driver numbers of the dBase header and their code pages.
QString DBaseLanguageDriverPage(int id)
{
    static const QHash<int, QString> pages{
        {0x01, "437"},  {0x02, "850"},  {0x03, "1252"}, {0x04, "10000"}, {0x08, "865"},  {0x09, "437"},
        {0x0A, "850"},  {0x0B, "437"},  {0x0D, "437"},  {0x0E, "850"},   {0x0F, "437"},  {0x10, "850"},
        {0x11, "437"},  {0x12, "850"},  {0x13, "932"},  {0x14, "850"},   {0x15, "437"},  {0x16, "850"},
        {0x17, "865"},  {0x18, "437"},  {0x19, "437"},  {0x1A, "850"},   {0x1B, "437"},  {0x1C, "863"},
        {0x1D, "850"},  {0x1F, "852"},  {0x22, "852"},  {0x23, "852"},   {0x24, "860"},  {0x25, "850"},
        {0x26, "866"},  {0x37, "850"},  {0x40, "852"},  {0x4D, "936"},   {0x4E, "949"},  {0x4F, "950"},
        {0x50, "874"},  {0x57, "1252"}, {0x58, "1252"}, {0x59, "1252"},  {0x64, "852"},  {0x65, "866"},
        {0x66, "865"},  {0x67, "861"},  {0x6A, "737"},  {0x6B, "857"},   {0x78, "950"},  {0x79, "949"},
        {0x7A, "936"},  {0x7B, "932"},  {0x7C, "874"},  {0x86, "737"},   {0x87, "852"},  {0x88, "857"},
        {0xC8, "1250"}, {0xC9, "1251"}, {0xCA, "1254"}, {0xCB, "1253"},  {0xCC, "1257"}};
    return pages.value(id);
}

// The code page shapelib reports ("LDID/n" from the header, else the .cpg text).
QString DBaseCodePage(DBFHandle dbf)
{
    const char* given = DBFGetCodePage(dbf);
    const QString text = given ? QString::fromLatin1(given).trimmed() : QString();
    if (text.startsWith(QLatin1String("LDID/")))
        return DesktopCodePage(DBaseLanguageDriverPage(text.mid(5).toInt()));
    return DesktopCodePage(text);
}

// Checks what shapelib takes on trust: the header's record count must fit
// the file, and the fields (read up to the header's end or its terminator)
// their records.
void CheckDBaseHeader(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("%1 cannot be opened: %2").arg(path, file.errorString()));
    const QByteArray head = file.read(0x10000);
    if (head.size() < 12)
        throw Exception(QStringLiteral("%1 is no dBase table or is damaged.").arg(path));
    auto byte = [&head](qint64 i) { return qint64(quint8(head[i])); };
    const qint64 records = byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24;
    const qint64 headerLength = byte(8) | byte(9) << 8;
    const qint64 recordLength = byte(10) | byte(11) << 8;
    if (headerLength + records * recordLength > file.size())
        throw Exception(QStringLiteral("%1 is damaged: it holds fewer records than its header says.").arg(path));
    // Each field is described in 32 bytes after the first 32; character
    // fields keep a high byte of their width where numbers keep decimals.
    qint64 width = 1; // the deletion mark
    for (qint64 at = 32; at + 32 <= qMin(headerLength, qint64(head.size())) && byte(at) != 0x0D; at += 32) {
        const char type = head[at + 11];
        width += byte(at + 16) + (type == 'N' || type == 'F' ? 0 : byte(at + 17) << 8);
    }
    if (width > recordLength)
        throw Exception(QStringLiteral("%1 is damaged: its fields do not fit its records.").arg(path));
}

struct TDbfFile {
    explicit TDbfFile(const QString& path)
    {
        CheckDBaseHeader(path);
        dbf = DBFOpen(QFile::encodeName(path).constData(), "rb");
        if (!dbf)
            throw Exception(QStringLiteral("%1 is no dBase table or is damaged.").arg(path));
    }
    ~TDbfFile() { DBFClose(dbf); }
    TDbfFile(const TDbfFile&) = delete;
    TDbfFile& operator=(const TDbfFile&) = delete;
    DBFHandle dbf = nullptr;
};

TFieldType DBaseFieldType(char native, int width, int decimals)
{
    switch (native) {
    case 'D': return ftDate;
    case 'L': return ftBoolean;
    case 'N':
    case 'F':
        if (decimals > 0)
            return ftFloat;
        return width < 10 ? ftInteger : ftLargeint;
    case 'M': return ftMemo;
    default: return ftString;
    }
}

Variant DBaseValue(DBFHandle dbf, int row, int field, const TFieldDef& def, const QString& codePage)
{
    if (def.DataType == ftMemo)
        return Variant::null(); // the memo lives in the .dbt file
    if (DBFIsAttributeNULL(dbf, row, field))
        return Variant::null();
    const char* raw = DBFReadStringAttribute(dbf, row, field);
    if (!raw)
        return Variant::null();
    QByteArray bytes(raw);
    switch (def.DataType) {
    case ftDate: {
        TDateTime date = 0;
        const QByteArray text = bytes.trimmed();
        if (text.size() != 8 || !TryEncodeDate(text.left(4).toInt(), text.mid(4, 2).toInt(), text.mid(6, 2).toInt(), date))
            return Variant::null();
        return Variant::fromDateTime(date);
    }
    case ftBoolean: {
        const char c = bytes.trimmed().isEmpty() ? '?' : bytes.trimmed().at(0);
        if (c == 'T' || c == 't' || c == 'Y' || c == 'y')
            return Variant(true);
        if (c == 'F' || c == 'f' || c == 'N' || c == 'n')
            return Variant(false);
        return Variant::null();
    }
    case ftInteger:
    case ftLargeint: return Variant(bytes.trimmed().toLongLong());
    case ftFloat: return Variant(bytes.trimmed().toDouble());
    default: {
        while (bytes.endsWith(' '))
            bytes.chop(1);
        return Variant(DecodeText(bytes, codePage));
    }
    }
}

} // namespace

TDBaseReader::TDBaseReader(const QString& path) : path_(path)
{
    TDbfFile file(path);
    codePage_ = DBaseCodePage(file.dbf);
    const int count = DBFGetFieldCount(file.dbf);
    for (int i = 0; i < count; ++i) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0;
        int decimals = 0;
        DBFGetFieldInfo(file.dbf, i, name, &width, &decimals);
        TFieldDef def;
        def.Name = DecodeText(QByteArray(name), codePage_);
        def.DataType = DBaseFieldType(DBFGetNativeFieldType(file.dbf, i), width, decimals);
        def.Size = def.DataType == ftString ? width : 0;
        fields_.push_back(def);
    }
}

std::shared_ptr<TDataSet> TDBaseReader::DataSet()
{
    TDbfFile file(path_);
    if (DBFGetFieldCount(file.dbf) != int(fields_.size()))
        throw Exception(QStringLiteral("%1 was changed while it was read.").arg(path_));
    std::shared_ptr<TMemDataSet> rows = NewRows();
    std::vector<Variant> values(fields_.size());
    const int records = DBFGetRecordCount(file.dbf);
    for (int r = 0; r < records; ++r) {
        if (DBFIsRecordDeleted(file.dbf, r))
            continue;
        for (size_t f = 0; f < fields_.size(); ++f)
            values[f] = DBaseValue(file.dbf, r, int(f), fields_[f], codePage_);
        rows->AppendRecord(values);
    }
    return Finished(rows);
}

} // namespace vornal
