// Record slots in data pages and record tails in chains of tail pages.
#include "BtrvFile.h"

#include "BtrvCrc.h"
#include "BtrvFormat.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace btrv {

using namespace format;

namespace {

// Tail bytes one tail page carries: the page body after the tail header.
constexpr std::size_t kTailCapacity = kPageBody - kTailDataAt;

// Rounds up: a length of 0 needs no page, kTailCapacity needs one, kTailCapacity + 1 needs two.
std::uint32_t PagesFor(std::uint64_t length)
{
    return std::uint32_t((length + kTailCapacity - 1) / kTailCapacity);
}

} // namespace

// An address packs the page number above the low 12 bits and the slot index in them, e.g. 0x3005
// is slot 5 of page 3. Page 0 is never a record page. `slot` is set before the in-use byte is
// checked, so it points at a free slot even when kInvalidRecordAddress comes back for one.
Status EngineFile::SlotFor(std::uint32_t address, const std::uint8_t*& slot)
{
    const std::uint32_t page = address >> 12, index = address & 0xFFF;
    if (page == 0 || page >= pager_.PageCount() || index >= SlotsPerPage())
        return kInvalidRecordAddress;
    const std::uint8_t* data = nullptr;
    if (const Status s = pager_.Read(page, data); s != kOk)
        return s;
    if (data[0] != kDataPage)
        return kInvalidRecordAddress;
    if (Load16(data + kDataCapacityAt) != SlotsPerPage())
        return kDamagedFile;
    slot = data + kSlotsAt + index * SlotSize();
    // A first byte of 1 marks the slot in use. NewSlot sets it and Delete zeroes the whole slot.
    return slot[0] == 1 ? kOk : kInvalidRecordAddress;
}

void EngineFile::PrefetchSlot(std::uint32_t address) const
{
    const std::uint32_t index = address & 0xFFF;
    // The page is not checked here; Prefetch does nothing for a page that is not in memory.
    if (index < SlotsPerPage())
        pager_.Prefetch(address >> 12, kSlotsAt + index * SlotSize(), SlotSize());
}

// SlotFor validates the address against the current bytes. The slot is then located again in the
// buffer Write hands back, because a page's changed bytes live in a separate buffer from its
// committed ones.
Status EngineFile::WriteSlot(std::uint32_t address, std::uint8_t*& slot)
{
    const std::uint8_t* check = nullptr;
    if (const Status s = SlotFor(address, check); s != kOk)
        return s;
    std::uint8_t* data = nullptr;
    if (const Status s = pager_.Write(address >> 12, data); s != kOk)
        return s;
    slot = data + kSlotsAt + (address & 0xFFF) * SlotSize();
    return kOk;
}

bool EngineFile::ValidAddress(std::uint32_t address)
{
    const std::uint8_t* slot = nullptr;
    return SlotFor(address, slot) == kOk;
}

std::uint32_t EngineFile::RecordLength(std::uint32_t address)
{
    const std::uint8_t* slot = nullptr;
    if (SlotFor(address, slot) != kOk)
        return 0;
    // The full record length is the fixed part plus the tail. The result is 0 for an address that
    // does not hold a record.
    return spec_.recordLength + Load32(slot + kSlotTailLengthAt);
}

Status EngineFile::SeqOf(std::uint32_t address, std::uint64_t& seq)
{
    const std::uint8_t* slot = nullptr;
    if (const Status s = SlotFor(address, slot); s != kOk)
        return s;
    seq = Load64(slot + kSlotSeqAt);
    return kOk;
}

Status EngineFile::ReadFixed(std::uint32_t address, std::string& fixed)
{
    const std::uint8_t* slot = nullptr;
    if (const Status s = SlotFor(address, slot); s != kOk)
        return s;
    fixed.assign(reinterpret_cast<const char*>(slot + kSlotRecordAt), spec_.recordLength);
    return kOk;
}

Status EngineFile::ReadRecord(std::uint32_t address, std::string& record)
{
    return ReadRange(address, 0, ~std::uint64_t(0), record);
}

