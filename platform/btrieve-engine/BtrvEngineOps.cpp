// The record operations of the engine on an open file.
#include "BtrvEngineCore.h"

#include "BtrvCrc.h"

#include <algorithm>
#include <cmath>

namespace btrv {

namespace {

// GetNext and GetPrevious seek strictly beyond the handle's current entry. GetEqual seeks
// greater-or-equal, and KeyedGet then checks the prefix.
EngineFile::Seek SeekOf(std::uint16_t op)
{
    switch (op) {
    case kOpGetNext:
    case kOpGetGreater:
        return EngineFile::Seek::kGreater;
    case kOpGetPrevious:
    case kOpGetLess:
        return EngineFile::Seek::kLess;
    case kOpGetLessOrEqual:
        return EngineFile::Seek::kLessOrEqual;
    case kOpGetFirst:
        return EngineFile::Seek::kFirst;
    case kOpGetLast:
        return EngineFile::Seek::kLast;
    default: // equal, greater or equal
        return EngineFile::Seek::kGreaterOrEqual;
    }
}

// An address the file's own structures gave must exist.
Status Internal(Status s)
{
    return s == kInvalidRecordAddress ? kDamagedFile : s;
}

} // namespace

// Moves the handle to `address` and, for a valid key, rebuilds its tree entry from the record's
// fixed part and sequence number. Any failure leaves it positioned but with no entry.
void Engine::Reposition(Request& r, std::uint32_t address, int key)
{
    Handle& h = *r.handle;
    h.address = address;
    h.positioned = true;
    h.key = -1;
    h.entry.clear();
    if (!r.ValidKey(key))
        return;
    std::string fixed;
    std::uint64_t seq = 0;
    if (r.File().ReadFixed(address, fixed) == kOk && r.File().SeqOf(address, seq) == kOk &&
        r.File().EntryOf(key, fixed, seq, h.entry))
        h.key = key;
    else
        h.entry.clear();
}

bool Engine::StandOn(Request& r, int key)
{
    Handle& h = *r.handle;
    // A cached entry on the same key is reused without reading the record.
    if (h.key == key && !h.entry.empty())
        return true;
    if (!h.positioned)
        return false;
    Reposition(r, h.address, key);
    return h.key == key;
}

std::int16_t Engine::Deliver(Request& r, std::uint32_t address, int key, const std::string& entry)
{
    if (const std::int16_t s = TakeLock(r, address); s != kOk)
        return s;
    // Each handle's record buffer is reused from call to call.
    std::string& record = r.handle->record;
    if (const Status s = r.File().ReadRecord(address, record); s != kOk)
        return Internal(s);
    // A buffer that is too short still moves the position and returns 22, with the record only
    // partly copied.
    const std::int16_t status = r.Answer(record);
    if (r.ValidKey(key))
        r.PutKey(RecordRawKey(r.File().Spec().keys[std::size_t(key)],
                              reinterpret_cast<const std::uint8_t*>(record.data())));
    // Step, direct and physical-percentage callers have no entry, so it is rebuilt; keyed callers
    // pass the entry they found.
    if (entry.empty()) {
        Reposition(r, address, key);
    } else {
        r.handle->address = address;
        r.handle->positioned = true;
        r.handle->key = key;
        r.handle->entry = entry;
    }
    return status;
}

template <typename F> static std::int16_t RunChange(Engine::Request& r, bool inTransaction, F&& change)
{
    // Each change is one pager operation. A failure rolls back its pages; a success ends the
    // operation, inside the client's transaction if there is one.
    Pager& pages = r.File().Pages();
    pages.BeginOperation();
    const Status s = change();
    if (s != kOk) {
        pages.RollbackOperation();
        return s;
    }
    return pages.EndOperation(inTransaction);
}

std::int16_t Engine::Change(Request& r)
{
    if (r.handle->readOnly)
        return kReadOnlyFile;
    // A negative key number is allowed here; it only skips positioning on a key afterwards.
    if (r.keyNumber >= 0 && !r.ValidKey(r.keyNumber))
        return kInvalidKeyNumber;
    EngineFile& file = r.File();
    const bool inTransaction = InTransaction(r.client);
    const std::uint32_t address = r.handle->address;
    if (r.op != kOpInsert) {
        // Update and delete act on the record the handle stands on.
        if (!r.handle->positioned || !file.ValidAddress(address))
            return kInvalidPositioning;
        // Locks held by this client do not block the change.
        if (LockedByOther(r, address))
            return kRecordLocked;
    }
    // Delete needs no data; insert and update take dataLength bytes from the caller's buffer.
    std::string record(reinterpret_cast<const char*>(r.data), r.op == kOpDelete ? 0 : *r.dataLength);
    std::uint32_t inserted = 0;
    const std::int16_t s = RunChange(r, inTransaction, [&] {
        switch (r.op) {
        case kOpInsert:
            return file.Insert(record, inserted);
        case kOpUpdate:
            return file.Update(address, record);
        default:
            return file.Delete(address);
        }
    });
    if (s != kOk)
        return s;
    if (inTransaction)
        JoinTransaction(r);
    // A successful change drops this handle's single-record locks.
    ReleaseLocks(*r.shared, r.handle->id, true);
    if (r.op == kOpDelete) {
        // The deleted address's lock is removed and waiters are woken; the handle is left with no
        // position.
        r.shared->locks.erase(address);
        r.shared->released.notify_all();
        r.handle->positioned = false;
        return kOk;
    }
    if (r.op == kOpInsert)
        std::memcpy(r.data, record.data(), file.Spec().recordLength);
    Reposition(r, r.op == kOpInsert ? inserted : address, r.keyNumber);
    if (r.ValidKey(r.keyNumber))
        r.PutKey(RecordRawKey(file.Spec().keys[std::size_t(r.keyNumber)],
                              reinterpret_cast<const std::uint8_t*>(record.data())));
    return kOk;
}

std::int16_t Engine::KeyedGet(Request& r)
{
    if (!r.ValidKey(r.keyNumber))
        return kInvalidKeyNumber;
    EngineFile& file = r.File();
    const KeyDef& key = file.Spec().keys[std::size_t(r.keyNumber)];
    std::string probe;
    // Next and previous probe from the current entry; other seeks build the probe from the key
    // buffer, folded per the file's spec.
    if (r.op == kOpGetNext || r.op == kOpGetPrevious) {
        if (!StandOn(r, r.keyNumber))
            return kInvalidPositioning;
        probe = r.handle->entry;
    } else if (r.op != kOpGetFirst && r.op != kOpGetLast) {
        // The key buffer must hold the key's full raw length.
        if (r.keyLength < key.RawLength())
            return kInvalidDataLength;
        probe = RawKeyForm(key, r.key, file.Spec().fold);
    }
    TreeHit hit;
    const Status s = file.Find(r.keyNumber, SeekOf(r.op), probe, hit);
    if (s == kEndOfFile)
        return r.op == kOpGetEqual ? kKeyNotFound : kEndOfFile;
    if (s != kOk)
        return s;
    // The hit counts only if its entry starts with the probe bytes.
    if (r.op == kOpGetEqual && hit.entry.compare(0, probe.size(), probe) != 0)
        return kKeyNotFound;
    return Deliver(r, hit.address, r.keyNumber, hit.entry);
}

std::int16_t Engine::Step(Request& r)
{
    Handle& h = *r.handle;
    std::uint32_t found = 0;
    Status s;
    switch (r.op) {
    case kOpStepFirst:
        // Addresses here are built as page << 12 plus a low 12-bit part. Step first starts at page
        // 1, and step last at the last page's 0xFFF; with 10 pages that is 9 << 12 | 0xFFF =
        // 0x9FFF.
        s = r.File().StepFrom(1u << 12, true, true, found);
        break;
    case kOpStepLast:
        s = r.File().StepFrom(std::uint32_t(r.File().Pages().PageCount() - 1) << 12 | 0xFFF, false, true, found);
        break;
    default:
        // Address 0 means the handle was never placed on a record.
        if (h.address == 0)
            return kInvalidPositioning;
        s = r.File().StepFrom(h.address, r.op == kOpStepNext, false, found);
    }
    if (s != kOk)
        return s;
    // Key -1 delivers by physical order and leaves no key position.
    return Deliver(r, found, -1, {});
}

std::int16_t Engine::Stat(Request& r)
{
    std::string stat;
    if (const Status s = r.File().Stat(stat); s != kOk)
        return s;
    return r.Answer(stat);
}

std::int16_t Engine::GetPosition(Request& r)
{
    if (!r.handle->positioned || !r.File().ValidAddress(r.handle->address))
        return kInvalidPositioning;
    // The answer is the current address as 4 little-endian bytes.
    std::string bytes(4, '\0');
    Store32(reinterpret_cast<std::uint8_t*>(bytes.data()), r.handle->address);
    return r.Answer(bytes);
}

std::int16_t Engine::GetDirect(Request& r)
{
    if (*r.dataLength < 4)
        return kInvalidDataLength;
    if (r.keyNumber != -1 && !r.ValidKey(r.keyNumber))
        return kInvalidKeyNumber;
    // The address comes from the first 4 bytes of the data buffer.
    const std::uint32_t address = Load32(r.data);
    if (!r.File().ValidAddress(address))
        return kInvalidRecordAddress;
    return Deliver(r, address, r.keyNumber, {});
}

std::int16_t Engine::GetChunk(Request& r)
{
    const std::uint32_t given = *r.dataLength;
    if (given < 12)
        return kInvalidDescriptor;
    const std::uint32_t address = Load32(r.data), sub = Load32(r.data + 4), count = Load32(r.data + 8);
    // Layout: address, subfunction and count, then 12-byte descriptors whose first two words are
    // offset and size. Worked: 36 given bytes allow at most (36 - 12) / 12 = 2 descriptors.
    if (sub != kChunkDirect || count == 0 || count > (given - 12) / 12)
        return kInvalidDescriptor;
    if (!r.File().ValidAddress(address))
        return kInvalidRecordAddress;
    if (const std::int16_t s = TakeLock(r, address); s != kOk)
        return s;
    const std::uint64_t length = r.File().RecordLength(address);
    std::string out;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* c = r.data + 12 + 12 * i;
        const std::uint32_t offset = Load32(c), size = Load32(c + 4);
        // A start beyond the record's end fails; ReadRange handles the size.
        if (offset >= length)
            return kChunkOutOfRange;
        std::string part;
        if (const Status s = r.File().ReadRange(address, offset, size, part); s != kOk)
            return Internal(s);
        out += part;
        // Reading stops once the output exceeds the buffer; Answer then fills the buffer and
        // returns 22.
        if (out.size() > given)
            break;
    }
    const std::int16_t status = r.Answer(out);
    // The position moves to the chunk's record and keeps the handle's key.
    Reposition(r, address, r.handle->key);
    return status;
}

