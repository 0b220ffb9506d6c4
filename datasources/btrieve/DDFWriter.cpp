/*
 * Writes a data dictionary and empty data files from a JSON description. DescriptionReader parses
 * tables, fields and indexes, then hands free numbers to any ids left out. WriteDDF turns each
 * item into fixed-layout records through DictionaryRecord. Each dictionary file is then created,
 * opened and filled through EngineFileWriter, whose spec comes from CreateSpec, and is closed when
 * the writer is destroyed. Data files get their keys from DataKeys, and INDEX.DDF copies those
 * same segment flags, so the dictionary matches the files.
 */
#include "DDFWriter.h"

#include "BTRVAPI32.h"
#include "BTRVStatusCheck.h"
#include "DDFMgr.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <optional>
#include <set>

namespace vornal {

namespace {

// type is the dictionary type code written to Xe$DataType; extType, when present, goes to
// FIELDEXT.DDF and overrides type for keys.
struct WriterField {
    int id = 0;
    QString name;
    int type = 0;
    std::optional<int> extType;
    int offset = 0;
    int size = 0;
    int dec = 0;
    int flags = 0;

    int KeyType() const
    {
        const int code = extType.value_or(type);
        return code == 6 ? 5 : code; // money orders as decimal
    }
    // Codes 12 and 13 take no fixed space in the record (see the offset rule in ReadTable).
    bool Variable() const { return type == 12 || type == 13; }
};

struct WriterSegment {
    int field = -1;   // in the table's fields
    // Zero means "use the field's id", filled in by DescriptionReader::Read.
    int fieldId = 0; // written to INDEX.DDF
    int flags = 0;
};

struct WriterIndex {
    QString name;
    // Xe$Id of the FIELD.DDF entry that holds the index name.
    int nameId = 0;
    std::vector<WriterSegment> segments;
};

struct WriterTable {
    int id = 0;
    QString name, location;
    int flags = 0;
    int recordLength = 0;
    // Defaults to 1 when any field is variable or of type 21, otherwise 0.
    int fileFlags = 0;
    bool createFile = true;
    std::vector<WriterField> fields;
    std::vector<WriterIndex> indexes;
};

struct KeySegmentSpec {
    int position; // from 1
    int length;
    int flags;
    int type;
};

[[noreturn]] void BadDescription(const QString& what)
{
    throw Exception(QStringLiteral("DDF description: ") + what);
}

// A missing key returns the fallback when one is given. A missing key without a fallback, a
// non-number or a fraction raises: 3.0 passes, while 2.5 fails because toInt gives 0 for it.
int WriterInt(const QJsonObject& object, const char* key, std::optional<int> fallback = std::nullopt)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() && fallback)
        return *fallback;
    if (!value.isDouble() || value.toDouble() != double(value.toInt()))
        BadDescription(QStringLiteral("\"%1\" must be a whole number").arg(QLatin1String(key)));
    return value.toInt();
}

QString WriterText(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        BadDescription(QStringLiteral("\"%1\" must be a text").arg(QLatin1String(key)));
    return value.toString();
}

QJsonArray WriterArray(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // A missing list reads as empty; any other non-list value raises.
    if (value.isUndefined())
        return {};
    if (!value.isArray())
        BadDescription(QStringLiteral("\"%1\" must be a list").arg(QLatin1String(key)));
    return value.toArray();
}

QJsonObject WriterObject(const QJsonValue& value, const QString& what)
{
    if (!value.isObject())
        BadDescription(what + QStringLiteral(" must be an object"));
    return value.toObject();
}

void WriterStore16(QByteArray& bytes, int at, int value)
{
    // Low byte first: 4096 is stored as 0x00, 0x10.
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char((value >> 8) & 0xFF);
}

// Upper-casing of windows-1252, the fold table of files with an owner.
QByteArray Windows1252Fold()
{
    QByteArray fold(256, '\0');
    for (int c = 0; c < 256; ++c) {
        int upper = c;
        // 'a' (0x61) becomes 0x41 and 0xE9 becomes 0xC9; 0xF7 is left unchanged, and 0xFF becomes
        // 0x9F.
        if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
            upper = c - 32;
        else if (c == 0x9A || c == 0x9C)
            upper = c - 16;
        else if (c == 0xFF)
            upper = 0x9F;
        fold[c] = char(upper);
    }
    return fold;
}