// Follows next-page links from `head` for exactly PagesFor(length) pages. `seen` turns a cycle
// into kDamagedFile instead of an endless walk. A length of 0 yields an empty list without
// touching `head`.
Status EngineFile::TailPages(std::uint32_t head, std::uint32_t length, std::vector<std::uint32_t>& pages)
{
    pages.clear();
    const std::uint32_t count = PagesFor(length);
    if (length > kMaxTailLength)
        return kDamagedFile;
    std::unordered_set<std::uint32_t> seen;
    std::uint32_t page = head;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (page == 0 || page >= pager_.PageCount() || !seen.insert(page).second)
            return kDamagedFile;
        const std::uint8_t* data = nullptr;
        if (const Status s = pager_.Read(page, data); s != kOk)
            return s;
        if (data[0] != kTailPage)
            return kDamagedFile;
        pages.push_back(page);
        page = Load32(data + kTailNextAt);
    }
    return kOk;
}

// Offsets count over the whole record: the fixed part in the slot, then the tail. An offset at or
// past the end gives an empty result with kOk. Example: recordLength 100, tail 50, offset 90,
// length 20 copies 10 bytes from the slot, then 10 tail bytes from tail offset 0.
Status EngineFile::ReadRange(std::uint32_t address, std::uint64_t offset, std::uint64_t length, std::string& out)
{
    out.clear();
    const std::uint8_t* slot = nullptr;
    if (const Status s = SlotFor(address, slot); s != kOk)
        return s;
    const std::uint32_t tailLength = Load32(slot + kSlotTailLengthAt);
    const std::uint32_t head = Load32(slot + kSlotTailAt);
    const std::uint64_t total = spec_.recordLength + std::uint64_t(tailLength);
    if (offset >= total)
        return kOk;
    length = std::min(length, total - offset);
    if (offset < spec_.recordLength) {
        const std::uint64_t n = std::min<std::uint64_t>(length, spec_.recordLength - offset);
        out.append(reinterpret_cast<const char*>(slot + kSlotRecordAt + offset), n);
        offset += n;
        length -= n;
    }
    if (length == 0)
        return kOk;
    std::vector<std::uint32_t> pages;
    if (const Status s = TailPages(head, tailLength, pages); s != kOk)
        return s;
    // `at` is a tail offset: page at / kTailCapacity, and at % kTailCapacity bytes into that
    // page's data.
    std::uint64_t at = offset - spec_.recordLength;
    while (length > 0) {
        const std::uint8_t* data = nullptr;
        if (const Status s = pager_.Read(pages[at / kTailCapacity], data); s != kOk)
            return s;
        const std::uint64_t within = at % kTailCapacity;
        const std::uint64_t n = std::min<std::uint64_t>(length, kTailCapacity - within);
        out.append(reinterpret_cast<const char*>(data + kTailDataAt + within), n);
        at += n;
        length -= n;
    }
    return kOk;
}

// Writes `bytes` at a tail offset and grows the tail when the write ends past it. A write inside
// the tail leaves its length as it was.
Status EngineFile::WriteTailRange(std::uint32_t address, std::uint64_t offset, const std::string& bytes)
{
    std::uint8_t* slot = nullptr;
    if (const Status s = WriteSlot(address, slot); s != kOk)
        return s;
    const std::uint32_t tailLength = Load32(slot + kSlotTailLengthAt);
    const std::uint64_t end = offset + bytes.size();
    // Checked before the chain is walked, so an oversize write changes nothing.
    if (end > kMaxTailLength)
        return kInvalidDataLength;
    std::vector<std::uint32_t> pages;
    if (const Status s = TailPages(Load32(slot + kSlotTailAt), tailLength, pages); s != kOk)
        return s;
    const std::uint32_t newLength = std::uint32_t(std::max<std::uint64_t>(tailLength, end));
    // bytes past the old end in the last page may hold what a truncation left
    if (!pages.empty() && tailLength % kTailCapacity != 0) {
        std::uint8_t* data = nullptr;
        if (const Status s = pager_.Write(pages.back(), data); s != kOk)
            return s;
        const std::size_t used = tailLength % kTailCapacity;
        std::memset(data + kTailDataAt + used, 0, kTailCapacity - used);
    }
    // New pages record their owning address and are linked from the previous last page. When the
    // tail was empty, the first new page is reachable only once the slot's head is set below.
    while (pages.size() < PagesFor(newLength)) {
        std::uint32_t page = 0;
        std::uint8_t* data = nullptr;
        if (const Status s = AllocatePage(kTailPage, page, data); s != kOk)
            return s;
        Store32(data + kTailOwnerAt, address);
        if (!pages.empty()) {
            std::uint8_t* previous = nullptr;
            if (const Status s = pager_.Write(pages.back(), previous); s != kOk)
                return s;
            Store32(previous + kTailNextAt, page);
        }
        pages.push_back(page);
    }
    std::uint64_t at = offset, done = 0;
    while (done < bytes.size()) {
        std::uint8_t* data = nullptr;
        if (const Status s = pager_.Write(pages[at / kTailCapacity], data); s != kOk)
            return s;
        const std::uint64_t within = at % kTailCapacity;
        const std::uint64_t n = std::min<std::uint64_t>(bytes.size() - done, kTailCapacity - within);
        std::memcpy(data + kTailDataAt + within, bytes.data() + done, n);
        at += n;
        done += n;
    }
    if (const Status s = WriteSlot(address, slot); s != kOk)
        return s;
    // A tail that was empty gets its first allocated page as its head.
    Store32(slot + kSlotTailAt, pages.empty() ? 0 : pages.front());
    Store32(slot + kSlotTailLengthAt, newLength);
    return kOk;
}