std::int16_t Engine::UpdateChunk(Request& r)
{
    if (r.handle->readOnly)
        return kReadOnlyFile;
    const std::uint32_t given = *r.dataLength;
    if (given < 8)
        return kInvalidDescriptor;
    const std::uint32_t address = r.handle->address;
    if (!r.handle->positioned || !r.File().ValidAddress(address))
        return kInvalidPositioning;
    if (LockedByOther(r, address))
        return kRecordLocked;
    // Layout: subfunction and count, then 12-byte descriptors, then each chunk's bytes back to
    // back in descriptor order.
    const std::uint32_t sub = Load32(r.data), count = Load32(r.data + 4);
    const bool inTransaction = InTransaction(r.client);
    std::int16_t s;
    if (sub == kChunkTruncate) {
        // For truncation, the second word goes to Truncate as its argument.
        s = RunChange(r, inTransaction, [&] { return r.File().Truncate(address, count); });
    } else if (sub == kChunkDirect) {
        if (count == 0 || count > (given - 8) / 12)
            return kInvalidDescriptor;
        // The sum is 64-bit. Worked: chunks of 10 and 20 bytes need 8 + 24 + 30 = 62 buffer bytes.
        std::uint64_t bytes = 8 + 12 * std::uint64_t(count);
        for (std::uint32_t i = 0; i < count; ++i)
            bytes += Load32(r.data + 8 + 12 * i + 4);
        if (bytes > given)
            return kInvalidDescriptor;
        s = RunChange(r, inTransaction, [&] {
            // Chunk data starts right after the descriptors.
            std::size_t at = 8 + 12 * std::size_t(count);
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::uint8_t* c = r.data + 8 + 12 * i;
                const std::uint32_t offset = Load32(c), size = Load32(c + 4);
                const std::string part(reinterpret_cast<const char*>(r.data + at), size);
                at += size;
                if (const Status w = r.File().WriteRange(address, offset, part); w != kOk)
                    return w;
            }
            return kOk;
        });
    } else {
        return kInvalidDescriptor;
    }
    if (s != kOk)
        return s;
    if (inTransaction)
        JoinTransaction(r);
    ReleaseLocks(*r.shared, r.handle->id, true);
    Reposition(r, address, r.handle->key);
    return kOk;
}