// A 16-byte header holds the record length, a page size of 4096 at byte 2, the key count at byte 4
// and the file flags at byte 10. It is followed by 16 bytes per segment over all keys in order,
// then the 256-byte fold table, the owner and a zero byte when there is an owner. One key of two
// segments with owner "ABC" gives 16+32+256+4 = 308 bytes.
QByteArray CreateSpec(int recordLength, int fileFlags, const std::vector<std::vector<KeySegmentSpec>>& keys,
                      const QString& owner)
{
    QByteArray spec(16, '\0');
    WriterStore16(spec, 0, recordLength);
    WriterStore16(spec, 2, 4096);
    spec[4] = char(keys.size());
    WriterStore16(spec, 10, fileFlags);
    for (const auto& key : keys)
        for (const KeySegmentSpec& segment : key) {
            QByteArray entry(16, '\0');
            WriterStore16(entry, 0, segment.position);
            WriterStore16(entry, 2, segment.length);
            WriterStore16(entry, 4, segment.flags);
            entry[10] = char(segment.type);
            spec += entry;
        }
    if (!owner.isEmpty())
        spec += Windows1252Fold() + owner.toLocal8Bit() + '\0';
    return spec;
}

// One file written through the engine.
class EngineFileWriter {
public:
    // The parent folder is created first. The file is then created from spec and opened with the
    // owner, and any non-zero status raises.
    EngineFileWriter(const QString& path, QByteArray spec, const QString& owner) : path_(path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QByteArray key = PathKey();
        std::uint16_t length = std::uint16_t(spec.size());
        Check(BtrieveCall(B_CREATE, position_.data(), spec.data(), length, key.data(), -1));
        QByteArray ownerData = owner.toLocal8Bit() + '\0';
        length = std::uint16_t(ownerData.size());
        Check(BtrieveCall(B_OPEN, position_.data(), ownerData.data(), length, key.data(), B_OPEN_NORMAL));
    }
    // Closes the file and ignores the status; the destructor does not run when the constructor
    // throws.
    ~EngineFileWriter()
    {
        char none = 0;
        std::uint16_t length = 0;
        QByteArray key = PathKey();
        BtrieveCall(B_CLOSE, position_.data(), &none, length, key.data(), 0);
    }
    EngineFileWriter(const EngineFileWriter&) = delete;
    EngineFileWriter& operator=(const EngineFileWriter&) = delete;

    void Insert(QByteArray record)
    {
        // A 256-byte buffer for the key the engine returns.
        QByteArray key(256, '\0');
        std::uint16_t length = std::uint16_t(record.size());
        Check(BtrieveCall(B_INSERT, position_.data(), record.data(), length, key.data(), 0));
    }

private:
    QByteArray PathKey() const
    {
        QByteArray key = path_.toLocal8Bit();
        key.resize(256, '\0');
        return key;
    }
    void Check(std::int16_t status) const
    {
        if (status != B_NO_ERROR)
            throw EBTRVException(BtrvMessageFrame(QStringLiteral("DDFWriter"),
                                                  QStringLiteral("Status ") + QString::number(status), path_));
    }

    QString path_;
    std::array<char, B_POSITION_BLOCK_SIZE> position_{};
};

// A dictionary record being filled by column name.
class DictionaryRecord {
public:
    // Starts as a zeroed record of the layout's length.
    explicit DictionaryRecord(const TDDFLayout& layout) : layout_(layout), bytes_(layout.RecordLength(), '\0') {}

