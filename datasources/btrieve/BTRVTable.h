// The Btrieve table data set: one engine file as a cursor of the data-set
// framework. The loaded record image is the current record; fields decode
// from it; a bookmark is the record's 4-byte position and a flag byte. Posts
// write the changed fields into the image and send it to the engine, blob and
// variable-length values through the cached streams of BTRVStreams.h. Moves
// follow the current index (or the physical order), within a range when a
// master link sets one, with the engine-side filter and block reads.
#pragma once

#include "BTRVAPI32.h"
#include "BTRVFields.h"
#include "BTRVIndex.h"
#include "BTRVStatusCheck.h"
#include "BTRVText.h"
#include "DataSet.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vornal {

class TBTRVDatabase;
class TBTRVStream;
class TDataSource;
class TExtendedFilter;
class TMasterDataLink;

// File flags of Stat and Create, bits 0 to 12.
enum TBTIFileFlag : unsigned {
    VarRecs = 0x0001, BlankTrunc = 0x0002, PagePreAlloc = 0x0004, DataCompression = 0x0008, FKeyOnly = 0x0010,
    BalancedIndex = 0x0020, FFree_10 = 0x0040, FFree_20 = 0x0080, ReserveDuplicates = 0x0100,
    IncSystemData = 0x0200, SpecifyKeyNums = 0x0400, UseVats = 0x0800, NoSysData = 0x1000
};
using TBTIFileFlags = unsigned;

enum TZStringOption : unsigned { soUseZString = 1, soCorrectDDFWriting = 2, soCorrectDDFReading = 4 };
using TZStringOptions = unsigned;

using TTableStatusErrorEvent = std::function<void(TBTRVTable& Sender, std::int16_t Status, bool& RaiseException)>;

// One engine buffer; whole-record writes stay below it.
constexpr int kBtrvBufferSize = 12288;

class TBTRVTable : public TDataSet {
public:
    TBTRVTable();
    ~TBTRVTable() override;

    // name, ": ", message, "(", TableName, ")." as every message of the table.
    QString Frame(const QString& message) const;

