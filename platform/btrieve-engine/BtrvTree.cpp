// One B+tree per key over fixed-size entries. Deleting leaves pages as they
// are (an emptied leaf stays in the chain), which keeps every search correct.
#include "BtrvFile.h"

#include "BtrvCrc.h"
#include "BtrvFormat.h"

#include <algorithm>
#include <cstring>

namespace btrv {

using namespace format;

namespace {

// This bounds every descent from a root, so a cycle of inner pages ends with kDamagedFile rather
// than looping.
constexpr int kMaxDepth = 32;

// Node is a read-only view of a tree page. A leaf holds an array of entries, each followed by a
// 4-byte record address. An inner page holds a leading child link at kTreeEntriesAt, then
// separator and child pairs from kInnerEntriesAt.
struct Node {
    const std::uint8_t* data;
    std::size_t entry; // entry size without the 4-byte link
    std::size_t Count() const { return Load16(data + kTreeCountAt); }
    const std::uint8_t* LeafEntry(std::size_t i) const { return data + kTreeEntriesAt + i * (entry + 4); }
    std::uint32_t LeafAddress(std::size_t i) const { return Load32(LeafEntry(i) + entry); }
    const std::uint8_t* Separator(std::size_t i) const { return data + kInnerEntriesAt + i * (entry + 4); }
    std::uint32_t Child(std::size_t i) const
    {
        // Child i is the link after separator i-1. With two separators, Child(0) is the leading
        // link, Child(1) follows separator 0, and Child(2) follows separator 1.
        return i == 0 ? Load32(data + kTreeEntriesAt) : Load32(Separator(i - 1) + entry);
    }
};

// This is a raw byte comparison of the first n bytes, so the probe must hold at least n bytes.
// Find and the insert path pass entries already sized to EntrySize.
int CompareEntry(const std::uint8_t* a, const std::string& probe, std::size_t n)
{
    return std::memcmp(a, probe.data(), n);
}

// number of separators <= probe (or < probe when strict)
std::size_t ChildIndex(const Node& node, const std::string& probe, bool strictLess)
{
    // This is a binary search over the sorted separators. With separators 10, 20 and 30 and probe
    // 20, it returns 2 when strictLess is false, which means the child after 20. With strictLess
    // it returns 1, the child between 10 and 20.
    std::size_t lo = 0, hi = node.Count();
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        const int c = CompareEntry(node.Separator(mid), probe, node.entry);
        if (c < 0 || (c == 0 && !strictLess))
            lo = mid + 1;
        else
            hi = mid;
    }
    // The result lies in 0..Count(), so it is always a valid index for Child.
    return lo;
}

// first leaf entry >= probe (> probe when `greater`)
std::size_t LeafBound(const Node& node, const std::string& probe, bool greater)
{
    // With entries 5, 7, 7 and 9 and probe 7, this returns 1 when greater is false and 3 when
    // greater is true. With no larger entry it returns Count().
    std::size_t lo = 0, hi = node.Count();
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        const int c = CompareEntry(node.LeafEntry(mid), probe, node.entry);
        if (c < 0 || (c == 0 && greater))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

std::size_t LeafCapacity(std::size_t entry)
{
    // Each slot is an entry plus its 4-byte link. The division rounds down, so bytes left over at
    // the end of the body stay unused.
    return (kPageBody - kTreeEntriesAt) / (entry + 4);
}

std::size_t InnerCapacity(std::size_t entry)
{
    return (kPageBody - kInnerEntriesAt) / (entry + 4);
}

// Puts `item` at index `at` of the page's array when it has room; otherwise
// gives every item, the new one in its place, in `all` for a split.
bool InsertOrGather(std::uint8_t* data, std::size_t arrayAt, std::size_t capacity, std::size_t at,
                    const std::string& item, std::string& all)
{
    // The stride is the item's own size, so callers pass an item already padded to entry plus 4
    // bytes. The value of at must not exceed count, because the move length is count - at.
    const std::size_t stride = item.size(), count = Load16(data + kTreeCountAt);
    std::uint8_t* p = data + arrayAt + at * stride;
    if (count < capacity) {
        std::memmove(p + stride, p, (count - at) * stride);
        std::memcpy(p, item.data(), stride);
        Store16(data + kTreeCountAt, std::uint16_t(count + 1));
        return true;
    }
    // When the page is full, the page is left untouched and all receives count+1 items in order.
    // The caller then splits them between two pages.
    all.assign(reinterpret_cast<const char*>(data + arrayAt), count * stride);
    all.insert(at * stride, item);
    return false;
}

} // namespace

std::size_t EngineFile::EntrySize(int key) const
{
    const KeyDef& k = spec_.keys[std::size_t(key)];
    // Keys that allow duplicates carry an 8-byte sequence after the key form, so no two entries of
    // one tree compare equal.
    return k.FormLength() + (k.AllowsDuplicates() ? 8 : 0);
}

bool EngineFile::EntryOf(int key, const std::string& record, std::uint64_t seq, std::string& entry) const
{
    const KeyDef& k = spec_.keys[std::size_t(key)];
    // A record that RecordKeyForm rejects yields false, and no sequence is appended.
    if (!RecordKeyForm(k, reinterpret_cast<const std::uint8_t*>(record.data()), spec_.fold, entry))
        return false;
    // The sequence is appended most significant byte first, so byte order sorts duplicates by
    // sequence. For example, seq 258 appends 00 00 00 00 00 00 01 02.
    if (k.AllowsDuplicates())
        for (int i = 7; i >= 0; --i)
            entry.push_back(char((seq >> (8 * i)) & 0xFF));
    return true;
}

Status EngineFile::Root(int key, std::uint32_t& root)
{
    // Each key's root is a 4-byte slot at kRootsAt + 4*key in the header; 0 there means the tree
    // is empty.
    return HeaderRead(kRootsAt + 4 * std::size_t(key), root);
}

Status EngineFile::ReadTreePage(int key, std::uint32_t page, bool leaf, const std::uint8_t*& data)
{
    // Page 0 is the header and never a tree page. The bounds are checked before the pager is asked
    // for the page.
    if (page == 0 || page >= pager_.PageCount())
        return kDamagedFile;
    if (const Status s = pager_.Read(page, data); s != kOk)
        return s;
    const std::size_t entry = EntrySize(key);
    const std::size_t count = Load16(data + kTreeCountAt);
    // This checks the type byte, the owning key and the count against capacity, so that later
    // index arithmetic stays inside the page body.
    if (data[0] != (leaf ? kLeafPage : kInnerPage) || data[kTreeKeyAt] != key ||
        count > (leaf ? LeafCapacity(entry) : InnerCapacity(entry)))
        return kDamagedFile;
    // The number stored in the page must also match where the page sits, so a sealed page moved to
    // another position is rejected.
    return TreePageInPlace(page, data) ? kOk : kDamagedFile;
}

bool EngineFile::TreePageInPlace(std::uint32_t page, const std::uint8_t* data) const
{
    const std::uint32_t own = Load32(data + kTreePageAt);
    // A stored number of 0 passes only when pageNumbers_ is false; the tests use this for files of
    // version one, which keep no page numbers.
    return own == page || (!pageNumbers_ && own == 0);
}

// Descends to the leaf for `probe`: the child after the separators <= probe
// (< probe when strictLess).
Status EngineFile::LeafFor(int key, const std::string& probe, bool strictLess, std::uint32_t& leaf)
{
    std::uint32_t page = 0;
    if (const Status s = Root(key, page); s != kOk)
        return s;
    // An empty tree is not an error: the result is leaf 0 with kOk, and Find turns that into
    // kEndOfFile.
    if (page == 0) {
        leaf = 0;
        return kOk;
    }
    const std::size_t entry = EntrySize(key);
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        const std::uint8_t* data = nullptr;
        if (page == 0 || page >= pager_.PageCount())
            return kDamagedFile;
        // The raw page is read first only to learn its type; ReadTreePage then validates it as a
        // leaf or as an inner page.
        if (const Status s = pager_.Read(page, data); s != kOk)
            return s;
        if (data[0] == kLeafPage) {
            const std::uint8_t* checked = nullptr;
            if (const Status s = ReadTreePage(key, page, true, checked); s != kOk)
                return s;
            // The leaf is validated through checked, but only its page number is returned; callers
            // read the page again themselves.
            leaf = page;
            return kOk;
        }
        if (const Status s = ReadTreePage(key, page, false, data); s != kOk)
            return s;
        const Node node{data, entry};
        const std::uint32_t child = node.Child(ChildIndex(node, probe, strictLess));
        // This rejects a direct self-link. Longer cycles are stopped by kMaxDepth.
        if (child == page)
            return kDamagedFile;
        page = child;
    }
    return kDamagedFile;
}