// Entries of a key: the record count unless null rules keep records out.
static Status KeySize(EngineFile& file, int key, std::uint32_t& n)
{
    // Keys without null flags have one entry per record. Null keys are counted by walking the
    // tree, which takes time linear in the entries.
    if (key < 0 || !(file.Spec().keys[std::size_t(key)].Flags() & (kNullKey | kNullAnySegment)))
        return file.RecordCount(n);
    n = 0;
    TreeHit hit;
    Status s = file.Find(key, EngineFile::Seek::kFirst, {}, hit);
    while (s == kOk) {
        ++n;
        s = file.Find(key, EngineFile::Seek::kGreater, hit.entry, hit);
    }
    return s == kEndOfFile ? kOk : s;
}

std::int16_t Engine::Percentage(Request& r)
{
    if (*r.dataLength < 2)
        return kInvalidDataLength;
    if (r.keyNumber != -1 && !r.ValidKey(r.keyNumber))
        return kInvalidKeyNumber;
    // The value is in hundredths of a percent, so 10000 means 100%.
    const std::uint32_t percent = Load16(r.data);
    if (percent > 10000)
        return kInvalidDescriptor;
    std::uint32_t n = 0;
    if (const Status s = KeySize(r.File(), r.keyNumber, n); s != kOk)
        return s;
    if (n == 0)
        return kEndOfFile;
    // Worked: 2500 of 8 entries gives lround(2.0) - 1 = rank 1, the second entry. 0 clamps to rank
    // 0.
    const long rank = std::clamp<long>(std::lround(double(percent) * n / 10000.0) - 1, 0, long(n) - 1);
    // Key -1 ranks records in physical order.
    if (r.keyNumber == -1) {
        std::uint32_t address = 0;
        if (const Status s = r.File().PhysicalAt(std::uint32_t(rank), address); s != kOk)
            return Internal(s);
        return Deliver(r, address, -1, {});
    }
    TreeHit hit;
    if (const Status s = r.File().AtRank(r.keyNumber, std::uint32_t(rank), hit); s != kOk)
        return Internal(s);
    return Deliver(r, hit.address, r.keyNumber, hit.entry);
}

