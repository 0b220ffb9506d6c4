#include "DBaseFile.h"

#include "CodePage.h"
#include "DateTime.h"
#include "DesktopTables.h"
#include "ShapelibReadHooks.h"

#include <QFile>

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
    // Each field is described in 32 bytes after the first 32, its width in
    // byte 16; shapelib reads no more (see UseWideCharacterFields).
    qint64 width = 1; // the deletion mark
    for (qint64 at = 32; at + 32 <= qMin(headerLength, qint64(head.size())) && byte(at) != 0x0D; at += 32)
        width += byte(at + 16);
    if (width > recordLength)
        throw Exception(QStringLiteral("%1 is damaged: its fields do not fit its records.").arg(path));
}

// Clipper and Harbour keep the high byte of a character field's width in
// byte 17, where numbers keep their decimals; shapelib reads byte 16 only,
// so the fields after a field wider than 255 would be read from the wrong
// place. Where the widths with their high bytes fill the record (as their
// writers make it), they are the widths; else byte 17 is something else
// (some writers keep a format there) and shapelib's widths stand.
void UseWideCharacterFields(DBFHandle dbf)
{
    const auto* header = reinterpret_cast<const unsigned char*>(dbf->pszHeader);
    std::vector<int> widths(size_t(dbf->nFields));
    int used = 1; // the deletion mark
    bool wide = false;
    for (int i = 0; i < dbf->nFields; ++i) {
        const unsigned char* field = header + 32 * i;
        const bool number = field[11] == 'N' || field[11] == 'F';
        widths[size_t(i)] = field[16] + (number ? 0 : field[17] << 8);
        wide = wide || (!number && field[17] != 0);
        used += widths[size_t(i)];
    }
    if (!wide || used > dbf->nRecordLength)
        return;
    int offset = 1;
    for (int i = 0; i < dbf->nFields; ++i) {
        dbf->panFieldOffset[i] = offset;
        dbf->panFieldSize[i] = widths[size_t(i)];
        if (dbf->pachFieldType[i] != 'N' && dbf->pachFieldType[i] != 'F')
            dbf->panFieldDecimals[i] = 0;
        offset += widths[size_t(i)];
    }
}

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

} // namespace

TDBaseFile::TDBaseFile(const QString& path)
{
    CheckDBaseHeader(path);
    SAHooks hooks = BufferedReadHooks();
    dbf_ = DBFOpenLL(QFile::encodeName(path).constData(), "rb", &hooks);
    if (!dbf_)
        throw Exception(QStringLiteral("%1 is no dBase table or is damaged.").arg(path));
    UseWideCharacterFields(dbf_);
}

TDBaseFile::~TDBaseFile()
{
    DBFClose(dbf_);
}

QString TDBaseFile::CodePage() const
{
    const char* given = DBFGetCodePage(dbf_);
    const QString text = given ? QString::fromLatin1(given).trimmed() : QString();
    if (text.startsWith(QLatin1String("LDID/")))
        return DesktopCodePage(DBaseLanguageDriverPage(text.mid(5).toInt()));
    return DesktopCodePage(text);
}

std::vector<TFieldDef> TDBaseFile::Fields(const QString& codePage) const
{
    std::vector<TFieldDef> fields;
    const int count = DBFGetFieldCount(dbf_);
    for (int i = 0; i < count; ++i) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0;
        int decimals = 0;
        DBFGetFieldInfo(dbf_, i, name, &width, &decimals);
        TFieldDef def;
        def.Name = DecodeText(QByteArray(name), codePage);
        def.DataType = DBaseFieldType(DBFGetNativeFieldType(dbf_, i), width, decimals);
        def.Size = def.DataType == ftString ? width : 0;
        fields.push_back(def);
    }
    return fields;
}

int TDBaseFile::RecordCount() const
{
    return DBFGetRecordCount(dbf_);
}

bool TDBaseFile::IsDeleted(int record) const
{
    return DBFIsRecordDeleted(dbf_, record);
}

Variant TDBaseFile::Value(int record, int field, TFieldType type, QByteArrayView& text) const
{
    if (type == ftMemo || DBFIsAttributeNULL(dbf_, record, field))
        return Variant::null();
    const char* raw = DBFReadStringAttribute(dbf_, record, field);
    if (!raw)
        return Variant::null();
    QByteArrayView bytes(raw);
    switch (type) {
    case ftDate: {
        TDateTime date = 0;
        const QByteArrayView digits = bytes.trimmed();
        if (digits.size() != 8
            || !TryEncodeDate(digits.first(4).toInt(), digits.sliced(4, 2).toInt(), digits.sliced(6, 2).toInt(), date))
            return Variant::null();
        return Variant::fromDateTime(date);
    }
    case ftBoolean: {
        const QByteArrayView given = bytes.trimmed();
        const char c = given.isEmpty() ? '?' : given.front();
        if (c == 'T' || c == 't' || c == 'Y' || c == 'y')
            return Variant(true);
        if (c == 'F' || c == 'f' || c == 'N' || c == 'n')
            return Variant(false);
        return Variant::null();
    }
    case ftInteger:
    case ftLargeint: return Variant(bytes.trimmed().toLongLong());
    case ftFloat: return Variant(bytes.trimmed().toDouble());
    default:
        while (bytes.endsWith(' '))
            bytes.chop(1);
        text = bytes;
        return Variant();
    }
}

} // namespace vornal