Status EngineFile::Find(int key, Seek mode, const std::string& given, TreeHit& hit)
{
    const std::size_t entry = EntrySize(key);
    std::string probe = given;
    // kFirst, kGreaterOrEqual and kLess pad the probe with 0x00, the other modes with 0xFF. With
    // 4-byte entries and a given key of "AB", kGreaterOrEqual probes "AB\0\0", the first entry
    // starting with AB. kGreater probes "AB\xFF\xFF", which lies past every AB entry.
    const bool low = mode == Seek::kGreaterOrEqual || mode == Seek::kLess || mode == Seek::kFirst;
    if (mode == Seek::kFirst)
        probe.clear();
    if (mode == Seek::kLast)
        probe.clear();
    // A given key longer than an entry is cut to entry size before padding.
    if (probe.size() > entry)
        probe.resize(entry);
    probe.resize(entry, low ? '\0' : '\xFF');
    const bool backward = mode == Seek::kLess || mode == Seek::kLessOrEqual || mode == Seek::kLast;
    std::uint32_t page = 0;
    // Only kLess descends strictly, so a separator equal to the probe sends it to the left child,
    // where the entries below the probe lie.
    if (const Status s = LeafFor(key, probe, mode == Seek::kLess, page); s != kOk)
        return s;
    if (page == 0)
        return kEndOfFile;
    const std::uint8_t* data = nullptr;
    if (const Status s = ReadTreePage(key, page, true, data); s != kOk)
        return s;
    Node node{data, entry};
    std::int64_t index;
    if (backward)
        index = std::int64_t(LeafBound(node, probe, mode != Seek::kLess)) - 1;
    else
        index = std::int64_t(LeafBound(node, probe, mode == Seek::kGreater));
    // An index of -1 or Count(), which includes any leaf emptied by TreeErase, falls through to
    // the link walk below.
    for (std::uint32_t steps = 0;; ++steps) {
        if (index >= 0 && index < std::int64_t(node.Count())) {
            const std::uint8_t* found = node.LeafEntry(std::size_t(index));
            // An entry on the wrong side of the probe is a damaged tree: a
            // walk that went on from it would never end.
            const int c = CompareEntry(found, probe, entry);
            const bool beyond = backward ? (mode == Seek::kLess ? c < 0 : c <= 0)
                                         : (mode == Seek::kGreater ? c > 0 : c >= 0);
            if (!beyond)
                return kDamagedFile;
            hit.entry.assign(reinterpret_cast<const char*>(found), entry);
            hit.address = node.LeafAddress(std::size_t(index));
            // A step is mostly followed by more: the next record is fetched
            // into the CPU cache while the caller works on this one, and the
            // page entry of the one after it.
            if (mode == Seek::kGreater || mode == Seek::kLess) {
                const std::int64_t step = backward ? -1 : 1, count = std::int64_t(node.Count());
                if (index + step >= 0 && index + step < count)
                    PrefetchSlot(node.LeafAddress(std::size_t(index + step)));
                if (index + 2 * step >= 0 && index + 2 * step < count)
                    PrefetchPageEntry(node.LeafAddress(std::size_t(index + 2 * step)));
            }
            return kOk;
        }
        // The link is read from the current leaf's page, so each step moves exactly one leaf along
        // the chain.
        const std::uint32_t next = Load32(data + (backward ? kTreePrevAt : kTreeNextAt));
        if (next == 0)
            return kEndOfFile;
        // A chain can hold no more leaves than the file has pages. More steps than that therefore
        // means a cycle, while a self-link is caught at once.
        if (next == page || steps > pager_.PageCount())
            return kDamagedFile;
        page = next;
        if (const Status s = ReadTreePage(key, page, true, data); s != kOk)
            return s;
        node = Node{data, entry};
        // A new leaf starts at its last entry when going backward and at its first entry
        // otherwise. If that leaf is empty, the index is out of range and the loop moves on again.
        index = backward ? std::int64_t(node.Count()) - 1 : 0;
    }
}