    TBTRVFields& BTRVFields() { return btrvFields_; }
    const TBTRVFields& BTRVFields() const { return btrvFields_; }
    // The first database of the process unless another was assigned; an
    // assigned database keeps the table in its list.
    TBTRVDatabase* Database() const;
    void SetDatabase(TBTRVDatabase* database);
    TACS& ACS() { return acs_; }
    TBTRVIndexes& IndexDefs() { return indexDefs_; }
    const TBTRVIndexes& IndexDefs() const { return indexDefs_; }
    // The engine-side filter typed by the user; empty: derived from Filter.
    const QString& ExtendedFilter() const { return extendedFilter_; }
    void SetExtendedFilter(const QString& text);
    TExtendedFilter& EngineFilter() const { return *engineFilter_; }
    const QString& FileOwner() const { return fileOwner_; }
    void SetFileOwner(const QString& owner) { fileOwner_ = owner; }
    const QString& IndexName() const { return indexName_; }
    // An open table (or one with index definitions) accepts only the name of
    // an index, in any letter case; the empty name is the physical order.
    void SetIndexName(const QString& name);
    // The segment fields of the current index joined by ";".
    QString IndexFieldNames() const;
    // Selects the first index on exactly these fields; none: no change.
    void SetIndexFieldNames(const QString& names);
    // The current index, if any.
    TBTRVIndex* CurrentIndex() const;
    TBTIFileFlags FileFlags() const { return fileFlags_; }
    void SetFileFlags(TBTIFileFlags flags);
    std::uint16_t PageSize() const { return pageSize_; }
    void SetPageSize(std::uint16_t size) { pageSize_ = size; }
    bool ForcePageSize() const { return forcePageSize_; }
    void SetForcePageSize(bool force) { forcePageSize_ = force; }
    TFieldOffsets Offsets() const { return offsets_; }
    // foAuto computes the offsets at once.
    void SetOffsets(TFieldOffsets offsets);
    bool StructFromDDF() const { return structFromDDF_; }
    void SetStructFromDDF(bool value) { structFromDDF_ = value; }
    // A file path ("\\" reads as "/"), relative to a database folder that holds
    // a dictionary; with StructFromDDF the table's name in the dictionary.
    const QString& TableName() const { return tableName_; }
    void SetTableName(const QString& name);
    bool Exclusive() const { return exclusive_; }
    void SetExclusive(bool value);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value);
    bool KeyExclusive() const { return keyExclusive_; }
    // Applies an active range again.
    void SetKeyExclusive(bool value);
    // The master link: the detail keeps to the master's key. A source that
    // leads back to this table raises "Circular data link".
    TDataSource* MasterSource() const;
    void SetMasterSource(TDataSource* source);
    const QString& MasterFields() const;
    void SetMasterFields(const QString& names);
    TDataSource* GetDataSource() const override { return MasterSource(); }
    bool RangeActive() const { return range_.active; }
    TLockFlags LockFlags() const { return lockFlags_; }
    void SetLockFlags(TLockFlags flags);
    TConvertStrings ConvertStrings() const { return text_.mode; }
    void SetConvertStrings(TConvertStrings mode) { text_.mode = mode; }
    TCodePage CPData() const { return text_.cpData; }
    void SetCPData(TCodePage page) { text_.cpData = page; }
    TCodePage CPPresentation() const { return text_.cpPresentation; }
    void SetCPPresentation(TCodePage page) { text_.cpPresentation = page; }
    // The OEM code page of csConvertOEM (an iconv name, "CP437" by default).
    const QString& OEMCodePage() const { return text_.oemCodePage; }
    void SetOEMCodePage(const QString& page) { text_.oemCodePage = page; }
    TZStringOptions ZStringOptions() const { return zStringOptions_; }
    void SetZStringOptions(TZStringOptions options) { zStringOptions_ = options; }
    const TConvertCPEvent& OnConvertCP() const { return text_.onConvertCP; }
    void SetOnConvertCP(TConvertCPEvent handler) { text_.onConvertCP = std::move(handler); }
    TTableStatusErrorEvent OnStatusError;

    // Closes the table, copies the settings, fields and handlers of source and
    // takes its Active.
    void Assign(const TBTRVTable& source);

    // The last engine status and the file this table opened.
    std::int16_t Status() const { return status_; }
    const QString& Location() const { return location_; }
    // restart: first (forward) or last record; else the next or prior one.
    // False when the move lost its position (8, 9, 43, 82); other errors raise.
    bool FindRecord(bool restart, bool forward);

    // Keys of the current index: values for the segments up to lastIndex (-1:
    // one per value), the rest filled for the operation; or the segments'
    // values of a record image, the rest open ends.
    QByteArray FillKeyBuffer(std::uint16_t operation, const std::vector<Variant>& values, int lastIndex = -1);
    QByteArray FillRangeKeyBuffer(std::uint16_t operation, const std::uint8_t* buffer, int lastIndex);
    // Get Equal and Get Greater or Equal on the current index; whether a
    // record was found and accepted by the filter.
    bool FindKey(const std::vector<Variant>& values, int lastIndex = -1);
    bool FindNearest(const std::vector<Variant>& values, int lastIndex = -1);
    using TDataSet::Locate;
    using TDataSet::Lookup;
    bool Locate(const QString& keyFields, const std::vector<Variant>& keyValues, TLocateOptions options = {}) override;
    Variant Lookup(const QString& keyFields, const std::vector<Variant>& keyValues, const QString& resultField) override;

    // The record image of the current record and its length.
    int RecordLength() const { return recordLength_; }
    const std::uint8_t* CurrentRecord() const { return record_.data(); }
    // The text conversion of the record's strings.
    QByteArray ConvertText(bool toData, const QByteArray& text) const { return text_.ConvertText(toData, text); }
    const TBTRVTextConversion& TextConversion() const { return text_; }

    std::unique_ptr<TBlobStream> CreateBlobStream(TField& field, TBlobStreamMode mode) override;
    Variant GetFieldData(const TField& field) const override;
    void SetFieldData(TField& field, const Variant& value) override;