// Only shortens: a length at or above the current one returns kOk unchanged. Example: a three-page
// tail cut to a length needing one page frees pages[1] and pages[2], then zeroes the next link of
// pages[0]. Bytes past the new end stay in the kept page until WriteTailRange clears them.
Status EngineFile::TruncateTail(std::uint32_t address, std::uint32_t length)
{
    std::uint8_t* slot = nullptr;
    if (const Status s = WriteSlot(address, slot); s != kOk)
        return s;
    const std::uint32_t tailLength = Load32(slot + kSlotTailLengthAt);
    if (length >= tailLength)
        return kOk;
    std::vector<std::uint32_t> pages;
    if (const Status s = TailPages(Load32(slot + kSlotTailAt), tailLength, pages); s != kOk)
        return s;
    const std::uint32_t keep = PagesFor(length);
    for (std::size_t i = keep; i < pages.size(); ++i)
        if (const Status s = FreePage(pages[i]); s != kOk)
            return s;
    if (keep > 0) {
        std::uint8_t* data = nullptr;
        if (const Status s = pager_.Write(pages[keep - 1], data); s != kOk)
            return s;
        Store32(data + kTailNextAt, 0);
    }
    if (const Status s = WriteSlot(address, slot); s != kOk)
        return s;
    Store32(slot + kSlotTailLengthAt, length);
    // With no page kept, the head is cleared too, so TailPages never follows a freed page.
    if (keep == 0)
        Store32(slot + kSlotTailAt, 0);
    return kOk;
}

// Data pages with a free slot form a chain. The file header holds its head at kFreeSlotsAt, and
// each page links on through kDataNextFreeAt with kDataInChainAt set. When the chain is empty, a
// new data page is allocated and becomes the head. The first free slot of the head page is taken.
Status EngineFile::NewSlot(std::uint32_t& address)
{
    std::uint32_t head = 0;
    if (const Status s = HeaderRead(kFreeSlotsAt, head); s != kOk)
        return s;
    std::uint8_t* data = nullptr;
    if (head == 0) {
        if (const Status s = AllocatePage(kDataPage, head, data); s != kOk)
            return s;
        Store16(data + kDataCapacityAt, std::uint16_t(SlotsPerPage()));
        data[kDataInChainAt] = 1;
        if (const Status s = HeaderWrite(kFreeSlotsAt, head); s != kOk)
            return s;
    }
    if (head >= pager_.PageCount())
        return kDamagedFile;
    if (const Status s = pager_.Write(head, data); s != kOk)
        return s;
    const std::size_t capacity = SlotsPerPage();
    // A page whose free link points to itself is rejected, as is a page whose type or capacity
    // does not match.
    if (data[0] != kDataPage || Load16(data + kDataCapacityAt) != capacity || Load32(data + kDataNextFreeAt) == head)
        return kDamagedFile;
    std::size_t index = 0;
    while (index < capacity && data[kSlotsAt + index * SlotSize()] != 0)
        ++index;
    if (index == capacity)
        return kDamagedFile;
    std::uint8_t* slot = data + kSlotsAt + index * SlotSize();
    // Zeroing the whole slot starts the sequence, tail head and tail length at 0, so a new slot
    // has no tail.
    std::memset(slot, 0, SlotSize());
    slot[0] = 1;
    const std::uint16_t used = std::uint16_t(Load16(data + kDataUsedAt) + 1);
    Store16(data + kDataUsedAt, used);
    // A page that just became full leaves the chain, and the header head moves to its successor.
    if (used == capacity) {
        data[kDataInChainAt] = 0;
        const std::uint32_t next = Load32(data + kDataNextFreeAt);
        Store32(data + kDataNextFreeAt, 0);
        if (const Status s = HeaderWrite(kFreeSlotsAt, next); s != kOk)
            return s;
    }
    // Slot indexes must fit the 12 low bits, matching the 0xFFF mask SlotFor applies.
    address = (head << 12) | std::uint32_t(index);
    return kOk;
}