Status EngineFile::TreeContainsForm(int key, const std::string& form, bool& found)
{
    TreeHit hit;
    // The first entry at or above the form is the only candidate. It matches when it begins with
    // the form, which also covers duplicate keys whose entries carry a trailing sequence.
    const Status s = Find(key, Seek::kGreaterOrEqual, form, hit);
    // An empty tree, or a form above every entry, is reported as not found with kOk.
    if (s == kEndOfFile) {
        found = false;
        return kOk;
    }
    if (s != kOk)
        return s;
    found = hit.entry.compare(0, form.size(), form) == 0;
    return kOk;
}

Status EngineFile::TreeInsert(int key, const std::string& entry, std::uint32_t address)
{
    const std::size_t size = EntrySize(key);
    const std::size_t stride = size + 4;
    std::uint32_t root = 0;
    if (const Status s = Root(key, root); s != kOk)
        return s;
    // The first insert into an empty tree makes a leaf the root and records it in the header slot.
    if (root == 0) {
        std::uint8_t* data = nullptr;
        if (const Status s = AllocatePage(kLeafPage, root, data); s != kOk)
            return s;
        data[kTreeKeyAt] = std::uint8_t(key);
        if (const Status s = HeaderWrite(kRootsAt + 4 * std::size_t(key), root); s != kOk)
            return s;
    }
    // the path from the root to the leaf
    std::vector<std::pair<std::uint32_t, std::size_t>> path;
    // Each step of the descent records the inner page and the child index taken, so a split can be
    // carried back up the same route.
    std::uint32_t page = root;
    for (;;) {
        const std::uint8_t* data = nullptr;
        // The path length is bounded as well as the page number, so a cycle of inner pages ends
        // with kDamagedFile.
        if (path.size() > std::size_t(kMaxDepth) || page == 0 || page >= pager_.PageCount())
            return kDamagedFile;
        if (const Status s = pager_.Read(page, data); s != kOk)
            return s;
        if (data[0] == kLeafPage)
            break;
        if (const Status s = ReadTreePage(key, page, false, data); s != kOk)
            return s;
        const Node node{data, size};
        // The search is non-strict, so an entry equal to a separator goes right. This matches
        // splits, where a separator is the first entry of the right page.
        const std::size_t i = ChildIndex(node, entry, false);
        path.emplace_back(page, i);
        const std::uint32_t child = node.Child(i);
        if (child == page)
            return kDamagedFile;
        page = child;
    }
    std::uint8_t* data = nullptr;
    {
        const std::uint8_t* checked = nullptr;
        // The leaf is validated through the read path before the pager is asked for a writable
        // pointer to it.
        if (const Status s = ReadTreePage(key, page, true, checked); s != kOk)
            return s;
    }
    if (const Status s = pager_.Write(page, data); s != kOk)
        return s;
    // The item is the entry followed by its 4-byte record address, which is one stride long.
    std::string item = entry;
    item.resize(stride);
    Store32(reinterpret_cast<std::uint8_t*>(item.data()) + size, address);
    {
        const Node node{data, size};
        const std::size_t count = node.Count();
        const std::size_t at = LeafBound(node, entry, false);
        std::string all;
        if (InsertOrGather(data, kTreeEntriesAt, LeafCapacity(size), at, item, all))
            return kOk;
        // split the leaf
        const std::size_t left = (count + 1) / 2;
        std::uint32_t right = 0;
        std::uint8_t* rdata = nullptr;
        if (const Status s = AllocatePage(kLeafPage, right, rdata); s != kOk)
            return s;
        // The writable pointer to the old leaf is obtained again after the allocation, and it is
        // used for the rest of the split.
        if (const Status s = pager_.Write(page, data); s != kOk)
            return s;
        rdata[kTreeKeyAt] = std::uint8_t(key);
        std::memcpy(rdata + kTreeEntriesAt, all.data() + left * stride, (count + 1 - left) * stride);
        Store16(rdata + kTreeCountAt, std::uint16_t(count + 1 - left));
        std::memcpy(data + kTreeEntriesAt, all.data(), left * stride);
        // The slots the left leaf no longer uses are zeroed. With count 100 and left 50, that is
        // slots 50 to 99.
        std::memset(data + kTreeEntriesAt + left * stride, 0, (count - left) * stride);
        Store16(data + kTreeCountAt, std::uint16_t(left));
        // The new leaf is linked between the old leaf and its former successor, in both
        // directions.
        const std::uint32_t next = Load32(data + kTreeNextAt);
        Store32(rdata + kTreeNextAt, next);
        Store32(rdata + kTreePrevAt, page);
        Store32(data + kTreeNextAt, right);
        if (next != 0) {
            std::uint8_t* ndata = nullptr;
            // The successor is bounds-checked and its type tested before its back link is
            // rewritten.
            if (next >= pager_.PageCount())
                return kDamagedFile;
            if (const Status s = pager_.Write(next, ndata); s != kOk)
                return s;
            if (ndata[0] != kLeafPage)
                return kDamagedFile;
            Store32(ndata + kTreePrevAt, right);
        }
        // The separator passed up is the first entry of the right leaf, without its address.
        std::string up = all.substr(left * stride, size);
        std::uint32_t upPage = right;
        // carry the separator up the path
        while (!path.empty()) {
            // The index i is the number of separators at or below the entry. Inserting the new
            // pair at i therefore places the new page just after the child the descent took.
            const auto [inner, i] = path.back();
            path.pop_back();
            std::uint8_t* idata = nullptr;
            if (const Status s = pager_.Write(inner, idata); s != kOk)
                return s;
            const std::size_t n = Load16(idata + kTreeCountAt);
            std::string pair = up;
            pair.resize(stride);
            Store32(reinterpret_cast<std::uint8_t*>(pair.data()) + size, upPage);
            std::string pairs;
            // When a level has room, the split stops there and the root is unchanged.
            if (InsertOrGather(idata, kInnerEntriesAt, InnerCapacity(size), i, pair, pairs))
                return kOk;
            // The n+1 pairs are split three ways: the left page keeps mid pairs, pair mid moves
            // up, and the sibling takes the rest. With n=100: 50 stay, pair 50 rises, and pairs 51
            // to 100 (50 of them) go to the sibling.
            const std::size_t mid = (n + 1) / 2;
            std::uint32_t sibling = 0;
            std::uint8_t* sdata = nullptr;
            if (const Status s = AllocatePage(kInnerPage, sibling, sdata); s != kOk)
                return s;
            if (const Status s = pager_.Write(inner, idata); s != kOk)
                return s;
            sdata[kTreeKeyAt] = std::uint8_t(key);
            // the middle separator moves up; its child starts the sibling
            std::memcpy(sdata + kTreeEntriesAt, pairs.data() + mid * stride + size, 4);
            std::memcpy(sdata + kInnerEntriesAt, pairs.data() + (mid + 1) * stride, (n - mid) * stride);
            Store16(sdata + kTreeCountAt, std::uint16_t(n - mid));
            std::memcpy(idata + kInnerEntriesAt, pairs.data(), mid * stride);
            Store16(idata + kTreeCountAt, std::uint16_t(mid));
            up = pairs.substr(mid * stride, size);
            upPage = sibling;
        }
        // a new root
        std::uint32_t newRoot = 0;
        std::uint8_t* rootData = nullptr;
        // Reaching here means every page on the path split, including the root. The new root has
        // the old root as its leading child and one separator pointing at the new page.
        if (const Status s = AllocatePage(kInnerPage, newRoot, rootData); s != kOk)
            return s;
        rootData[kTreeKeyAt] = std::uint8_t(key);
        Store32(rootData + kTreeEntriesAt, root);
        std::memcpy(rootData + kInnerEntriesAt, up.data(), size);
        Store32(rootData + kInnerEntriesAt + size, upPage);
        Store16(rootData + kTreeCountAt, 1);
        // The header slot is written last, after the new root is complete.
        return HeaderWrite(kRootsAt + 4 * std::size_t(key), newRoot);
    }
}

