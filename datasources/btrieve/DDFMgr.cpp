/*
 * Describes the four dictionary files as column lists and key lists, reads records of the open
 * dictionary tables by column name, and rebuilds a table's fields and indexes from them.
 * FirstOfFile and NextOfFile walk one key's records for a single table id. ReadDDFStructure first
 * looks the table up in FILE.DDF. It then walks FIELD.DDF to build fields and collect every
 * entry's name. Last, it walks INDEX.DDF, whose segments name fields by id, so the field pass has
 * to run first. Path helpers and the mapping from dictionary type codes to field types complete
 * the file.
 */
#include "DDFMgr.h"

#include "BTRVStatusCheck.h"
#include "dsFileUtils.h"
#include "dsIniUtils.h"

#include <QDir>

#include <map>

namespace vornal {

namespace {

// Existing dictionaries were made with this owner name; sites whose
// dictionaries use another one set it (see DDFOwnerName).
constexpr const char* kDefaultDDFOwner = "VdDict#1";

// Record length is 2+20+64+1 = 87 bytes, or 97 with the 10-byte reserved column. Key 0 is on Xf$Id
// and key 1 is on Xf$Name.
TDDFLayout MakeFileLayout(bool reserved)
{
    TDDFLayout layout{QStringLiteral("FILE.DDF"),
                      {{"Xf$Id", btSmallInt, 2}, {"Xf$Name", btString, 20}, {"Xf$Loc", btString, 64},
                       {"Xf$Flags", btByte, 1}},
                      {{{0, 0x0100}}, {{1, 0x0502}}}};
    if (reserved)
        layout.columns.push_back({"Xf$Reserved", btString, 10});
    return layout;
}

std::uint16_t DDFLoad16(const std::uint8_t* p)
{
    // Little-endian: the bytes 0x34, 0x12 give 0x1234.
    return std::uint16_t(p[0] | p[1] << 8);
}

// One record of a dictionary table, read by column name. The table's layout
// check on opening keeps every column inside the record.
class TDDFRecord {
public:
    // Holds references only, so the table and layout must outlive the record; it reads whatever
    // record is current when a method is called.
    TDDFRecord(const TBTRVTable& table, const TDDFLayout& layout) : table_(table), layout_(layout) {}