// Hands out the header's counter and stores it plus one, so successive calls get increasing
// values.
Status EngineFile::NextSeq(std::uint64_t& seq)
{
    std::uint8_t* h = nullptr;
    if (const Status s = pager_.Write(0, h); s != kOk)
        return s;
    seq = Load64(h + kNextSeqAt);
    Store64(h + kNextSeqAt, seq + 1);
    return kOk;
}

Status EngineFile::Insert(std::string& record, std::uint32_t& address)
{
    // Fixed-length files need exactly recordLength bytes. Variable ones allow a tail up to
    // kMaxTailLength. The subtraction cannot wrap because the first test already rejected short
    // records.
    if (record.size() < spec_.recordLength || (!VarRecs() && record.size() != spec_.recordLength) ||
        record.size() - spec_.recordLength > kMaxTailLength)
        return kInvalidDataLength;
    if (const Status s = FillAutoIncrement(record); s != kOk)
        return s;
    std::uint64_t seq = 0;
    if (const Status s = NextSeq(seq); s != kOk)
        return s;
    // EntryOf builds each key's entry from the record and its sequence number. False means the key
    // holds no entry for this record.
    std::vector<std::string> entries(spec_.keys.size());
    std::vector<bool> inKey(spec_.keys.size());
    for (std::size_t k = 0; k < spec_.keys.size(); ++k) {
        inKey[k] = EntryOf(int(k), record, seq, entries[k]);
        if (inKey[k] && !spec_.keys[k].AllowsDuplicates()) {
            bool found = false;
            if (const Status s = TreeContainsForm(int(k), entries[k], found); s != kOk)
                return s;
            if (found)
                return kDuplicateKey;
        }
    }
    // Every unique key is checked before the slot is taken or any tree changes, so a duplicate
    // returns before the record or its entries are written.
    if (const Status s = NewSlot(address); s != kOk)
        return s;
    std::uint8_t* slot = nullptr;
    if (const Status s = WriteSlot(address, slot); s != kOk)
        return s;
    Store64(slot + kSlotSeqAt, seq);
    std::memcpy(slot + kSlotRecordAt, record.data(), spec_.recordLength);
    if (record.size() > spec_.recordLength)
        if (const Status s = WriteTailRange(address, 0, record.substr(spec_.recordLength)); s != kOk)
            return s;
    for (std::size_t k = 0; k < spec_.keys.size(); ++k)
        if (inKey[k])
            if (const Status s = TreeInsert(int(k), entries[k], address); s != kOk)
                return s;
    std::uint32_t count = 0;
    if (const Status s = RecordCount(count); s != kOk)
        return s;
    return HeaderWrite(kRecordCountAt, count + 1);
}

