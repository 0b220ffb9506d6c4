// The Btrieve table data set: one engine file as a cursor of the data-set
// framework. The loaded record image is the current record; fields decode
// from it; a bookmark is the record's 4-byte position and a flag byte. Posts
// write the changed fields into the image and send it to the engine, blob and
// variable-length values through the cached streams of BTRVStreams.h.
#pragma once

#include "BTRVAPI32.h"
#include "BTRVFields.h"
#include "BTRVStatusCheck.h"
#include "BTRVText.h"
#include "DataSet.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vornal {

class TBTRVDatabase;
class TBTRVStream;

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
    // The first database of the process unless another was assigned.
    TBTRVDatabase* Database() const;
    void SetDatabase(TBTRVDatabase* database);
    const QString& ExtendedFilter() const { return extendedFilter_; }
    void SetExtendedFilter(const QString& text) { extendedFilter_ = text; }
    const QString& FileOwner() const { return fileOwner_; }
    void SetFileOwner(const QString& owner) { fileOwner_ = owner; }
    const QString& IndexName() const { return indexName_; }
    // Without index definitions the table moves in physical order: only the
    // empty name is accepted on an open table.
    void SetIndexName(const QString& name);
    QString IndexFieldNames() const { return QString(); }
    void SetIndexFieldNames(const QString& names);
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
    const QString& TableName() const { return tableName_; }
    void SetTableName(const QString& name);
    bool Exclusive() const { return exclusive_; }
    void SetExclusive(bool value);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value);
    bool KeyExclusive() const { return keyExclusive_; }
    void SetKeyExclusive(bool value) { keyExclusive_ = value; }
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
    // False when the move raised.
    bool FindRecord(bool restart, bool forward);
    // The text conversion of the record's strings.
    QByteArray ConvertText(bool toData, const QByteArray& text) const { return text_.ConvertText(toData, text); }
    const TBTRVTextConversion& TextConversion() const { return text_; }

    std::unique_ptr<TBlobStream> CreateBlobStream(TField& field, TBlobStreamMode mode) override;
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

private:
    friend class TBTRVStream;
    friend class TBTRVBlobStream;
    friend class TBTRVLVARStream;
    enum class Nav { FirstPending, LastPending, Positioned };

    [[noreturn]] void Fail(const QString& message) const;
    // One engine call with this table's position block and client.
    std::int16_t Call(std::uint16_t operation, void* data, std::uint16_t& length, std::int8_t keyNumber,
                      void* key = nullptr);
    // The status check; returns the status left.
    std::int16_t Check(std::int16_t status);
    void OpenFile();
    void ReadStat();
    void BuildLayout();
    // Get Position; none when the engine has no current record.
    std::optional<std::uint32_t> EnginePosition();
    // The record fetches; each leaves the record in work_ and the status.
    std::int16_t Fetch(std::uint16_t stepOperation, std::uint16_t getOperation);
    void TakeFetched();
    // Re-reads the record at a position into the current record.
    void ReadAt(std::uint32_t position);
    void Reestablish();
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
    Nav nav_ = Nav::FirstPending;
    bool forward_ = true;
    // editing: the columns a value was assigned to, and the blob cache
    std::vector<bool> assigned_;
    std::vector<std::unique_ptr<TBTRVStream>> cache_;
};

} // namespace vornal