    DictionaryRecord& Set(const char* name, int value)
    {
        const int column = layout_.Column(name);
        const int at = layout_.Offset(column);
        // A btByte column takes the low byte, and every other column takes two little-endian
        // bytes.
        if (layout_.columns[std::size_t(column)].type == btByte)
            bytes_[at] = char(value & 0xFF);
        else
            WriterStore16(bytes_, at, value);
        return *this;
    }
    DictionaryRecord& Set(const char* name, const QString& text)
    {
        const int column = layout_.Column(name);
        const int size = layout_.columns[std::size_t(column)].size;
        // Text is cut to the column size and padded with spaces: "Cust" in a 20-byte column is
        // followed by 16 spaces.
        QByteArray value = text.toLocal8Bit().left(size);
        value.append(QByteArray(size - value.size(), ' '));
        bytes_.replace(layout_.Offset(column), size, value);
        return *this;
    }
    const QByteArray& Bytes() const { return bytes_; }

private:
    const TDDFLayout& layout_;
    QByteArray bytes_;
};

std::vector<std::vector<KeySegmentSpec>> DictionaryKeys(const TDDFLayout& layout)
{
    std::vector<std::vector<KeySegmentSpec>> keys;
    for (const auto& key : layout.keys) {
        auto& segments = keys.emplace_back();
        for (const TDDFKeySegment& s : key) {
            const TDDFColumn& column = layout.columns[std::size_t(s.column)];
            // The key types use the same codes that BtrvTypeOfDDF reads: 0 for text, 14 for
            // unsigned byte and 1 for integer.
            const int type = column.type == btString ? 0 : column.type == btByte ? 14 : 1;
            // Positions count from 1: the FIELD.DDF segment on Xe$Offset starts at 26 and is 2
            // bytes long.
            segments.push_back({layout.Offset(s.column) + 1, column.size, int(s.flags), type});
        }
    }
    return keys;
}

std::vector<std::vector<KeySegmentSpec>> DataKeys(const WriterTable& table)
{
    std::vector<std::vector<KeySegmentSpec>> keys;
    for (const WriterIndex& index : table.indexes) {
        auto& segments = keys.emplace_back();
        for (std::size_t i = 0; i < index.segments.size(); ++i) {
            const WriterSegment& s = index.segments[i];
            const WriterField& field = table.fields[std::size_t(s.field)];
            const bool trueNull = field.flags & kDDFTrueNull;
            // Bit 0x0010 is cleared from the given flags and then set on every segment except the
            // key's last.
            int flags = s.flags & ~0x0010;
            if (i + 1 < index.segments.size())
                flags |= 0x0010;
            // A true-null segment starts one byte earlier and is one byte longer, with type 0 and
            // 0x0100 cleared. For a field at offset 5 of size 4 this gives position 5, length 5;
            // otherwise position 6, length 4.
            if (trueNull)
                segments.push_back({field.offset, field.size + 1, flags & ~0x0100, 0});
            else
                segments.push_back({field.offset + 1, field.size, flags | 0x0100, field.KeyType()});
        }
    }
    return keys;
}