// Replaces the fixed part and keeps the key trees in step. The first loop does every check before
// anything is written: key modifiability and uniqueness. The second loop then erases and inserts
// the entries.
Status EngineFile::UpdateFixed(std::uint32_t address, const std::string& fixed)
{
    std::string old;
    std::uint64_t seq = 0;
    if (const Status s = ReadFixed(address, old); s != kOk)
        return s;
    if (const Status s = SeqOf(address, seq); s != kOk)
        return s;
    struct Change {
        int key;
        bool wasIn, isIn;
        std::string before, after;
    };
    std::vector<Change> changes;
    for (std::size_t k = 0; k < spec_.keys.size(); ++k) {
        Change c{int(k), false, false, {}, {}};
        c.wasIn = EntryOf(c.key, old, seq, c.before);
        c.isIn = EntryOf(c.key, fixed, seq, c.after);
        // A key is left alone only when its presence, its entry and its raw bytes in the record
        // are all unchanged. The raw-byte test catches a change that leaves the entry equal.
        if (c.wasIn == c.isIn && c.before == c.after &&
            RecordRawKey(spec_.keys[k], reinterpret_cast<const std::uint8_t*>(old.data())) ==
                RecordRawKey(spec_.keys[k], reinterpret_cast<const std::uint8_t*>(fixed.data())))
            continue;
        if (!(spec_.keys[k].Flags() & kModifiable))
            return kKeyNotModifiable;
        // An entry equal to the record's own old entry would find itself in the tree, so
        // uniqueness is checked only for an entry that differs.
        if (c.isIn && !spec_.keys[k].AllowsDuplicates() && !(c.wasIn && c.before == c.after)) {
            bool found = false;
            if (const Status s = TreeContainsForm(c.key, c.after, found); s != kOk)
                return s;
            if (found)
                return kDuplicateKey;
        }
        changes.push_back(std::move(c));
    }
    for (const Change& c : changes) {
        // Present before and after with an equal entry means only raw key bytes changed, and the
        // tree needs no work.
        if (c.wasIn && c.before == c.after && c.isIn)
            continue;
        if (c.wasIn)
            if (const Status s = TreeErase(c.key, c.before); s != kOk)
                return s;
        if (c.isIn)
            if (const Status s = TreeInsert(c.key, c.after, address); s != kOk)
                return s;
    }
    std::uint8_t* slot = nullptr;
    if (const Status s = WriteSlot(address, slot); s != kOk)
        return s;
    std::memcpy(slot + kSlotRecordAt, fixed.data(), spec_.recordLength);
    return kOk;
}

Status EngineFile::Update(std::uint32_t address, const std::string& record)
{
    if (record.size() < spec_.recordLength || (!VarRecs() && record.size() != spec_.recordLength) ||
        record.size() - spec_.recordLength > kMaxTailLength)
        return kInvalidDataLength;
    // The fixed part goes first, so a key error returns before the tail is touched. The tail is
    // then cut to nothing and written anew.
    if (const Status s = UpdateFixed(address, record.substr(0, spec_.recordLength)); s != kOk)
        return s;
    if (const Status s = TruncateTail(address, 0); s != kOk)
        return s;
    if (record.size() > spec_.recordLength)
        return WriteTailRange(address, 0, record.substr(spec_.recordLength));
    return kOk;
}

// Bytes landing in the fixed part go through UpdateFixed so keys stay consistent. The rest goes to
// the tail. Example: recordLength 100, offset 90, 20 bytes: 10 replace fixed bytes 90..99 and 10
// go to tail offset 0.
Status EngineFile::WriteRange(std::uint32_t address, std::uint64_t offset, const std::string& bytes)
{
    const std::uint64_t end = offset + bytes.size();
    if (end > spec_.recordLength && !VarRecs())
        return kChunkOutOfRange;
    if (end > spec_.recordLength + std::uint64_t(kMaxTailLength))
        return kChunkOutOfRange;
    if (offset < spec_.recordLength) {
        std::string fixed;
        if (const Status s = ReadFixed(address, fixed); s != kOk)
            return s;
        const std::size_t n = std::size_t(std::min<std::uint64_t>(bytes.size(), spec_.recordLength - offset));
        fixed.replace(std::size_t(offset), n, bytes, 0, n);
        if (const Status s = UpdateFixed(address, fixed); s != kOk)
            return s;
        if (n == bytes.size())
            return kOk;
        return WriteTailRange(address, 0, bytes.substr(n));
    }
    return WriteTailRange(address, offset - spec_.recordLength, bytes);
}

Status EngineFile::Truncate(std::uint32_t address, std::uint64_t length)
{
    if (length < spec_.recordLength)
        return kChunkOutOfRange;
    // A length past the largest tail cannot shorten the record, so it returns kOk unchanged.
    // TruncateTail likewise ignores a length that is not shorter.
    if (length - spec_.recordLength > kMaxTailLength)
        return kOk;
    return TruncateTail(address, std::uint32_t(length - spec_.recordLength));
}