    int Int(const char* name) const
    {
        const int column = layout_.Column(name);
        const std::uint8_t* p = table_.CurrentRecord() + layout_.Offset(column);
        // A btByte column reads as 0..255, and every other column reads as a signed 16-bit value,
        // so 0xFFFF gives -1.
        if (layout_.columns[std::size_t(column)].type == btByte)
            return p[0];
        return std::int16_t(DDFLoad16(p));
    }
    // Space-padded text, cut at a zero byte.
    QString Text(const char* name) const
    {
        const int column = layout_.Column(name);
        const char* p = reinterpret_cast<const char*>(table_.CurrentRecord()) + layout_.Offset(column);
        // qstrnlen stops at the column size, so a column filled to its end with no zero byte is
        // taken whole.
        QByteArray bytes(p, qstrnlen(p, uint(layout_.columns[std::size_t(column)].size)));
        while (bytes.endsWith(' '))
            bytes.chop(1);
        return table_.TextConversion().FromRecord(bytes);
    }

private:
    const TBTRVTable& table_;
    const TDDFLayout& layout_;
};

const TDDFLayout& LayoutOf(const TBTRVDatabase& database, TDDFFile file)
{
    return DDFLayout(file, database.DDFVersion());
}

// Positions the table on the first record of a key that starts with the
// table identifier id and continues with SmallInt segments (the lowest
// values, so that negative ones are not passed over); whether there is one.
bool FirstOfFile(TBTRVTable& table, const TDDFLayout& layout, const char* fileColumn, int id, int segments)
{
    // Key values are the id followed by -32768 for each further segment; with two segments and id
    // 7 this is {7, -32768}.
    std::vector<Variant> lowest(std::size_t(segments), Variant(int(INT16_MIN)));
    lowest[0] = Variant(id);
    if (!table.FindNearest(lowest) || table.Eof())
        return false;
    // The nearest record may already belong to the next table id, so its file column is checked
    // against id.
    return TDDFRecord(table, layout).Int(fileColumn) == id;
}

bool NextOfFile(TBTRVTable& table, const TDDFLayout& layout, const char* fileColumn, int id)
{
    // After the table's last record, Next lands on another id or at the end, and either case ends
    // the walk.
    table.Next();
    return !table.Eof() && TDDFRecord(table, layout).Int(fileColumn) == id;
}

} // namespace

// Sum of the sizes of the earlier columns; for FIELD.DDF, Xe$Offset (column 4) lies at 2+2+20+1 =
// 25.
int TDDFLayout::Offset(int column) const
{
    int offset = 0;
    for (int i = 0; i < column; ++i)
        offset += columns[std::size_t(i)].size;
    return offset;
}

int TDDFLayout::Column(const char* name) const
{
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (qstrcmp(columns[i].name, name) == 0)
            return int(i);
    // The message names the dictionary file so that a mistyped column name can be traced.
    throw Exception(QStringLiteral("No dictionary column ") + QLatin1String(name) + QStringLiteral(" in ") + fileName);
}

// The layouts are function-local statics built once, so the returned references stay valid for the
// rest of the program. Record lengths are FIELD 32, INDEX 10 and FIELDEXT 6 bytes.
const TDDFLayout& DDFLayout(TDDFFile file, TDDFVersion version)
{
    static const TDDFLayout file301 = MakeFileLayout(false);
    static const TDDFLayout fileLayout = MakeFileLayout(true);
    static const TDDFLayout field{
        QStringLiteral("FIELD.DDF"),
        {{"Xe$Id", btSmallInt, 2}, {"Xe$File", btSmallInt, 2}, {"Xe$Name", btString, 20},
         {"Xe$DataType", btByte, 1}, {"Xe$Offset", btSmallInt, 2}, {"Xe$Size", btSmallInt, 2},
         {"Xe$Dec", btByte, 1}, {"Xe$Flags", btSmallInt, 2}},
        {{{0, 0x0100}},
         {{1, 0x0101}},
         {{2, 0x0503}},
         {{1, 0x0112}, {2, 0x0502}},
         {{1, 0x0113}, {4, 0x0113}, {6, 0x0103}}}};
    static const TDDFLayout index{QStringLiteral("INDEX.DDF"),
                                  {{"Xi$File", btSmallInt, 2}, {"Xi$Field", btSmallInt, 2},
                                   {"Xi$Number", btSmallInt, 2}, {"Xi$Part", btSmallInt, 2},
                                   {"Xi$Flags", btSmallInt, 2}},
                                  {{{0, 0x0101}}, {{1, 0x0101}}, {{0, 0x0112}, {2, 0x0112}, {3, 0x0102}}}};
    static const TDDFLayout fieldExt{QStringLiteral("FIELDEXT.DDF"),
                                     {{"XX$File", btSmallInt, 2}, {"XX$Field", btSmallInt, 2},
                                      {"XX$DataType", btByte, 1}, {"XX$Dec", btByte, 1}},
                                     {{{0, 0x0110}, {1, 0x0100}}}};
    switch (file) {
    // Only dvSSQLv301 uses the FILE.DDF layout without the reserved column.
    case TDDFFile::File: return version == dvSSQLv301 ? file301 : fileLayout;
    case TDDFFile::Field: return field;
    case TDDFFile::Index: return index;
    case TDDFFile::FieldExt: break;
    }
    // FieldExt, and any value outside the switch, gets the FIELDEXT.DDF layout.
    return fieldExt;
}

QString DDFOwnerName()
{
    const QByteArray env = qgetenv("VORNAL_DDF_OWNER");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    const QString stored = ReadIniString(GetCommonAppDataFolder(QStringLiteral("VornalDashboard")) +
                                             QStringLiteral("VornalDashboard.ini"),
                                         QStringLiteral("Settings"), QStringLiteral("DDFOwner"), QString());
    return stored.isEmpty() ? QString::fromLatin1(kDefaultDDFOwner) : stored;
}

void DescribeDDFFile(TDDFFile file, TDDFVersion version, TBTRVFields& fields)
{
    // Cleared first so the list holds exactly the layout's columns, in layout order.
    fields.Clear();
    for (const TDDFColumn& column : DDFLayout(file, version).columns)
        fields.AddField(QString::fromLatin1(column.name), column.type, column.size);
}

QString BtrvSlashes(const QString& path)
{
    // The replace works on a copy; the caller's string is left unchanged.
    QString slashed = path;
    return slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

bool IsAbsoluteLocation(const QString& location)
{
    const QString slashed = BtrvSlashes(location);
    // "C:data" counts as absolute because of the ':', and "\\srv\x" becomes "//srv/x", which
    // starts with '/'.
    return slashed.startsWith(QLatin1Char('/')) || slashed.contains(QLatin1Char(':'));
}

QString LocationInFolder(const QString& folder, const QString& location)
{
    const QString slashed = BtrvSlashes(location);
    // No separator is added, so folder must end with a slash: "D:\db\" with "cust.btr" gives
    // "D:/db/cust.btr".
    return IsAbsoluteLocation(slashed) ? slashed : BtrvSlashes(folder) + slashed;
}

QString FindFileIgnoringCase(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return QString();
    const QDir dir(folder);
    // An exact match is tried before listing the folder. The scan then returns the first
    // case-insensitive match in entryList order.
    if (dir.exists(name) && QFileInfo(dir.filePath(name)).isFile())
        return dir.filePath(name);
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return QString();
}

TBTRVDataType BtrvTypeOfDDF(int code, int size, int flags, TZStringOptions options, const QString& fieldName)
{
    // Integer-like codes choose their type by size, and a size not listed falls to btVarChar: code
    // 1 with size 4 gives btInteger, with size 3 btVarChar.
    switch (code) {
    case 0: return btString;
    case 1:
        return size == 1 ? btTinyInt : size == 2 ? btSmallInt : size == 4 ? btInteger : size == 8 ? btInt64 : btVarChar;
    case 2: return size == 4 ? btSingle : size == 8 ? btDouble : btVarChar;
    case 3: return btDate;
    case 4: return btTime;
    case 5:
    case 6: return btBCD;
    case 7: return size == 1 ? btSmallBool : size == 2 ? btLongBool : btVarChar;
    case 10: return btLString;
    case 11: return (options & soUseZString) ? btZString : btVarChar;
    case 12: return btNOTE;
    case 13: return btLVAR;
    case 14:
        return size == 1 ? btByte : size == 2 ? btWord : size == 4 ? btCardinal : size == 8 ? btInt64 : btVarChar;
    case 15: return size == 2 ? btAutoIncSmall : btAutoInc;
    case 16: return btBit;
    case 19: return btCurrency;
    case 20: return btTimeStamp;
    case 21: return (flags & kDDFBinaryBlob) ? btBLOB : btMemo;
    case 255: return btReal48;
    default: break;
    }
    const QString crlf = QStringLiteral("\r\n");
    throw EBTRVException(crlf + QStringLiteral("Unknown data type.") + crlf + QStringLiteral("Field name   :") +
                         fieldName + crlf + QStringLiteral("DDF data type:") + QString::number(code) + crlf +
                         QStringLiteral("DDF data size:") + QString::number(size));
}

int BtrvSizeOfDDF(TBTRVDataType type, int size, TZStringOptions options)
{
    // A btVarChar, or a btZString under soCorrectDDFReading, gets one byte less: a dictionary size
    // of 21 gives 20.
    if (type == btVarChar || (type == btZString && (options & soCorrectDDFReading)))
        return size - 1;
    return size;
}

std::optional<TDDFFileEntry> FindDDFFileEntry(TBTRVDatabase& database, const QString& tableName)
{
    TBTRVTable* files = database.DictionaryTable(TDDFFile::File);
    // The dictionary table keeps this index afterwards, which affects later users of the same
    // table.
    files->SetIndexFieldNames(QStringLiteral("Xf$Name"));
    if (!files->FindKey({Variant(tableName)}))
        return std::nullopt;
    const TDDFRecord record(*files, LayoutOf(database, TDDFFile::File));
    // Xf$Loc is resolved against the database name, used as the folder.
    return TDDFFileEntry{record.Int("Xf$Id"), LocationInFolder(database.DatabaseName(), record.Text("Xf$Loc"))};
}

void ReadDDFStructure(TBTRVDatabase& database, TBTRVTable& table)
{
    TBTRVTable* files = database.DictionaryTable(TDDFFile::File);
    TBTRVTable* fields = database.DictionaryTable(TDDFFile::Field);
    TBTRVTable* indexes = database.DictionaryTable(TDDFFile::Index);
    TBTRVTable* extended = database.DictionaryTable(TDDFFile::FieldExt);
    // FIELDEXT.DDF is optional; the other three dictionary tables are required.
    if (!files || !fields || !indexes)
        throw EBTRVException(table.Frame(QStringLiteral("Can't init fields from DDF if database is not assigned")));
    const TDDFLayout& fieldLayout = LayoutOf(database, TDDFFile::Field);
    const TDDFLayout& indexLayout = LayoutOf(database, TDDFFile::Index);
    const TDDFLayout& extLayout = LayoutOf(database, TDDFFile::FieldExt);

    // Offsets are set manually because each field's offset comes from Xe$Offset below.
    table.SetOffsets(foManual);
    const std::optional<TDDFFileEntry> entry = FindDDFFileEntry(database, table.TableName());
    if (!entry)
        throw Exception(QStringLiteral("Can't find record for ") + table.TableName() + QStringLiteral(" in File.ddf."));
    const int id = entry->id;
    table.BTRVFields().Clear();
    table.IndexDefs().Clear();
    table.location_ = entry->location;
    if (extended)
        extended->SetIndexName(QStringLiteral("0"));

    // Fields and named indexes, by offset and decimals.
    const TZStringOptions options = table.ZStringOptions();
    // Holds every entry of the table, skipped ones and named indexes included, so an index segment
    // may name any of them.
    std::map<int, QString> entryNames; // Xe$Id -> Xe$Name of this table's entries
    std::map<int, QString> indexNames; // key number -> name
    fields->SetIndexName(QStringLiteral("4"));
    for (bool more = FirstOfFile(*fields, fieldLayout, "Xe$File", id, 2); more;
         more = NextOfFile(*fields, fieldLayout, "Xe$File", id)) {
        const TDDFRecord record(*fields, fieldLayout);
        const QString name = record.Text("Xe$Name");
        const int fieldId = record.Int("Xe$Id");
        entryNames[fieldId] = name;
        int code = record.Int("Xe$DataType");
        if (code == kDDFSkipped)
            continue;
        // For a named-index entry, Xe$Offset holds the key number rather than a record offset.
        if (code == kDDFNamedIndex) {
            indexNames[record.Int("Xe$Offset")] = name;
            table.IndexDefs().SetNameOfNumber(record.Int("Xe$Offset"), name);
            continue;
        }
        // A FIELDEXT.DDF record for (table id, field id) replaces the dictionary type code.
        if (extended && extended->FindKey({Variant(id), Variant(fieldId)}))
            code = TDDFRecord(*extended, extLayout).Int("XX$DataType");
        const int size = record.Int("Xe$Size");
        const int flags = record.Int("Xe$Flags");
        const TBTRVDataType type = BtrvTypeOfDDF(code, size, flags, options, name);
        TBTRVField& field = table.BTRVFields().Add();
        field.SetFieldName(name);
        field.SetDataType(type);
        field.SetSize(BtrvSizeOfDDF(type, size, options));
        // For bit fields, Xe$Dec carries the bit position instead of the decimals.
        if (type == btBit)
            field.SetOffsetBit(std::uint8_t(record.Int("Xe$Dec")));
        else
            field.SetDecimals(std::uint8_t(record.Int("Xe$Dec")));
        field.SetOffset(record.Int("Xe$Offset"));
        field.SetTrueNull(flags & kDDFTrueNull);
    }
    // Resets the shared dictionary table to index 0 for its later users.
    fields->SetIndexName(QStringLiteral("0"));

    // Index segments, by key number and segment number.
    indexes->SetIndexName(QStringLiteral("2"));
    for (bool more = FirstOfFile(*indexes, indexLayout, "Xi$File", id, 3); more;
         more = NextOfFile(*indexes, indexLayout, "Xi$File", id)) {
        const TDDFRecord segment(*indexes, indexLayout);
        const int number = segment.Int("Xi$Number");
        const auto named = entryNames.find(segment.Int("Xi$Field"));
        // A segment whose field id is unknown for this table, or whose entry has an empty name,
        // raises.
        if (named == entryNames.end() || named->second.isEmpty())
            throw EBTRVException(table.Frame(QStringLiteral("Segment ") + QString::number(segment.Int("Xi$Part")) +
                                             QStringLiteral(" of index ") + QString::number(number) +
                                             QStringLiteral(" names field ") +
                                             QString::number(segment.Int("Xi$Field")) +
                                             QStringLiteral(", which Field.ddf does not hold for the table")));
        // Each index is first named after its number; names from named-index entries replace this
        // below.
        table.IndexDefs().AddIndexSegment(QString::number(number), number, 0, 0, named->second,
                                          TBTIIndexFlags(std::uint16_t(segment.Int("Xi$Flags"))));
    }
    // Named-index entries can be read before their index exists, so the names are applied again
    // once every segment has been added.
    for (const auto& index : table.IndexDefs())
        if (const auto named = indexNames.find(index->Number()); named != indexNames.end())
            index->SetName(named->second);
}

} // namespace vornal