class DescriptionReader {
public:
    // Every table is parsed before any id is handed out, so ids given anywhere in the description
    // are already in used_ and cannot be reissued.
    std::vector<WriterTable> Read(const QJsonArray& tables)
    {
        std::vector<WriterTable> result;
        for (const QJsonValue& value : tables)
            result.push_back(ReadTable(WriterObject(value, QStringLiteral("a table"))));
        // ids not given take the next free number
        for (WriterTable& table : result) {
            for (WriterField& field : table.fields)
                if (field.id == 0)
                    field.id = NextId();
            for (WriterIndex& index : table.indexes) {
                if (!index.name.isEmpty())
                    index.nameId = NextId();
                for (WriterSegment& segment : index.segments)
                    if (segment.fieldId == 0)
                        segment.fieldId = table.fields[std::size_t(segment.field)].id;
            }
        }
        return result;
    }

private:
    WriterTable ReadTable(const QJsonObject& object)
    {
        WriterTable table;
        table.id = WriterInt(object, "id");
        table.name = WriterText(object, "name");
        table.location = WriterText(object, "location");
        table.flags = WriterInt(object, "flags", 0);
        // A missing or non-boolean value means true.
        table.createFile = object.value(QLatin1String("createFile")).toBool(true);
        int end = 0;
        bool variable = false;
        for (const QJsonValue& value : WriterArray(object, "fields")) {
            const QJsonObject f = WriterObject(value, QStringLiteral("a field"));
            WriterField field;
            field.id = WriterInt(f, "id", 0);
            // Given ids must be unique across all tables, not only within one table.
            if (field.id != 0 && !used_.insert(field.id).second)
                BadDescription(QStringLiteral("field id %1 given twice").arg(field.id));
            field.name = WriterText(f, "name");
            field.type = WriterInt(f, "type");
            if (f.contains(QLatin1String("extType")))
                field.extType = WriterInt(f, "extType");
            field.size = WriterInt(f, "size");
            field.dec = WriterInt(f, "dec", 0);
            field.flags = WriterInt(f, "flags", 0);
            // The default offset is the current end, plus one byte when the field is true-null.
            // After a 4-byte field at 0, a true-null field defaults to offset 5.
            field.offset = WriterInt(f, "offset", end + ((field.flags & kDDFTrueNull) ? 1 : 0));
            // max keeps end from shrinking when an explicit offset points backwards; variable
            // fields add no length.
            end = std::max(end, field.offset + (field.Variable() ? 0 : field.size));
            variable = variable || field.Variable() || field.type == 21;
            table.fields.push_back(field);
        }
        table.recordLength = WriterInt(object, "recordLength", end);
        table.fileFlags = WriterInt(object, "fileFlags", variable ? 1 : 0);
        for (const QJsonValue& value : WriterArray(object, "indexes")) {
            const QJsonObject i = WriterObject(value, QStringLiteral("an index"));
            WriterIndex index;
            if (i.contains(QLatin1String("name")))
                index.name = WriterText(i, "name");
            for (const QJsonValue& s : WriterArray(i, "segments"))
                index.segments.push_back(ReadSegment(table, WriterObject(s, QStringLiteral("a segment"))));
            // An index without segments raises rather than writing an empty key.
            if (index.segments.empty())
                BadDescription(QStringLiteral("an index of ") + table.name + QStringLiteral(" has no segment"));
            table.indexes.push_back(std::move(index));
        }
        return table;
    }

    WriterSegment ReadSegment(const WriterTable& table, const QJsonObject& object)
    {
        WriterSegment segment;
        const QString name = WriterText(object, "field");
        // Names match regardless of letter case, and when several fields match, the last one wins.
        for (std::size_t i = 0; i < table.fields.size(); ++i)
            if (table.fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
                segment.field = int(i);
        if (segment.field < 0)
            BadDescription(QStringLiteral("an index of ") + table.name + QStringLiteral(" names no field ") + name);
        segment.fieldId = WriterInt(object, "fieldId", 0);
        segment.flags = WriterInt(object, "flags", 0);
        return segment;
    }

    // Returns the smallest unused number from next_ upward; with {1, 2, 4} used it returns 3, then
    // 5.
    int NextId()
    {
        while (used_.count(next_))
            ++next_;
        used_.insert(next_);
        return next_;
    }

    std::set<int> used_;
    int next_ = 1;
};

void WriteDictionaryFile(const QString& folder, const TDDFLayout& layout, const QString& owner,
                         const std::vector<QByteArray>& records)
{
    EngineFileWriter file(folder + layout.fileName, CreateSpec(layout.RecordLength(), 0, DictionaryKeys(layout), owner),
                          owner);
    for (const QByteArray& record : records)
        file.Insert(record);
}

} // namespace