std::int16_t Engine::FindPercentage(Request& r)
{
    if (*r.dataLength < 4)
        return kInvalidDataLength;
    if (r.keyNumber != -1 && !r.ValidKey(r.keyNumber))
        return kInvalidKeyNumber;
    std::uint32_t rank = 0, n = 0;
    if (r.keyNumber == -1) {
        // Physical mode reads the address from the buffer; keyed mode uses the handle's current
        // entry.
        const std::uint32_t address = Load32(r.data);
        if (!r.File().ValidAddress(address))
            return kInvalidRecordAddress;
        if (const Status s = r.File().PhysicalRank(address, rank); s != kOk)
            return Internal(s);
    } else {
        if (!StandOn(r, r.keyNumber))
            return kInvalidPositioning;
        const Status s = r.File().RankOf(r.keyNumber, r.handle->entry, rank);
        if (s == kEndOfFile)
            return kInvalidPositioning;
        if (s != kOk)
            return s;
    }
    if (const Status s = KeySize(r.File(), r.keyNumber, n); s != kOk)
        return s;
    std::string bytes(4, '\0');
    // Worked: rank 1 of 8 gives lround(2 * 10000 / 8) = 2500, the inverse of Percentage. max(n, 1)
    // avoids dividing by zero.
    Store32(reinterpret_cast<std::uint8_t*>(bytes.data()),
            std::uint32_t(std::lround(double(rank + 1) * 10000.0 / std::max<std::uint32_t>(n, 1))));
    return r.Answer(bytes);
}

} // namespace btrv