protected:
    void InternalOpen() override;
    void InternalClose() override;
    void InternalInitFieldDefs() override;
    void InternalFirst() override { nav_ = Nav::FirstPending; }
    void InternalLast() override { nav_ = Nav::LastPending; }
    TGetResult InternalGetRecord(TGetMode mode) override;
    Variant GetColumnValue(int column) const override;
    TBookmark InternalGetBookmark() const override;
    void InternalGotoBookmark(const TBookmark& bookmark) override;
    int InternalCompareBookmarks(const TBookmark& a, const TBookmark& b) const override;
    int GetRecordCount() override;
    int GetRecNo() override;
    bool LoadRecNo(int recNo) override;
    bool GetCanModify() const override { return !readOnly_; }
    void InternalEdit() override;
    void InternalInitRecord(std::vector<Variant>& columns) override;
    void InternalPost(TPostMode mode, const std::vector<Variant>& columns) override;
    void InternalDelete() override;
    void InternalCancel() override;
    bool EndAfterRejected(TGetMode mode) override;
    bool ScanPassedKeys(const std::vector<TField*>& fields, const std::vector<Variant>& values,
                        TLocateOptions options) override;
    void StateChanged(TDataSetState previous) override;

private:
    friend class TBTRVStream;
    friend class TBTRVBlobStream;
    friend class TBTRVLVARStream;
    friend class TBTRVSetKeyScope;
    friend void ReadDDFStructure(TBTRVDatabase& database, TBTRVTable& table);
    enum class Nav { FirstPending, LastPending, Positioned };
    struct CachedRecord {
        std::uint32_t position;
        QByteArray bytes;
    };
    struct Range {
        bool active = false;
        std::vector<std::uint8_t> start, end; // record images holding the bounds
        int startCount = 0, endCount = 0;      // bound fields given
    };

    [[noreturn]] void Fail(const QString& message) const;
    // One engine call with this table's position block and client.
    std::int16_t Call(std::uint16_t operation, void* data, std::uint16_t& length, std::int8_t keyNumber,
                      void* key = nullptr);
    // The status check; returns the status left.
    std::int16_t Check(std::int16_t status);
    void ResolveLocation();
    // The location, and the fields and indexes from the dictionary when
    // StructFromDDF.
    void PrepareStructure();
    void InitFieldDefs();
    void OpenFile();
    void ReadStat();
    void BuildLayout();
    void ApplyIndexName();
    // Get Position; none when the engine has no current record.
    std::optional<std::uint32_t> EnginePosition();
    // The record fetches; each leaves the record in work_, its position in
    // fetched_ and returns the status.
    std::int16_t Plain(std::uint16_t operation, const void* key = nullptr);
    std::int16_t FetchFirst();
    std::int16_t FetchLast();
    std::int16_t FetchNext();
    std::int16_t FetchPrior();
    std::int16_t FetchEdge(bool first);
    void WidenKeyPrefixes(const std::vector<Variant>& values, const std::vector<bool>& prefixes);
    std::int16_t FetchStep(bool forward);
    std::int16_t ExtendedRead(bool forward, const char* pair, bool filtered);
    std::int16_t ReadAnswer(std::int16_t status, const std::vector<std::uint8_t>& answer, bool& gotRecord);
    std::int16_t TakeCached();
    // Empties the block-read cache; when records were left in it, the engine
    // goes back to the current record so that the next read starts there.
    void EmptyCache();
    void TakeFetched();
    // Whether an engine-side filter applies to the moves.
    bool EngineFiltered();
    // Re-reads the record at a position into the current record.
    void ReadAt(std::uint32_t position);
    void Reestablish();
    // After a change of index: the current record again, else the first.
    void Reposition();
    // ranges
    std::int16_t RangeCheck(std::int16_t status);
    void ApplyRange();
    void SetRangeFromMaster();
    void CancelRange();
    void FillRangeBounds(std::vector<std::uint8_t>& image, const std::vector<Variant>& values);
    bool KeyedFind(std::uint16_t operation, const std::vector<Variant>& values, int lastIndex);
    // The keyed search of Locate and Lookup on an index on exactly these fields.
    std::optional<std::uint32_t> KeyedSearch(TBTRVIndex& index, const std::vector<Variant>& values);
    TBTRVIndex* IndexOnFields(const QString& keyFields) const;
    std::uint16_t Bias() const { return LockBias(lockFlags_); }
    bool IsVarRecs() const { return fileFlags_ & VarRecs; }
    // Record bytes of a value and back, for stream fields.
    QByteArray StreamBytes(const TBTRVField& field, const Variant& value) const;
    Variant StreamValue(const TBTRVField& field, const QByteArray& bytes) const;
    const TBTRVField& ColumnField(int column) const { return btrvFields_[column]; }
    // posting
    TBTRVStream* CachedStream(const TBTRVField& field) const;
    // The cached stream of a column, created (and read from the current
    // record when load) when there is none.
    TBTRVStream& EnsureCached(int column, bool load);
    void PostWhole(bool insert, std::vector<std::uint8_t>& image);
    void PostChunks(bool insert, std::vector<std::uint8_t>& image);
    void WriteFixedPart(bool insert, std::vector<std::uint8_t>& image);
    void SetStreamIndicators(std::vector<std::uint8_t>& image) const;

    TBTRVFields btrvFields_{this};
    TACS acs_;
    TBTRVIndexes indexDefs_{[this] { return tableName_; }};
    std::unique_ptr<TExtendedFilter> engineFilter_;
    std::unique_ptr<TMasterDataLink> masterLink_;
    TBTRVDatabase* database_ = nullptr;
    QString extendedFilter_;
    QString fileOwner_;
    QString indexName_;
    TBTIFileFlags fileFlags_ = 0;
    std::uint16_t pageSize_ = 0;
    bool forcePageSize_ = false;
    TFieldOffsets offsets_ = foAuto;
    bool structFromDDF_ = false;
    QString tableName_;
    bool exclusive_ = false;
    bool readOnly_ = false;
    bool keyExclusive_ = false;
    TLockFlags lockFlags_ = 0;
    TZStringOptions zStringOptions_ = 0;
    TBTRVTextConversion text_;

    // per open table
    std::array<char, B_POSITION_BLOCK_SIZE> position_{};
    std::array<char, 256> key_{};
    std::int16_t status_ = 0;
    std::int16_t failedStatus_ = 0; // the status of the last error raised
    std::int8_t keyNumber_ = B_NO_INDEX;
    bool cursorOpen_ = false;
    QString location_;
    QByteArray stat_;
    bool statStale_ = false;
    int recordLength_ = 0;
    std::vector<std::uint8_t> template_;
    std::vector<std::uint8_t> work_;
    std::vector<std::uint8_t> record_; // the current record image
    std::array<std::uint8_t, 5> bookmark_{};
    std::uint32_t fetched_ = 0;
    Nav nav_ = Nav::FirstPending;
    bool forward_ = true;
    Range range_;
    std::uint8_t* setKeyBuffer_ = nullptr;
    // The Filter text and options the engine-side filter was derived from.
    std::optional<std::pair<QString, TFilterOptions>> derivedFor_;
    // block reads
    std::deque<CachedRecord> blockCache_;
    bool cacheForward_ = true;
    bool cacheEnd_ = false;
    bool cacheIncomplete_ = false;
    // editing: the columns a value was assigned to, and the blob cache
    std::vector<bool> assigned_;
    std::vector<std::unique_ptr<TBTRVStream>> cache_;
};

} // namespace vornal