void WriteDDF(const QString& folder, const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        BadDescription(error.errorString() + QStringLiteral(" at ") + QString::number(error.offset));
    const QJsonObject root = WriterObject(document.object(), QStringLiteral("the description"));
    TDDFVersion version = dvPSQLv2000;
    if (root.contains(QLatin1String("version"))) {
        const QString name = WriterText(root, "version");
        const QStringList names{QStringLiteral("dvSSQLv301"), QStringLiteral("dvPSQLv7"), QStringLiteral("dvPSQLv2000")};
        if (!names.contains(name))
            BadDescription(QStringLiteral("unknown version ") + name);
        // The list position is cast to TDDFVersion, so the list must follow the enum's order.
        version = TDDFVersion(names.indexOf(name));
    }
    const QString owner = root.contains(QLatin1String("owner")) ? WriterText(root, "owner") : DDFOwnerName();
    // The limit counts bytes after local encoding, not characters.
    if (owner.toLocal8Bit().size() > 8)
        BadDescription(QStringLiteral("the owner name is longer than 8 characters"));
    DescriptionReader reader;
    const std::vector<WriterTable> tables = reader.Read(WriterArray(root, "tables"));
    // dir always ends with '/', as LocationInFolder needs.
    const QString dir = BtrvSlashes(folder).endsWith(QLatin1Char('/')) ? BtrvSlashes(folder)
                                                                        : BtrvSlashes(folder) + QLatin1Char('/');

    std::vector<QByteArray> files, fields, indexes, extended;
    bool anyExtended = false;
    for (const WriterTable& table : tables) {
        files.push_back(DictionaryRecord(DDFLayout(TDDFFile::File, version))
                            .Set("Xf$Id", table.id)
                            .Set("Xf$Name", table.name)
                            .Set("Xf$Loc", table.location)
                            .Set("Xf$Flags", table.flags)
                            .Bytes());
        for (const WriterField& field : table.fields) {
            fields.push_back(DictionaryRecord(DDFLayout(TDDFFile::Field, version))
                                 .Set("Xe$Id", field.id)
                                 .Set("Xe$File", table.id)
                                 .Set("Xe$Name", field.name)
                                 .Set("Xe$DataType", field.type)
                                 .Set("Xe$Offset", field.offset)
                                 .Set("Xe$Size", field.size)
                                 .Set("Xe$Dec", field.dec)
                                 .Set("Xe$Flags", field.flags)
                                 .Bytes());
            if (field.extType) {
                anyExtended = true;
                extended.push_back(DictionaryRecord(DDFLayout(TDDFFile::FieldExt, version))
                                       .Set("XX$File", table.id)
                                       .Set("XX$Field", field.id)
                                       .Set("XX$DataType", *field.extType)
                                       .Bytes());
            }
        }
        for (std::size_t number = 0; number < table.indexes.size(); ++number) {
            const WriterIndex& index = table.indexes[number];
            // A named index is written as a FIELD.DDF entry of type kDDFNamedIndex whose Xe$Offset
            // is the key number, which is how ReadDDFStructure reads it back.
            if (!index.name.isEmpty())
                fields.push_back(DictionaryRecord(DDFLayout(TDDFFile::Field, version))
                                     .Set("Xe$Id", index.nameId)
                                     .Set("Xe$File", table.id)
                                     .Set("Xe$Name", index.name)
                                     .Set("Xe$DataType", kDDFNamedIndex)
                                     .Set("Xe$Offset", int(number))
                                     .Bytes());
            // The segment flags come from DataKeys, so INDEX.DDF records the same adjusted flags
            // the data file is created with.
            const auto keys = DataKeys(table);
            for (std::size_t part = 0; part < index.segments.size(); ++part)
                indexes.push_back(DictionaryRecord(DDFLayout(TDDFFile::Index, version))
                                      .Set("Xi$File", table.id)
                                      .Set("Xi$Field", index.segments[part].fieldId)
                                      .Set("Xi$Number", int(number))
                                      .Set("Xi$Part", int(part))
                                      .Set("Xi$Flags", keys[number][part].flags)
                                      .Bytes());
        }
    }
    // FILE, FIELD and INDEX are written with the owner. FIELDEXT is written only when some field
    // has an extType, and without an owner; each file closes before the next one opens.
    WriteDictionaryFile(dir, DDFLayout(TDDFFile::File, version), owner, files);
    WriteDictionaryFile(dir, DDFLayout(TDDFFile::Field, version), owner, fields);
    WriteDictionaryFile(dir, DDFLayout(TDDFFile::Index, version), owner, indexes);
    if (anyExtended)
        WriteDictionaryFile(dir, DDFLayout(TDDFFile::FieldExt, version), QString(), extended);
    // Data files are created without an owner and with no records; each temporary writer closes
    // its file at once.
    for (const WriterTable& table : tables)
        if (table.createFile)
            EngineFileWriter(LocationInFolder(dir, table.location),
                             CreateSpec(table.recordLength, table.fileFlags, DataKeys(table), QString()), QString());
}

} // namespace vornal