Status EngineFile::TreeErase(int key, const std::string& entry)
{
    const std::size_t size = EntrySize(key);
    std::uint32_t page = 0;
    // The exact entry is searched non-strictly, which reaches the leaf that TreeInsert would have
    // chosen for it.
    if (const Status s = LeafFor(key, entry, false, page); s != kOk)
        return s;
    if (page == 0)
        return kDamagedFile;
    std::uint8_t* data = nullptr;
    if (const Status s = pager_.Write(page, data); s != kOk)
        return s;
    const Node node{data, size};
    const std::size_t at = LeafBound(node, entry, false);
    // An entry missing from its leaf, or an empty tree, is reported as kDamagedFile. Separators
    // above are left as they are.
    if (at >= node.Count() || CompareEntry(node.LeafEntry(at), entry, size) != 0)
        return kDamagedFile;
    const std::size_t stride = size + 4, count = node.Count();
    std::uint8_t* p = data + kTreeEntriesAt + at * stride;
    // The later slots shift down by one and the freed last slot is zeroed. A leaf can reach count
    // 0 and stays in the chain.
    std::memmove(p, p + stride, (count - at - 1) * stride);
    std::memset(data + kTreeEntriesAt + (count - 1) * stride, 0, stride);
    Store16(data + kTreeCountAt, std::uint16_t(count - 1));
    return kOk;
}

