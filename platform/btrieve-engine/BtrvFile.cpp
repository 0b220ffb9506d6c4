/*
 * Turns the Stat layout into a FileSpec and back, and creates or opens an engine file whose page 0
 * holds the header, all through the pager. Create stamps the header inside one pager operation.
 * Open rebuilds a Stat buffer from the header and runs it through ParseFileSpec, so a stored
 * descriptor must pass the same checks a new one does. An owner name is kept only as a random
 * 16-byte salt and the SHA-256 of salt plus name. Header counters and the free-page list are
 * updated through HeaderRead, HeaderWrite and page-0 writes.
 */
#include "BtrvFile.h"

#include "BtrvCrc.h"
#include "BtrvFormat.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cstring>

namespace btrv {

using namespace format;

namespace {

// Hashes the salt bytes followed by the owner name's bytes, so the same name gives different
// hashes in files with different salts.
std::array<std::uint8_t, 32> OwnerHash(const std::array<std::uint8_t, 16>& salt, const std::string& owner)
{
    std::string input(reinterpret_cast<const char*>(salt.data()), salt.size());
    input += owner;
    std::array<std::uint8_t, 32> hash{};
    SHA256(reinterpret_cast<const unsigned char*>(input.data()), input.size(), hash.data());
    return hash;
}

KeySegment SegmentFromStat(const std::uint8_t* e)
{
    KeySegment s;
    // The Stat layout counts offsets from 1, so a stored 1 becomes offset 0; a stored 0 would wrap
    // to 0xFFFF, and ParseFileSpec rejects it by checking the raw field.
    s.offset = std::uint16_t(Load16(e) - 1);
    s.length = Load16(e + 2);
    s.flags = Load16(e + 4);
    s.type = e[10];
    s.nullValue = e[11];
    return s;
}

void SegmentToStat(const KeySegment& s, int key, std::uint8_t* e)
{
    std::memset(e, 0, kStatKeySpec);
    Store16(e, std::uint16_t(s.offset + 1));
    Store16(e + 2, s.length);
    Store16(e + 4, s.flags);
    e[10] = s.type;
    e[11] = s.nullValue;
    // Byte 14 carries the key number, so the segments of one key can be told apart in the flat
    // segment list.
    e[14] = std::uint8_t(key);
}

} // namespace

Status ParseFileSpec(const std::uint8_t* data, std::size_t length, FileSpec& spec)
{
    if (length < kStatFileSpec)
        return kInvalidDescriptor;
    spec = FileSpec{};
    spec.recordLength = Load16(data);
    // Only the variable-length-records bit of the file flags is kept; every other bit is dropped.
    spec.flags = Load16(data + 10) & kVarRecs;
    const std::size_t keyCount = data[4];
    if (spec.recordLength == 0 || spec.recordLength > kMaxRecordLength)
        return kInvalidDescriptor;
    std::size_t at = kStatFileSpec, segments = 0;
    // Segments follow one another without per-key counts: a key takes segments until one lacks
    // kSegmented. The segments counter is shared by all keys, so kMaxSegments (119) caps the whole
    // file, not each key.
    while (spec.keys.size() < keyCount) {
        KeyDef key;
        for (;;) {
            if (at + kStatKeySpec > length || ++segments > kMaxSegments)
                return kInvalidDescriptor;
            KeySegment s = SegmentFromStat(data + at);
            at += kStatKeySpec;
            // The raw offset is checked before conversion, because offset 0 in this layout is
            // invalid and would otherwise pass as 0xFFFF.
            if (Load16(data + at - kStatKeySpec) == 0 || !ValidSegment(s) ||
                std::size_t(s.offset) + s.length > spec.recordLength)
                return kInvalidDescriptor;
            key.segments.push_back(s);
            if (!(s.flags & kSegmented))
                break;
        }
        if (key.RawLength() > 255)
            return kInvalidDescriptor;
        // key-wide flags hold for every segment
        const std::uint16_t wide = kDuplicates | kModifiable | kNullKey | kRepeatDuplicates | kNullAnySegment;
        for (KeySegment& s : key.segments)
            s.flags = std::uint16_t((s.flags & ~wide) | (key.segments.front().flags & wide));
        spec.keys.push_back(std::move(key));
    }
    // An optional 256-byte fold table may follow the key specs, then an optional zero-terminated
    // owner name of at most 8 bytes. A name with no terminator before the end of the buffer is
    // rejected; with fewer than 256 bytes left, the trailing bytes are ignored.
    if (length >= at + 256) {
        std::memcpy(spec.fold.data(), data + at, 256);
        at += 256;
        if (length > at) {
            std::size_t n = 0;
            while (at + n < length && data[at + n] != 0)
                ++n;
            if (n > 8 || at + n == length)
                return kInvalidDescriptor;
            spec.owner.assign(reinterpret_cast<const char*>(data + at), n);
        }
    }
    return kOk;
}

EngineFile::EngineFile(IoLayer& io, PagerOptions options) : pager_(io, options) {}

Status EngineFile::Create(const std::string& path, const FileSpec& spec)
{
    spec_ = spec;
    // Slots are 17 header bytes plus the record length, so a record length of 100 gives (kPageBody
    // - 16) / 117 slots per page.
    slotsPerPage_ = (kPageBody - format::kSlotsAt) / SlotSize();
    pageNumbers_ = true;
    if (const Status s = pager_.Open(path, true); s != kOk)
        return s;
    // Every header write below lies inside one pager operation; a failed Append rolls it back so
    // no part of the header remains.
    pager_.BeginOperation();
    std::uint32_t page = 0;
    std::uint8_t* h = nullptr;
    if (const Status s = pager_.Append(page, h); s != kOk) {
        pager_.RollbackOperation();
        return s;
    }
    std::memcpy(h, kMagic, 8);
    Store16(h + kVersionAt, kVersion);
    Store16(h + kPageSizeAt, std::uint16_t(kPageSize));
    Store16(h + kRecordLengthAt, spec.recordLength);
    Store16(h + kFlagsAt, spec.flags);
    h[kKeyCountAt] = std::uint8_t(spec.keys.size());
    std::size_t segment = 0;
    for (std::size_t k = 0; k < spec.keys.size(); ++k)
        for (const KeySegment& s : spec.keys[k].segments)
            SegmentToStat(s, int(k), h + kSegmentsAt + kStatKeySpec * segment++);
    h[kSegmentCountAt] = std::uint8_t(segment);
    Store32(h + kPageCountAt, 1);
    Store64(h + kNextSeqAt, 1);
    std::memcpy(h + kFoldAt, spec.fold.data(), 256);
    if (!spec.owner.empty()) {
        hasOwner_ = true;
        RAND_bytes(ownerSalt_.data(), int(ownerSalt_.size()));
        ownerHash_ = OwnerHash(ownerSalt_, spec.owner);
        h[kHasOwnerAt] = 1;
        std::memcpy(h + kOwnerSaltAt, ownerSalt_.data(), 16);
        std::memcpy(h + kOwnerHashAt, ownerHash_.data(), 32);
    }
    // The plain owner name is not kept in spec_ once the salt and hash are stored.
    spec_.owner.clear();
    return pager_.EndOperation(false);
}

Status EngineFile::Open(const std::string& path)
{
    if (const Status s = pager_.Open(path, false); s != kOk)
        return s;
    if (pager_.PageCount() == 0)
        return kNotAnEngineFile;
    std::vector<std::uint8_t> raw(kPageSize);
    // The page is read raw first, so a file without the magic bytes is reported as
    // kNotAnEngineFile before the checked Read's status is considered.
    if (!pager_.ReadUnchecked(0, raw.data()) || std::memcmp(raw.data(), kMagic, 8) != 0)
        return kNotAnEngineFile;
    const std::uint8_t* h = nullptr;
    if (const Status s = pager_.Read(0, h); s != kOk)
        return s;
    const std::uint16_t version = Load16(h + kVersionAt);
    // Only versions 1 and 2 open, the page size must match, and the header's page count must equal
    // the pager's real count.
    if ((version != kVersion && version != kVersionWithoutPageNumbers) || Load16(h + kPageSizeAt) != kPageSize ||
        Load32(h + kPageCountAt) != pager_.PageCount())
        return kDamagedFile;
    // the header's own descriptor goes through the same checks as Create's
    std::vector<std::uint8_t> stat(kStatFileSpec + kStatKeySpec * kMaxSegments, 0);
    Store16(stat.data(), Load16(h + kRecordLengthAt));
    Store16(stat.data() + 10, Load16(h + kFlagsAt));
    stat[4] = h[kKeyCountAt];
    const std::size_t segments = h[kSegmentCountAt];
    if (segments > kMaxSegments)
        return kDamagedFile;
    std::memcpy(stat.data() + kStatFileSpec, h + kSegmentsAt, kStatKeySpec * segments);
    // The buffer passed stops after the segments, so ParseFileSpec sets no fold table or owner;
    // the fold table is copied from the header just after.
    if (ParseFileSpec(stat.data(), kStatFileSpec + kStatKeySpec * segments, spec_) != kOk)
        return kDamagedFile;
    std::size_t counted = 0;
    for (const KeyDef& k : spec_.keys)
        counted += k.segments.size();
    // ParseFileSpec can stop before the stored segments run out (for example when the key count is
    // too small), so the consumed count must equal the stored segment count.
    if (counted != segments)
        return kDamagedFile;
    std::memcpy(spec_.fold.data(), h + kFoldAt, 256);
    slotsPerPage_ = (kPageBody - kSlotsAt) / SlotSize();
    hasOwner_ = h[kHasOwnerAt] != 0;
    pageNumbers_ = version != kVersionWithoutPageNumbers;
    // Version 1 files keep -0.0 and +0.0 apart in float keys, so every segment is flagged
    // signedZero for them.
    if (!pageNumbers_)
        for (KeyDef& k : spec_.keys)
            for (KeySegment& segment : k.segments)
                segment.signedZero = true;
    std::memcpy(ownerSalt_.data(), h + kOwnerSaltAt, 16);
    std::memcpy(ownerHash_.data(), h + kOwnerHashAt, 32);
    return kOk;
}

bool EngineFile::OwnerMatches(const std::string& owner) const
{
    // A file without an owner accepts any name, including an empty one.
    return !hasOwner_ || OwnerHash(ownerSalt_, owner) == ownerHash_;
}

Status EngineFile::HeaderRead(std::size_t offset, std::uint32_t& value)
{
    const std::uint8_t* h = nullptr;
    if (const Status s = pager_.Read(0, h); s != kOk)
        return s;
    value = Load32(h + offset);
    return kOk;
}

Status EngineFile::HeaderWrite(std::size_t offset, std::uint32_t value)
{
    std::uint8_t* h = nullptr;
    if (const Status s = pager_.Write(0, h); s != kOk)
        return s;
    Store32(h + offset, value);
    return kOk;
}

Status EngineFile::RecordCount(std::uint32_t& count)
{
    return HeaderRead(kRecordCountAt, count);
}

Status EngineFile::Stat(std::string& out)
{
    std::uint32_t records = 0;
    if (const Status s = RecordCount(records); s != kOk)
        return s;
    std::size_t segments = 0;
    for (const KeyDef& k : spec_.keys)
        segments += k.segments.size();
    out.assign(kStatFileSpec + kStatKeySpec * segments, '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(out.data());
    Store16(p, spec_.recordLength);
    Store16(p + 2, std::uint16_t(kPageSize));
    p[4] = std::uint8_t(spec_.keys.size());
    Store32(p + 6, records);
    Store16(p + 10, spec_.flags);
    std::size_t at = kStatFileSpec;
    for (std::size_t k = 0; k < spec_.keys.size(); ++k)
        for (const KeySegment& s : spec_.keys[k].segments) {
            SegmentToStat(s, int(k), p + at);
            at += kStatKeySpec;
        }
    return kOk;
}

Status EngineFile::AllocatePage(std::uint8_t type, std::uint32_t& page, std::uint8_t*& data)
{
    std::uint32_t free = 0;
    // The free-page list is a singly linked list whose head is in the header. Reuse pops the head:
    // the page must be marked free and must not name itself as next, which would turn the list
    // into a loop.
    if (const Status s = HeaderRead(kFreePagesAt, free); s != kOk)
        return s;
    if (free != 0) {
        if (const Status s = pager_.Write(free, data); s != kOk)
            return s;
        if (data[0] != kFreePage || Load32(data + kFreeNextAt) == free)
            return kDamagedFile;
        if (const Status s = HeaderWrite(kFreePagesAt, Load32(data + kFreeNextAt)); s != kOk)
            return s;
        page = free;
        // A reused page is zeroed, so nothing from its free-list role or earlier use remains;
        // appended pages skip this step.
        std::memset(data, 0, kPageSize);
    } else {
        if (const Status s = pager_.Append(page, data); s != kOk)
            return s;
        // The header's page count follows every append, so Open's page count check holds after
        // growth.
        if (const Status s = HeaderWrite(kPageCountAt, pager_.PageCount()); s != kOk)
            return s;
    }
    data[0] = type;
    if (type == kLeafPage || type == kInnerPage)
        Store32(data + kTreePageAt, page);
    return kOk;
}

Status EngineFile::FreePage(std::uint32_t page)
{
    std::uint32_t free = 0;
    if (const Status s = HeaderRead(kFreePagesAt, free); s != kOk)
        return s;
    std::uint8_t* data = nullptr;
    if (const Status s = pager_.Write(page, data); s != kOk)
        return s;
    // The freed page is zeroed, then pushed onto the head of the free list; the header write comes
    // last, after the page already points to the old head.
    std::memset(data, 0, kPageSize);
    data[0] = kFreePage;
    Store32(data + kFreeNextAt, free);
    return HeaderWrite(kFreePagesAt, page);
}

} // namespace btrv