Status EngineFile::Delete(std::uint32_t address)
{
    std::string fixed;
    std::uint64_t seq = 0;
    if (const Status s = ReadFixed(address, fixed); s != kOk)
        return s;
    if (const Status s = SeqOf(address, seq); s != kOk)
        return s;
    // Entries are rebuilt from the stored fixed part and sequence number, the same inputs Insert
    // used.
    for (std::size_t k = 0; k < spec_.keys.size(); ++k) {
        std::string entry;
        if (EntryOf(int(k), fixed, seq, entry))
            if (const Status s = TreeErase(int(k), entry); s != kOk)
                return s;
    }
    if (const Status s = TruncateTail(address, 0); s != kOk)
        return s;
    const std::uint32_t page = address >> 12;
    std::uint8_t* data = nullptr;
    if (const Status s = pager_.Write(page, data); s != kOk)
        return s;
    std::memset(data + kSlotsAt + (address & 0xFFF) * SlotSize(), 0, SlotSize());
    Store16(data + kDataUsedAt, std::uint16_t(Load16(data + kDataUsedAt) - 1));
    // A page that was full is out of the free chain. After its slot is freed, it is pushed onto
    // the chain's head.
    if (!data[kDataInChainAt]) {
        std::uint32_t head = 0;
        if (const Status s = HeaderRead(kFreeSlotsAt, head); s != kOk)
            return s;
        // The page is fetched for writing again after HeaderRead instead of reusing the earlier
        // pointer.
        if (const Status s = pager_.Write(page, data); s != kOk)
            return s;
        data[kDataInChainAt] = 1;
        Store32(data + kDataNextFreeAt, head);
        if (const Status s = HeaderWrite(kFreeSlotsAt, page); s != kOk)
            return s;
    }
    std::uint32_t count = 0;
    if (const Status s = RecordCount(count); s != kOk)
        return s;
    return HeaderWrite(kRecordCountAt, count - 1);
}

// Scans slots in file order from `address`, across pages, skipping pages that are not data pages.
// It returns kEndOfFile past either end. Signed values let index -1 and page 0 end the scan. A
// non-inclusive start steps one slot first, e.g. backward from slot 0 of page 2 continues at the
// last slot of page 1.
Status EngineFile::StepFrom(std::uint32_t address, bool forward, bool inclusive, std::uint32_t& found)
{
    const std::size_t capacity = SlotsPerPage();
    std::int64_t page = address >> 12, index = address & 0xFFF;
    if (!inclusive)
        index += forward ? 1 : -1;
    while (page >= 1 && page < std::int64_t(pager_.PageCount())) {
        const std::uint8_t* data = nullptr;
        if (const Status s = pager_.Read(std::uint32_t(page), data); s != kOk)
            return s;
        if (data[0] == kDataPage) {
            if (Load16(data + kDataCapacityAt) != capacity)
                return kDamagedFile;
            // A backward start past the last slot begins at the last one. A forward start past it
            // skips straight to the next page.
            if (index >= std::int64_t(capacity) && !forward)
                index = std::int64_t(capacity) - 1;
            for (; index >= 0 && index < std::int64_t(capacity); index += forward ? 1 : -1)
                if (data[kSlotsAt + index * SlotSize()] == 1) {
                    found = std::uint32_t(page << 12 | index);
                    return kOk;
                }
        }
        page += forward ? 1 : -1;
        index = forward ? 0 : std::int64_t(capacity) - 1;
    }
    return kEndOfFile;
}

// The rank is the count of in-use slots before `address` in file order, found by stepping from
// page 1, slot 0. An address that holds no record ends in kEndOfFile. The ++rank == 0 test stops a
// count that would wrap.
Status EngineFile::PhysicalRank(std::uint32_t address, std::uint32_t& rank)
{
    rank = 0;
    std::uint32_t at = 1 << 12;
    for (;;) {
        std::uint32_t found = 0;
        if (const Status s = StepFrom(at, true, true, found); s != kOk)
            return s;
        if (found == address)
            return kOk;
        if (++rank == 0)
            return kDamagedFile;
        at = found + 1;
        // An index past the page's slots moves to slot 0 of the next page.
        if ((at & 0xFFF) >= SlotsPerPage())
            at = ((at >> 12) + 1) << 12;
    }
}

// Walks occupied slots in file order until the rank-th, counting from 0. A rank past the last
// record returns kEndOfFile.
Status EngineFile::PhysicalAt(std::uint32_t rank, std::uint32_t& address)
{
    std::uint32_t at = 1 << 12;
    for (std::uint32_t i = 0;; ++i) {
        if (const Status s = StepFrom(at, true, true, address); s != kOk)
            return s;
        if (i == rank)
            return kOk;
        at = address + 1;
        if ((at & 0xFFF) >= SlotsPerPage())
            at = ((at >> 12) + 1) << 12;
    }
}

} // namespace btrv
