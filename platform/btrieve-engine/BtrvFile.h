// One engine file: its header, records and key trees on top of the pager.
//
// Page 0 is the header. Data pages hold fixed-length record slots; a record's
// variable tail lives in a chain of tail pages. Each key is a B+tree of
// fixed-size entries: the key's byte form (followed, for keys that allow
// duplicates, by the record's insertion number, so duplicates keep their
// insertion order) and the record's address. Addresses are page * 4096 + slot.
#pragma once

#include "BtrvKeys.h"
#include "BtrvPager.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace btrv {

constexpr std::size_t kMaxSegments = 119;
constexpr std::size_t kMaxRecordLength = 4000;
constexpr std::uint32_t kMaxTailLength = 64u << 20;
constexpr std::size_t kStatFileSpec = 16;
constexpr std::size_t kStatKeySpec = 16;
constexpr std::uint16_t kVarRecs = 0x0001;

// What Create takes: the file and key descriptors in the Stat layout.
struct FileSpec {
    std::uint16_t recordLength = 0;
    std::uint16_t flags = 0;
    std::vector<KeyDef> keys;
    FoldTable fold = DefaultFoldTable();
    std::string owner; // empty: none
};

// Parses the Stat layout; kInvalidDescriptor when it does not describe a file
// the engine can keep.
Status ParseFileSpec(const std::uint8_t* data, std::size_t length, FileSpec& spec);

struct TreeHit {
    std::uint32_t address = 0;
    std::string entry; // the tree entry: form (and insertion number)
};

class EngineFile {
public:
    EngineFile(IoLayer& io, PagerOptions options);

    Status Create(const std::string& path, const FileSpec& spec);
    Status Open(const std::string& path);
    Status Close() { return pager_.Close(); }

    Pager& Pages() { return pager_; }
    const FileSpec& Spec() const { return spec_; }
    bool VarRecs() const { return spec_.flags & kVarRecs; }
    bool OwnerMatches(const std::string& owner) const;
    bool HasOwner() const { return hasOwner_; }

    Status RecordCount(std::uint32_t& count);
    // The Stat answer: file descriptor and one entry per segment.
    Status Stat(std::string& out);

    // Records. `record` holds the fixed part, then the tail.
    Status ReadRecord(std::uint32_t address, std::string& record);
    Status ReadFixed(std::uint32_t address, std::string& fixed);
    std::uint32_t RecordLength(std::uint32_t address);
    // Inserts (filling autoincrement segments that hold 0 in `record`).
    Status Insert(std::string& record, std::uint32_t& address);
    Status Update(std::uint32_t address, const std::string& record);
    // Changes the fixed part only (keys follow), the tail stays.
    Status UpdateFixed(std::uint32_t address, const std::string& fixed);
    // Bytes of the record from `offset` (fixed part and tail as one); a write
    // past the end extends the record, a gap reads as zeros.
    Status ReadRange(std::uint32_t address, std::uint64_t offset, std::uint64_t length, std::string& out);
    Status WriteRange(std::uint32_t address, std::uint64_t offset, const std::string& bytes);
    // Cuts the record to `length` bytes, not below the fixed length.
    Status Truncate(std::uint32_t address, std::uint64_t length);
    Status Delete(std::uint32_t address);
    bool ValidAddress(std::uint32_t address);

    // Tree entry of a record for a key; false when the record is not in the key.
    bool EntryOf(int key, const std::string& record, std::uint64_t seq, std::string& entry) const;
    Status SeqOf(std::uint32_t address, std::uint64_t& seq);

    enum class Seek { kFirst, kLast, kGreaterOrEqual, kGreater, kLessOrEqual, kLess };
    // `probe`: a full entry, or a form that is padded (low for >= and <, high for > and <=).
    Status Find(int key, Seek mode, const std::string& probe, TreeHit& hit);
    // Rank of an entry from 0, and the entry at a rank; kEndOfFile when out of range.
    Status RankOf(int key, const std::string& entry, std::uint32_t& rank);
    Status AtRank(int key, std::uint32_t rank, TreeHit& hit);

    // Physical order.
    Status StepFrom(std::uint32_t address, bool forward, bool inclusive, std::uint32_t& found);
    Status PhysicalRank(std::uint32_t address, std::uint32_t& rank);
    Status PhysicalAt(std::uint32_t rank, std::uint32_t& address);

    // Walks every page, record, tail and tree; fills `problems`.
    Status Check(std::vector<std::string>& problems);

    std::size_t EntrySize(int key) const;

private:
    // header fields that change
    Status HeaderRead(std::size_t offset, std::uint32_t& value);
    Status HeaderWrite(std::size_t offset, std::uint32_t value);
    Status AllocatePage(std::uint8_t type, std::uint32_t& page, std::uint8_t*& data);
    Status FreePage(std::uint32_t page);

    // slots and tails
    std::size_t SlotSize() const { return 17 + spec_.recordLength; }
    std::size_t SlotsPerPage() const { return slotsPerPage_; }
    Status SlotFor(std::uint32_t address, const std::uint8_t*& slot);
    void PrefetchSlot(std::uint32_t address) const;
    void PrefetchPageEntry(std::uint32_t address) const { pager_.PrefetchEntry(address >> 12); }
    Status WriteSlot(std::uint32_t address, std::uint8_t*& slot);
    Status NewSlot(std::uint32_t& address);
    Status TailPages(std::uint32_t head, std::uint32_t length, std::vector<std::uint32_t>& pages);
    Status WriteTailRange(std::uint32_t address, std::uint64_t offset, const std::string& bytes);
    Status TruncateTail(std::uint32_t address, std::uint32_t length);
    Status NextSeq(std::uint64_t& seq);

    // trees
    Status TreeInsert(int key, const std::string& entry, std::uint32_t address);
    Status TreeErase(int key, const std::string& entry);
    Status TreeContainsForm(int key, const std::string& form, bool& found);
    Status LeafFor(int key, const std::string& probe, bool strictLess, std::uint32_t& leaf);
    Status Root(int key, std::uint32_t& root);
    Status ReadTreePage(int key, std::uint32_t page, bool leaf, const std::uint8_t*& data);
    // Whether a tree page stands where it was written: a page written to
    // another's place (both checksums valid) names the other; pages of a
    // version 1 file may name none.
    bool TreePageInPlace(std::uint32_t page, const std::uint8_t* data) const;
    Status FillAutoIncrement(std::string& record);
    Status CheckTree(int key, std::vector<std::string>& problems, std::uint64_t& entries);
    void CheckLeafLinks(int key, std::vector<std::string>& problems);

    Pager pager_;
    FileSpec spec_;
    std::size_t slotsPerPage_ = 1;
    bool hasOwner_ = false;
    // Every tree page holds its own number (version 2 files).
    bool pageNumbers_ = true;
    std::array<std::uint8_t, 16> ownerSalt_{};
    std::array<std::uint8_t, 32> ownerHash_{};
};

} // namespace btrv