Status EngineFile::RankOf(int key, const std::string& entry, std::uint32_t& rank)
{
    rank = 0;
    TreeHit hit;
    // The rank is found by a linear walk from the first entry, each step being a fresh Find from
    // the root. An entry not in the tree ends with kEndOfFile.
    Status s = Find(key, Seek::kFirst, {}, hit);
    while (s == kOk) {
        if (hit.entry == entry)
            return kOk;
        ++rank;
        s = Find(key, Seek::kGreater, hit.entry, hit);
    }
    return s;
}

Status EngineFile::AtRank(int key, std::uint32_t rank, TreeHit& hit)
{
    // Rank 0 is the first entry. A rank past the last entry yields kEndOfFile.
    Status s = Find(key, Seek::kFirst, {}, hit);
    for (std::uint32_t i = 0; s == kOk && i < rank; ++i)
        s = Find(key, Seek::kGreater, hit.entry, hit);
    return s;
}

Status EngineFile::FillAutoIncrement(std::string& record)
{
    auto* rec = reinterpret_cast<std::uint8_t*>(record.data());
    for (std::size_t k = 0; k < spec_.keys.size(); ++k) {
        const KeyDef& key = spec_.keys[k];
        for (std::size_t i = 0; i < key.segments.size(); ++i) {
            const KeySegment& seg = key.segments[i];
            // Only auto-increment segments are filled, and only when the record holds 0 there.
            // Once filled, a segment shared with a later key reads as non-zero and is skipped.
            if (seg.OrderType() != kAutoIncrement)
                continue;
            std::uint64_t value = 0;
            for (std::size_t b = 0; b < seg.length; ++b)
                value |= std::uint64_t(rec[seg.offset + b]) << (8 * b);
            if (value != 0)
                continue;
            std::int64_t highest = 0;
            auto consider = [&](const std::string& other) {
                std::uint64_t v = 0;
                for (std::size_t b = 0; b < seg.length; ++b)
                    v |= std::uint64_t(std::uint8_t(other[seg.offset + b])) << (8 * b);
                // The value is sign-extended from seg.length bytes, so stored negatives never win.
                // For 2 bytes the shift is 48, and FF FF reads as -1, below the starting 0.
                const int shift = 64 - 8 * seg.length;
                highest = std::max(highest, std::int64_t(v << shift) >> shift);
            };
            TreeHit hit;
            // For a leading segment, the key's extreme entry (the last entry, or the first when
            // descending) holds the highest value. Any other segment needs a scan of every record
            // of the key.
            if (i == 0) {
                const Status s = Find(int(k), seg.Descending() ? Seek::kFirst : Seek::kLast, {}, hit);
                if (s != kOk && s != kEndOfFile)
                    return s;
                if (s == kOk) {
                    std::string other;
                    if (const Status r = ReadFixed(hit.address, other); r != kOk)
                        return r == kInvalidRecordAddress ? kDamagedFile : r;
                    consider(other);
                }
            } else {
                Status s = Find(int(k), Seek::kFirst, {}, hit);
                while (s == kOk) {
                    std::string other;
                    if (const Status r = ReadFixed(hit.address, other); r != kOk)
                        return r == kInvalidRecordAddress ? kDamagedFile : r;
                    consider(other);
                    s = Find(int(k), Seek::kGreater, hit.entry, hit);
                }
                // A scan ends normally with kEndOfFile; any other status is returned.
                if (s != kEndOfFile)
                    return s;
            }
            // highest starts at 0, so an empty file gives 1. If the highest value is 41, the bytes
            // 2A 00 are written into a 2-byte segment.
            const std::uint64_t next = std::uint64_t(highest + 1);
            for (std::size_t b = 0; b < seg.length; ++b)
                rec[seg.offset + b] = std::uint8_t(next >> (8 * b));
        }
    }
    return kOk;
}

} // namespace btrv
