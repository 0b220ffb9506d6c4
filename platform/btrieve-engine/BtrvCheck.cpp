// The file walk of `check`: every page by type, every record and tail, every
// tree entry against its record, the leaves' links both ways, and the
// header's counts.
#include "BtrvFile.h"

#include "BtrvCrc.h"
#include "BtrvFormat.h"

#include <string>

namespace btrv {

using namespace format;

namespace {

// Prefix naming the page a problem was found on, as "page 12: ".
std::string Where(std::uint32_t page)
{
    return "page " + std::to_string(page) + ": ";
}

} // namespace

// Walks the key's entries from the first through repeated kGreater finds. For each entry it checks
// that the entries rise, that the record and its sequence can be read, and that the entry rebuilt
// from the record matches, counting entries as it goes. It answers kOk when the walk reaches
// kEndOfFile, kDamagedFile on an order, missing-record or loop problem, and otherwise the failing
// status.
Status EngineFile::CheckTree(int key, std::vector<std::string>& problems, std::uint64_t& entries)
{
    entries = 0;
    TreeHit hit, previous;
    Status s = Find(key, Seek::kFirst, {}, hit);
    // No walk can yield more entries than the file has bytes, so a count past this limit means the
    // chain loops; with 10 pages the limit is ten times kPageSize.
    const std::uint64_t limit = std::uint64_t(pager_.PageCount()) * kPageSize;
    while (s == kOk) {
        // Entries must rise strictly, so one equal to or below the one before it is reported.
        if (entries > 0 && previous.entry >= hit.entry) {
            problems.push_back("key " + std::to_string(key) + ": entries out of order");
            return kDamagedFile;
        }
        std::string record;
        std::uint64_t seq = 0;
        if (ReadFixed(hit.address, record) != kOk || SeqOf(hit.address, seq) != kOk) {
            problems.push_back("key " + std::to_string(key) + ": entry for a missing record " +
                               std::to_string(hit.address));
            return kDamagedFile;
        }
        std::string expected;
        // A mismatch is reported but the walk goes on, since the next entry can still be found
        // after this one.
        if (!EntryOf(key, record, seq, expected) || expected != hit.entry)
            problems.push_back("key " + std::to_string(key) + ": entry does not match record " +
                               std::to_string(hit.address));
        if (++entries > limit) {
            problems.push_back("key " + std::to_string(key) + ": leaf chain loops");
            return kDamagedFile;
        }
        previous = hit;
        s = Find(key, Seek::kGreater, hit.entry, hit);
    }
    // kEndOfFile is the normal end of the walk; any other status is reported and handed back.
    if (s != kEndOfFile)
        problems.push_back("key " + std::to_string(key) + ": " + StatusMessage(s));
    return s == kEndOfFile ? kOk : s;
}

// Follows next links from the leaf LeafFor gives until a zero link, checking that each leaf's
// previous link names the page it was reached from.
void EngineFile::CheckLeafLinks(int key, std::vector<std::string>& problems)
{
    std::uint32_t page = 0;
    if (LeafFor(key, std::string(EntrySize(key), '\0'), false, page) != kOk)
        return; // the walk of the entries reports it
    // Each leaf's previous link names the leaf whose next link led to it.
    std::uint32_t previous = 0;
    for (std::uint32_t steps = 0; page != 0; ++steps) {
        const std::uint8_t* data = nullptr;
        // More steps than the file has pages means a loop; a page that does not read as a tree
        // page of the key breaks the chain. Either case ends the walk.
        if (steps >= pager_.PageCount() || ReadTreePage(key, page, true, data) != kOk) {
            problems.push_back("key " + std::to_string(key) + ": leaf chain broken at page " + std::to_string(page));
            return;
        }
        // For the first leaf previous is 0, so its back link must be 0.
        if (const std::uint32_t back = Load32(data + kTreePrevAt); back != previous)
            problems.push_back(Where(page) + "previous leaf " + std::to_string(back) + ", reached from " +
                               std::to_string(previous));
        previous = page;
        page = Load32(data + kTreeNextAt);
    }
}

// Appends one message per problem found. It answers the header's read status when that read fails,
// kDamagedFile when this call added any problem, and kOk otherwise; problems already in the list
// do not count.
Status EngineFile::Check(std::vector<std::string>& problems)
{
    const std::size_t before = problems.size();
    std::uint32_t headerPages = 0, records = 0;
    if (const Status s = HeaderRead(kPageCountAt, headerPages); s != kOk) {
        problems.push_back("header: " + std::string(StatusMessage(s)));
        return s;
    }
    RecordCount(records);
    if (headerPages != pager_.PageCount())
        problems.push_back("header: page count " + std::to_string(headerPages) + ", file has " +
                           std::to_string(pager_.PageCount()));
    std::uint64_t used = 0;
    std::vector<std::uint64_t> inKey(spec_.keys.size());
    // Page 0 is left out of the typed walk; the header's fields are read through HeaderRead.
    for (std::uint32_t page = 1; page < pager_.PageCount(); ++page) {
        const std::uint8_t* data = nullptr;
        if (const Status s = pager_.Read(page, data); s != kOk) {
            problems.push_back(Where(page) + StatusMessage(s));
            continue;
        }
        // The first byte of each page gives its type.
        switch (data[0]) {
        case kDataPage: {
            // A data page whose capacity differs from SlotsPerPage is reported and its slots are
            // left unread.
            if (Load16(data + kDataCapacityAt) != SlotsPerPage()) {
                problems.push_back(Where(page) + "wrong slot count");
                continue;
            }
            std::size_t inPage = 0;
            for (std::size_t i = 0; i < SlotsPerPage(); ++i) {
                // A zero first byte marks an empty slot.
                if (data[kSlotsAt + i * SlotSize()] == 0)
                    continue;
                ++inPage;
                // A record's address holds the page shifted left 12 bits with the slot index below
                // it: slot 3 of page 5 is (5 << 12) | 3 = 20483.
                const std::uint32_t address = (page << 12) | std::uint32_t(i);
                std::string record;
                if (const Status s = ReadRecord(address, record); s != kOk) {
                    problems.push_back(Where(page) + "record " + std::to_string(address) + ": " + StatusMessage(s));
                    continue;
                }
                std::uint64_t seq = 0;
                SeqOf(address, seq);
                for (std::size_t k = 0; k < spec_.keys.size(); ++k) {
                    std::string entry;
                    // A record that EntryOf gives no entry for in key k is neither counted for the
                    // key nor looked up in it.
                    if (!EntryOf(int(k), record, seq, entry))
                        continue;
                    ++inKey[k];
                    TreeHit hit;
                    // The record must be found under its own entry and address; a kGreaterOrEqual
                    // find that lands on another entry or address means the tree lacks it.
                    if (Find(int(k), Seek::kGreaterOrEqual, entry, hit) != kOk || hit.entry != entry ||
                        hit.address != address)
                        problems.push_back(Where(page) + "record " + std::to_string(address) + " missing from key " +
                                           std::to_string(k));
                }
            }
            // The page's used count must equal the occupied slots found; the counted number is
            // what adds to the file's total either way.
            if (inPage != Load16(data + kDataUsedAt))
                problems.push_back(Where(page) + "used slot count wrong");
            used += inPage;
            break;
        }
        case kLeafPage:
        case kInnerPage:
            // A tree page failing TreePageInPlace is reported with the tree page number stored in
            // it.
            if (!TreePageInPlace(page, data))
                problems.push_back(Where(page) + "holds tree page " + std::to_string(Load32(data + kTreePageAt)));
            break;
        case kTailPage:
        case kFreePage:
            break;
        default:
            problems.push_back(Where(page) + "unknown page type");
        }
    }
    // The header's record count must equal the occupied slots over all data pages read.
    if (used != records)
        problems.push_back("header: record count " + std::to_string(records) + ", file holds " + std::to_string(used));
    for (std::size_t k = 0; k < spec_.keys.size(); ++k) {
        std::uint64_t entries = 0;
        // Entry totals are compared only after a clean tree walk, since a failed walk's count is
        // partial and its problem is already listed; the leaf links are checked either way.
        if (CheckTree(int(k), problems, entries) == kOk && entries != inKey[k])
            problems.push_back("key " + std::to_string(k) + ": " + std::to_string(entries) + " entries for " +
                               std::to_string(inKey[k]) + " records");
        CheckLeafLinks(int(k), problems);
    }
    // the free page chain ends
    std::uint32_t free = 0;
    HeaderRead(kFreePagesAt, free);
    for (std::uint32_t steps = 0; free != 0; ++steps) {
        const std::uint8_t* data = nullptr;
        // More steps than pages means a loop; a link outside the file, an unreadable page or a
        // page not typed free breaks the chain.
        if (steps > pager_.PageCount() || free >= pager_.PageCount() || pager_.Read(free, data) != kOk ||
            data[0] != kFreePage) {
            problems.push_back("free page chain broken");
            break;
        }
        free = Load32(data + kFreeNextAt);
    }
    // Only problems added by this call decide the answer.
    return problems.size() == before ? kOk : kDamagedFile;
}

} // namespace btrv
