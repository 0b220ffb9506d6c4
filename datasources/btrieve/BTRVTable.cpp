// Settings, index selection, the master link, opening and closing and the
// record image of TBTRVTable.
#include "BTRVTable.h"

#include "BTRVDatabase.h"
#include "BTRVFieldData.h"
#include "BTRVFilter.h"
#include "BTRVStreams.h"
#include "DDFMgr.h"
#include "DataSource.h"
#include "dsDBFilter.h"
#include "dsMsgBox.h"

#include <QFileInfo>

#include <cmath>
#include <cstring>

namespace vornal {

namespace {

// Room for the 16-byte file header and (1920 - 16) / 16 key entries.
constexpr int kStatBufferSize = 1920;
constexpr int kStatEntry = 16;
constexpr int kMaxStatEntries = (kStatBufferSize - kStatEntry) / kStatEntry; // 119
// The key flag that says a key continues in the next 16-byte entry.
constexpr std::uint16_t kSegmented = 0x10;
// The bookmark follows the record image; only its first 4 bytes, the engine position, are
// compared.
constexpr int kBookmarkSize = 5;
// The owner name is sent with a terminating zero, so it needs at most 9 bytes.
constexpr int kMaxOwnerLength = 8;
// The key buffer holds the path and its terminating zero.
constexpr int kMaxLocationLength = B_KEY_BUFFER_LENGTH - 1;

std::uint16_t TableLoad16(const char* p)
{
    return std::uint16_t(std::uint8_t(p[0]) | std::uint8_t(p[1]) << 8);
}

std::uint32_t TableLoad32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

} // namespace

TBTRVTable::TBTRVTable()
    : engineFilter_(std::make_unique<TExtendedFilter>(*this)), masterLink_(std::make_unique<TMasterDataLink>())
{
    text_.sender = this;
    // A master change reapplies the range, and a master that is disabled removes it.
    masterLink_->OnMasterChange = [this] { ApplyRange(); };
    masterLink_->OnMasterDisable = [this] { CancelRange(); };
    // The engine-side filter is derived from this language.
    SetFilterEvaluator(std::make_unique<TdsDBFilter>(*this));
}

TBTRVTable::~TBTRVTable()
{
    // The file is closed before the table leaves its database's list.
    CloseOnDestroy();
    if (database_)
        database_->RemoveTable(this);
}

QString TBTRVTable::Frame(const QString& message) const
{
    return BtrvMessageFrame(Name(), message, tableName_);
}

void TBTRVTable::Fail(const QString& message) const
{
    throw EBTRVException(Frame(message));
}

// --- settings ---

TBTRVDatabase* TBTRVTable::Database() const
{
    // A table with no database set uses the default one.
    return database_ ? database_ : DefaultBtrvDatabase();
}

void TBTRVTable::SetDatabase(TBTRVDatabase* database)
{
    // Switching closes first, because every engine call goes through the database's client
    // identifier.
    if (database == database_)
        return;
    Close();
    if (database_)
        database_->RemoveTable(this);
    database_ = database;
    if (database_)
        database_->AddTable(this);
}

void TBTRVTable::SetTableName(const QString& name)
{
    if (name == tableName_)
        return;
    Close();
    tableName_ = name;
}

void TBTRVTable::SetExclusive(bool value)
{
    if (value == exclusive_)
        return;
    Close();
    // Exclusive and ReadOnly exclude each other: turning one on clears the other, and both close
    // the table first.
    exclusive_ = value;
    if (value)
        readOnly_ = false;
}

void TBTRVTable::SetReadOnly(bool value)
{
    if (value == readOnly_)
        return;
    Close();
    readOnly_ = value;
    if (value)
        exclusive_ = false;
}

void TBTRVTable::SetLockFlags(TLockFlags flags)
{
    lockFlags_ = NormalizeLockFlags(flags);
}

void TBTRVTable::SetOffsets(TFieldOffsets offsets)
{
    offsets_ = offsets;
    // foAuto recomputes the offsets at once; other modes keep the stored ones.
    if (offsets == foAuto)
        btrvFields_.ComputeOffsets();
}

void TBTRVTable::SetIndexName(const QString& name)
{
    // The same name on an open table does nothing, while on a closed table it is looked up again.
    if (name == indexName_ && Active())
        return;
    CancelRange();
    // With indexes to search, an unknown name raises and the stored spelling is kept ("custno"
    // becomes "CustNo"). Otherwise the name waits for ApplyIndexName at open time, and the table
    // reads in physical order.
    if (!name.isEmpty() && (Active() || indexDefs_.Count() > 0)) {
        const TBTRVIndex& index = indexDefs_.FindIndex(name);
        if (Active())
            CheckBrowseMode();
        indexName_ = index.Name();
        keyNumber_ = std::int8_t(index.Number());
    } else {
        indexName_ = name;
        keyNumber_ = B_NO_INDEX;
    }
    // Repositioning happens only on an open table that has records.
    if (Active() && GetRecordCount() > 0)
        Reposition();
}

void TBTRVTable::ApplyIndexName()
{
    // At open time an empty name means physical order (B_NO_INDEX); any other name must match an
    // index or the call raises.
    keyNumber_ = B_NO_INDEX;
    if (indexName_.isEmpty())
        return;
    const TBTRVIndex& index = indexDefs_.FindIndex(indexName_);
    indexName_ = index.Name();
    keyNumber_ = std::int8_t(index.Number());
}

TBTRVIndex* TBTRVTable::CurrentIndex() const
{
    return indexName_.isEmpty() ? nullptr : indexDefs_.Find(indexName_);
}

QString TBTRVTable::IndexFieldNames() const
{
    const TBTRVIndex* index = CurrentIndex();
    return index ? index->Fields() : QString();
}

// Compares segment names position by position, ignoring case and spaces around the names. "Name;
// City" matches segments NAME and city, but not City;Name or Name;City;Zip. The first match in
// list order wins.
TBTRVIndex* TBTRVTable::IndexOnFields(const QString& keyFields) const
{
    QStringList names;
    for (const QString& name : keyFields.split(u';', Qt::SkipEmptyParts))
        names << name.trimmed();
    for (const auto& index : indexDefs_) {
        const QStringList fields = index->FieldList();
        if (fields.size() != names.size())
            continue;
        bool same = true;
        for (qsizetype i = 0; i < names.size() && same; ++i)
            same = fields[i].compare(names[i], Qt::CaseInsensitive) == 0;
        if (same)
            return index.get();
    }
    return nullptr;
}

void TBTRVTable::SetIndexFieldNames(const QString& names)
{
    // Names that match no index leave the current index unchanged, and nothing is raised.
    if (const TBTRVIndex* index = IndexOnFields(names))
        SetIndexName(index->Name());
}

void TBTRVTable::SetFileFlags(TBTIFileFlags flags)
{
    // VarRecs can be switched only when some field holds a stream, and KeyOnly only when there is
    // exactly one index. Both checks also run on an open table.
    if ((flags ^ fileFlags_) & VarRecs) {
        bool streams = false;
        for (const auto& field : btrvFields_)
            streams = streams || field->HoldsStream();
        if (!streams)
            Fail(QStringLiteral("Cannot set VarRecs flag maunally"));
    }
    if ((flags & FKeyOnly) && indexDefs_.Count() != 1)
        Fail(QStringLiteral("Cannot set KeyOnly flag if number of indexes is not 1"));
    // The flags are stored only while the table is closed, and only their low 13 bits.
    if (!Active())
        fileFlags_ = flags & 0x1FFF;
}

void TBTRVTable::SetExtendedFilter(const QString& text)
{
    extendedFilter_ = text;
    engineFilter_->SetOptions(FilterOptions());
    engineFilter_->SetText(text);
    // Clearing derivedFor_ makes the engine filter be derived again from the new text.
    derivedFor_.reset();
    if (Active() && Filtered()) {
        CheckBrowseMode();
        ResetCursor();
    }
}

void TBTRVTable::SetKeyExclusive(bool value)
{
    if (value == keyExclusive_)
        return;
    keyExclusive_ = value;
    // Changing whether range ends are included matters only while a range is active, and it moves
    // back to the first record.
    if (Active() && range_.active)
        First();
}

TDataSource* TBTRVTable::MasterSource() const
{
    return masterLink_->DataSource();
}

void TBTRVTable::SetMasterSource(TDataSource* source)
{
    // A master that already links back to this table raises before the link is set.
    if (source && IsLinkedTo(source))
        Error(QStringLiteral("Circular data link"));
    masterLink_->SetDataSource(source);
}

const QString& TBTRVTable::MasterFields() const
{
    return masterLink_->FieldNames();
}

void TBTRVTable::SetMasterFields(const QString& names)
{
    masterLink_->SetFieldNames(names);
    // New master fields take effect at once as a new range.
    ApplyRange();
}

void TBTRVTable::Assign(const TBTRVTable& source)
{
    if (&source == this)
        return;
    // The table closes before copying, so the copied settings apply on the next opening.
    Close();
    btrvFields_.Assign(source.btrvFields_);
    acs_.Assign(source.acs_);
    indexDefs_.Assign(source.indexDefs_);
    SetDatabase(source.database_);
    SetFilterOptions(source.FilterOptions());
    SetFilter(source.Filter());
    SetFiltered(source.Filtered());
    extendedFilter_ = source.extendedFilter_;
    fileOwner_ = source.fileOwner_;
    indexName_ = source.indexName_;
    fileFlags_ = source.fileFlags_;
    pageSize_ = source.pageSize_;
    forcePageSize_ = source.forcePageSize_;
    offsets_ = source.offsets_;
    structFromDDF_ = source.structFromDDF_;
    tableName_ = source.tableName_;
    exclusive_ = source.exclusive_;
    readOnly_ = source.readOnly_;
    keyExclusive_ = source.keyExclusive_;
    SetMasterSource(source.MasterSource());
    masterLink_->SetFieldNames(source.MasterFields());
    lockFlags_ = source.lockFlags_;
    zStringOptions_ = source.zStringOptions_;
    text_ = source.text_;
    // The copied text conversion still points at the source table, so its sender is reset.
    text_.sender = this;
    OnStatusError = source.OnStatusError;
    BeforeOpen = source.BeforeOpen;
    AfterOpen = source.AfterOpen;
    BeforeClose = source.BeforeClose;
    AfterClose = source.AfterClose;
    BeforeInsert = source.BeforeInsert;
    AfterInsert = source.AfterInsert;
    BeforeEdit = source.BeforeEdit;
    AfterEdit = source.AfterEdit;
    BeforePost = source.BeforePost;
    AfterPost = source.AfterPost;
    BeforeCancel = source.BeforeCancel;
    AfterCancel = source.AfterCancel;
    BeforeDelete = source.BeforeDelete;
    AfterDelete = source.AfterDelete;
    BeforeScroll = source.BeforeScroll;
    AfterScroll = source.AfterScroll;
    OnNewRecord = source.OnNewRecord;
    OnCalcFields = source.OnCalcFields;
    engineFilter_->SetText(extendedFilter_);
    // The copy ends opened or closed like the source, after everything else is in place.
    SetActive(source.Active());
}

// --- engine calls ---

std::int16_t TBTRVTable::Call(std::uint16_t operation, void* data, std::uint16_t& length, std::int8_t keyNumber,
                              void* key)
{
    // Without a database, the call returns and keeps the inactive-manager status and never reaches
    // the engine.
    TBTRVDatabase* database = Database();
    if (!database) // the databases were shut down
        return status_ = B_RECORD_MANAGER_INACTIVE;
    // Each call uses this table's position block, and its own key buffer unless a key is given.
    status_ = BtrieveCallWithClient(operation, position_.data(), data, length, key ? key : key_.data(), keyNumber,
                                    database->ClientIdentifier().data());
    return status_;
}

std::int16_t TBTRVTable::Check(std::int16_t status)
{
    // Status 0 returns at once, so OnStatusError is never called for success.
    if (status == B_NO_ERROR) // the common case, which no handler sees
        return status_ = status;
    TStatusErrorEvent handler;
    if (OnStatusError)
        handler = [this](TComponent*, std::int16_t s, bool& raise) { OnStatusError(*this, s, raise); };
    try {
        status_ = CheckStatus(nullptr, Name(), tableName_, IsVarRecs(), status, handler);
    } catch (const EBTRVException&) {
        // failedStatus_ keeps the status that raised before the exception travels on.
        failedStatus_ = status;
        throw;
    }
    return status_;
}

std::optional<std::uint32_t> TBTRVTable::EnginePosition()
{
    std::uint8_t data[4] = {};
    std::uint16_t length = 4;
    // Any non-zero status yields no position and raises nothing, because Check is not called.
    if (Call(B_GET_POSITION, data, length, keyNumber_) != B_NO_ERROR)
        return std::nullopt;
    return TableLoad32(data);
}

// --- opening and closing ---

void TBTRVTable::ResolveLocation()
{
    TBTRVDatabase* database = Database();
    // The location comes from File.ddf when the structure comes from the dictionary, from the
    // database folder when a dictionary exists, and otherwise from TableName with its slashes
    // adapted.
    if (structFromDDF_ && database && database->Connected()) {
        if (!database->DictionaryOpen())
            Fail(QStringLiteral("Can't determine TableName from a database that does not exists"));
        const std::optional<TDDFFileEntry> entry = FindDDFFileEntry(*database, tableName_);
        if (!entry)
            Fail(QStringLiteral("Can't find record for ") + tableName_ + QStringLiteral(" in File.ddf"));
        location_ = entry->location;
    } else if (database && database->HasDictionary()) {
        location_ = LocationInFolder(database->DatabaseName(), tableName_);
    } else {
        location_ = BtrvSlashes(tableName_);
    }
}

void TBTRVTable::PrepareStructure()
{
    ResolveLocation();
    // The location is always resolved, but the dictionary structure is read only when
    // structFromDDF_ is set.
    if (!structFromDDF_)
        return;
    TBTRVDatabase* database = Database();
    if (!database || !database->DictionaryOpen())
        Fail(QStringLiteral("Can't init fields from DDF if database is not assigned"));
    database->ReadTableStructure(*this);
}

void TBTRVTable::InitFieldDefs()
{
    FieldDefs().Clear();
    if (offsets_ == foAuto)
        btrvFields_.ComputeOffsets();
    for (const auto& field : btrvFields_)
        FieldDefs().Add(field->FieldName(), field->FieldType(), field->FieldDefSize(),
                        field->Flags() & ffRequired);
}

void TBTRVTable::InternalInitFieldDefs()
{
    PrepareStructure();
    InitFieldDefs();
}

void TBTRVTable::InternalOpen()
{
    PrepareStructure();
    // The order matters. The file must exist, the owner must be at most 8 bytes and the path must
    // fit the key buffer. Only then is the file opened and its Stat read, which the layout and
    // indexes below depend on.
    if (btrvFields_.Count() > 0)
        btrvFields_.CheckVariableLength();
    if (!QFileInfo(location_).isFile())
        Fail(QStringLiteral("File : \"") + location_ + QStringLiteral("\" doesn't exists"));
    if (fileOwner_.size() > kMaxOwnerLength)
        Fail(QStringLiteral("Length of the FileOwner can't be more than 8 characters"));
    if (location_.toLocal8Bit().size() > kMaxLocationLength)
        Fail(QStringLiteral("Length of the TableName can't be more than 254 characters"));
    OpenFile();
    ReadStat();
    // A file without a field list gets one from its keys before the field
    // definitions are made, so the first opening shows it already.
    if (btrvFields_.Count() == 0) {
        DeriveBtrvFields(stat_, btrvFields_);
        btrvFields_.CheckVariableLength();
    }
    InitFieldDefs();
    BuildLayout();
    BuildIndexDefs(stat_, btrvFields_, indexDefs_);
    nav_ = Nav::FirstPending;
    // A KeyOnly file always uses its first index.
    if ((fileFlags_ & FKeyOnly) && indexDefs_.Count() > 0)
        indexName_ = indexDefs_[0].Name();
    ApplyIndexName();
    derivedFor_.reset();
    engineFilter_->SetText(extendedFilter_);
    // A detail opens within its master's key.
    if (masterLink_->Active() && !masterLink_->FieldNames().isEmpty())
        SetRangeFromMaster();
}

void TBTRVTable::OpenFile()
{
    position_.fill(0);
    // The owner travels in the data buffer with its zero, and the path goes in the key buffer,
    // which is zeroed to 256 bytes.
    char owner[9] = {};
    const QByteArray ownerBytes = fileOwner_.toLocal8Bit();
    std::memcpy(owner, ownerBytes.constData(), std::size_t(ownerBytes.size()));
    std::array<char, 256> path{};
    const QByteArray pathBytes = location_.toLocal8Bit();
    std::memcpy(path.data(), pathBytes.constData(), std::size_t(pathBytes.size()));
    std::uint16_t length = std::uint16_t(ownerBytes.size() + 1);
    const std::int8_t mode = exclusive_ ? B_OPEN_EXCLUSIVE : readOnly_ ? B_OPEN_READONLY : B_OPEN_NORMAL;
    const std::int16_t status = Check(Call(B_OPEN, owner, length, mode, path.data()));
    // A status that Check lets through, such as end of file, still fails the opening here.
    if (status != B_NO_ERROR)
        Fail(QStringLiteral("InternalOpen: Status ") + QString::number(status));
    cursorOpen_ = true;
}

void TBTRVTable::ReadStat()
{
    QByteArray buffer(kStatBufferSize, '\0');
    std::uint16_t length = kStatBufferSize;
    const std::int16_t status = Call(B_STAT, buffer.data(), length, B_NO_INDEX);
    // Status 22 means the answer was longer than the buffer; it is accepted without going through
    // Check.
    if (status != B_DATA_BUFFER_LENGTH)
        Check(status);
    if (status_ != B_NO_ERROR && status != B_DATA_BUFFER_LENGTH)
        Fail(QStringLiteral("InternalOpen: Status ") + QString::number(status_));
    // The reported length is clipped to the buffer before any entry is read.
    const int returned = std::min<int>(length, kStatBufferSize);
    if (returned < kStatEntry)
        throw EBTRVBadRecordDef(Frame(QStringLiteral("Bad record definition, the file header is cut short")));
    // Byte 4 holds the number of keys, not of segments.
    const int keys = std::uint8_t(buffer[4]);
    int entries = 0;
    for (int key = 0; key < keys; ++key) {
        for (;;) {
            // Each key takes entries up to the first one without the segmented flag. With 2 keys,
            // the first having 2 segments, the flags read S, -, - and the loop counts 3 entries,
            // so stat_ keeps 64 bytes. The bound makes sure entry entries + 1 lies inside the
            // answer.
            if (entries >= kMaxStatEntries || kStatEntry * (entries + 2) > returned)
                throw EBTRVBadRecordDef(
                    Frame(QStringLiteral("Bad record definition, key specifications reach beyond the Stat answer")));
            const std::uint16_t flags = TableLoad16(buffer.constData() + kStatEntry * (entries + 1) + 4);
            ++entries;
            if (!(flags & kSegmented))
                break;
        }
    }
    stat_ = buffer.left(kStatEntry * (entries + 1));
    // The file flags are taken from byte 10 of the file header, replacing the configured ones.
    fileFlags_ = TableLoad16(stat_.constData() + 10);
    statStale_ = false;
}

void TBTRVTable::BuildLayout()
{
    // The record length is read from bytes 0–1 of the Stat answer, plus 2 for each variable-length
    // field.
    recordLength_ = TableLoad16(stat_.constData());
    for (const auto& field : btrvFields_)
        if (field->IsVariable())
            recordLength_ += 2;
    for (const auto& field : btrvFields_) {
        const int length = field->IsVariable() ? 2 : field->StoredLength();
        if (field->Offset() < 0 || field->Offset() + length > recordLength_)
            throw EBTRVBadRecordDef(Frame(QStringLiteral(
                "Bad record definition, a field's offset + size reaches beyond physical record definition")));
    }
    // Five extra bytes hold the bookmark. The null byte in front of each TrueNull field starts at
    // 1, so a new record begins with those fields null: a field at offset 10 sets byte 9.
    template_.assign(std::size_t(recordLength_ + kBookmarkSize), 0);
    for (const auto& field : btrvFields_) {
        if (!field->TrueNull())
            continue;
        // A TrueNull field at offset 0 has no room for its null byte and fails.
        if (field->Offset() <= 0 || field->Offset() > int(template_.size()))
            Fail(QStringLiteral("Offset of the field ") + field->FieldName() + QStringLiteral(" is out of bounds"));
        template_[std::size_t(field->Offset() - 1)] = 1;
    }
    work_ = template_;
    record_ = template_;
    bookmark_.fill(0);
}

void TBTRVTable::InternalClose()
{
    cache_.clear();
    blockCache_.clear();
    range_ = Range{};
    template_.clear();
    work_.clear();
    record_.clear();
    // A table whose file was never opened clears its buffers and makes no engine call.
    if (!cursorOpen_)
        return;
    // The engine's answer does not keep the file open here: the buffers are gone.
    cursorOpen_ = false;
    stat_.clear();
    char none = 0;
    std::uint16_t length = 0;
    const std::int16_t status = Call(B_CLOSE, &none, length, 0);
    // "File not open" is accepted on close; any other status goes through Check.
    if (status != B_FILE_NOT_OPEN)
        Check(status);
}

// --- the record image ---

Variant TBTRVTable::GetColumnValue(int column) const
{
    const TBTRVField& field = ColumnField(column);
    const Variant value = ReadBtrvField(field, record_.data(), text_);
    // Fields without streams, and null stream fields, come straight from the record image.
    if (!field.HoldsStream() || value.isNull())
        return value;
    auto* self = const_cast<TBTRVTable*>(this);
    std::unique_ptr<TBTRVStream> stream = MakeBtrvStream(*self, nullptr, field, bmRead);
    // Stream content is read from the engine at the position held in the bookmark.
    stream->LoadFromRecord(record_.data(), TableLoad32(bookmark_.data()));
    // An empty stream on a field without a null byte reads as null.
    if (stream->Size() == 0 && !field.TrueNull())
        return Variant::null();
    return StreamValue(field, stream->Bytes());
}

QByteArray TBTRVTable::StreamBytes(const TBTRVField& field, const Variant& value) const
{
    // A null or empty value gives no bytes. Blob fields use Latin-1, and other stream fields use
    // the table's text conversion.
    if (value.isNullOrEmpty())
        return QByteArray();
    if (field.FieldType() == ftBlob)
        return value.toString().toLatin1();
    return text_.ToRecord(value.toString());
}

Variant TBTRVTable::StreamValue(const TBTRVField& field, const QByteArray& bytes) const
{
    if (field.FieldType() == ftBlob)
        return Variant(QString::fromLatin1(bytes));
    return Variant(text_.FromRecord(bytes));
}

TBookmark TBTRVTable::InternalGetBookmark() const
{
    // The bookmark is the 5 bytes kept after the record image.
    return TBookmark(reinterpret_cast<const char*>(bookmark_.data()), kBookmarkSize);
}

int TBTRVTable::InternalCompareBookmarks(const TBookmark& a, const TBookmark& b) const
{
    // Only the first 4 bytes are compared, read as an unsigned little-endian position.
    const std::uint32_t x = TableLoad32(reinterpret_cast<const std::uint8_t*>(a.constData()));
    const std::uint32_t y = TableLoad32(reinterpret_cast<const std::uint8_t*>(b.constData()));
    return x < y ? -1 : x > y ? 1 : 0;
}

} // namespace vornal
