// Extended gets and steps: conditions on record fields, evaluated by each
// condition's type with AND binding tighter than OR, and a list of the
// matching records' fields as the answer.
#include "BtrvEngineCore.h"

#include "BtrvCrc.h"

namespace btrv {

namespace {

// Reject limit used when the descriptor's own limit field is 0.
constexpr std::uint32_t kEngineRejectLimit = 10000;

struct Condition {
    KeySegment segment; // type and length of the compared bytes
    std::uint8_t code = 0;
    bool fold = false;
    // Joins this condition to the next one; AND binds tighter than OR in Matches.
    std::uint8_t connector = 0; // 0 none, 1 AND, 2 OR
    // Points into the caller's descriptor buffer, so it stays valid only while that buffer does.
    const std::uint8_t* value = nullptr;
};

struct Descriptor {
    bool includeCurrent = false;
    std::uint32_t rejectLimit = 0;
    std::vector<Condition> conditions;
    std::uint16_t records = 0;
    // Fields copied into the answer for each matching record, in descriptor order.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> fields; // length, offset
    // Sum of the field lengths, the data bytes of one answer item.
    std::size_t recordBytes = 0;
};

Status ParseDescriptor(const std::uint8_t* p, std::uint32_t given, std::uint16_t recordLength, Descriptor& d)
{
    if (given < 8)
        return kInvalidDescriptor;
    // The first two bytes give the descriptor's length; it must fit in the buffer the caller gave.
    // Later bounds checks use this length, not the buffer size.
    const std::uint32_t total = Load16(p);
    if (total < 8 || total > given)
        return kInvalidDescriptor;
    // UC also tests the record the handle stands on; EG starts after it.
    if (p[2] == 'U' && p[3] == 'C')
        d.includeCurrent = true;
    else if (!(p[2] == 'E' && p[3] == 'G'))
        return kInvalidDescriptor;
    d.rejectLimit = Load16(p + 4) ? Load16(p + 4) : kEngineRejectLimit;
    const std::size_t count = Load16(p + 6);
    std::size_t at = 8;
    for (std::size_t i = 0; i < count; ++i) {
        // Each condition has a 7-byte head: type, length (2), offset (2), operator code,
        // connector, followed by length bytes of compared value. For example, one 4-byte condition
        // moves at from 8 to 19.
        if (at + 7 > total)
            return kInvalidDescriptor;
        Condition c;
        c.segment.type = p[at];
        c.segment.length = Load16(p + at + 1);
        c.segment.offset = Load16(p + at + 3);
        c.segment.flags = kExtendedType;
        const std::uint8_t code = p[at + 5];
        c.connector = p[at + 6];
        // The low five bits give the operator (1 to 6), bit 0x80 asks for case folding, and bits
        // 0x60 must be clear.
        c.code = code & 0x1F;
        c.fold = code & 0x80;
        c.value = p + at + 7;
        if ((code & 0x60) || c.code < 1 || c.code > 6 || c.connector > 2 || !ValidSegment(c.segment) ||
            std::size_t(c.segment.offset) + c.segment.length > recordLength ||
            at + 7 + c.segment.length > total)
            return kInvalidDescriptor;
        at += 7 + c.segment.length;
        d.conditions.push_back(c);
    }
    if (at + 4 > total)
        return kInvalidDescriptor;
    d.records = Load16(p + at);
    const std::size_t fields = Load16(p + at + 2);
    at += 4;
    // After the conditions come the record count and field count, then 4 bytes (length, offset)
    // per field. Both counts must be nonzero.
    if (d.records == 0 || fields == 0 || at + 4 * fields > total)
        return kInvalidDescriptor;
    for (std::size_t i = 0; i < fields; ++i) {
        d.fields.emplace_back(Load16(p + at), Load16(p + at + 2));
        d.recordBytes += Load16(p + at);
        at += 4;
    }
    return kOk;
}

bool Holds(const Condition& c, const std::string& record, const FoldTable& fold)
{
    const auto* field = reinterpret_cast<const std::uint8_t*>(record.data()) + c.segment.offset;
    const std::uint8_t type = c.segment.OrderType();
    // Folding is applied only to string, lstring and zstring values; other types ignore the fold
    // bit.
    const bool text = type == kString || type == kLString || type == kZString;
    const int order = CompareValues(type, field, c.value, c.segment.length, c.fold && text ? &fold : nullptr);
    // Operators 1 to 6 mean equal, greater, less, not equal, greater or equal, and less or equal,
    // comparing the record's field against the value.
    switch (c.code) {
    case 1: return order == 0;
    case 2: return order > 0;
    case 3: return order < 0;
    case 4: return order != 0;
    case 5: return order >= 0;
    default: return order <= 0;
    }
}

// OR of the AND-groups.
bool Matches(const Descriptor& d, const std::string& record, const FoldTable& fold)
{
    if (d.conditions.empty())
        return true;
    bool group = true;
    for (std::size_t i = 0; i < d.conditions.size(); ++i) {
        const Condition& c = d.conditions[i];
        // A failed condition makes group false, and the && then skips Holds for the rest of that
        // AND-group.
        group = group && Holds(c, record, fold);
        if (c.connector != 1) { // end of an AND-group
            if (group)
                return true;
            group = true;
            // Connector 0 ends the expression; any conditions after it are never evaluated.
            if (c.connector == 0)
                break;
        }
    }
    return false;
}

} // namespace

std::int16_t Engine::Extended(Request& r)
{
    const bool physical = r.op == kOpStepNextExtended || r.op == kOpStepPreviousExtended;
    const bool forward = r.op == kOpGetNextExtended || r.op == kOpStepNextExtended;
    EngineFile& file = r.File();
    if (!physical && !r.ValidKey(r.keyNumber))
        return kInvalidKeyNumber;
    Descriptor d;
    if (const Status s = ParseDescriptor(r.data, *r.dataLength, file.Spec().recordLength, d); s != kOk)
        return s;
    Handle& h = *r.handle;
    // Physical steps use key -1, so the handle is not tied to a key.
    const int key = physical ? -1 : r.keyNumber;
    if (physical ? h.address == 0 : !StandOn(r, key))
        return kInvalidPositioning;
    using Seek = EngineFile::Seek;
    TreeHit hit;
    hit.entry = h.entry;
    hit.address = h.address;
    // Moves hit on by one: physical steps by record address, keyed steps by tree entry relative to
    // the current entry. inclusive allows the current position itself.
    auto advance = [&](bool inclusive) -> Status {
        if (physical)
            return file.StepFrom(hit.address, forward, inclusive, hit.address);
        return file.Find(key,
                         forward ? (inclusive ? Seek::kGreaterOrEqual : Seek::kGreater)
                                 : (inclusive ? Seek::kLessOrEqual : Seek::kLess),
                         hit.entry, hit);
    };
    const std::uint32_t given = *r.dataLength;
    std::string answer(2, '\0');
    std::uint16_t count = 0;
    std::uint32_t rejects = 0;
    std::int16_t status = kOk;
    std::string record;
    // Only the first move honors includeCurrent; each later move is strict, so no record is
    // visited twice.
    for (Status s = advance(d.includeCurrent);; s = advance(false)) {
        if (s == kEndOfFile) {
            status = kEndOfFile;
            break;
        }
        if (s != kOk)
            return s == kInvalidRecordAddress ? std::int16_t(kDamagedFile) : std::int16_t(s);
        if (const Status rs = file.ReadRecord(hit.address, record); rs != kOk)
            return rs == kInvalidRecordAddress ? std::int16_t(kDamagedFile) : std::int16_t(rs);
        // The handle follows each record read, rejected ones included, so a following call
        // continues past the records already examined.
        h.address = hit.address;
        h.positioned = true;
        h.key = key;
        h.entry = physical ? std::string() : hit.entry;
        if (!Matches(d, record, file.Spec().fold)) {
            // Counts every non-matching record in this call; reaching the limit stops with
            // kRejectCountReached, and what was collected is still returned.
            if (++rejects >= d.rejectLimit) {
                status = kRejectCountReached;
                break;
            }
            continue;
        }
        if (const std::int16_t ls = TakeLock(r, hit.address); ls != kOk) {
            status = ls;
            break;
        }
        // Each item is a 2-byte data length, a 4-byte record address and then the fields. For
        // fields (4,0) and (2,10), an item is 12 bytes with length 6.
        std::string item(6, '\0');
        for (const auto& [length, offset] : d.fields) {
            // A field starting past the record's end, or running past it, is padded with zero
            // bytes up to its length.
            std::string part = offset < record.size() ? record.substr(offset, length) : std::string();
            part.resize(length, '\0');
            item += part;
        }
        auto* head = reinterpret_cast<std::uint8_t*>(item.data());
        Store16(head, std::uint16_t(item.size() - 6));
        Store32(head + 2, hit.address);
        // When the item does not fit, its first room bytes are still appended if room holds at
        // least the 6-byte head, with the length rewritten to room - 6. For example, given 20 and
        // an answer of 14 bytes, a 12-byte item gives room 6, so only its head is appended, with
        // length 0.
        if (answer.size() + item.size() > given) {
            const std::size_t room = given - answer.size();
            if (room >= 6) {
                Store16(head, std::uint16_t(room - 6));
                answer.append(item, 0, room);
                ++count;
            }
            status = kDataBufferTooShort;
            break;
        }
        answer += item;
        if (++count == d.records)
            break;
    }
    // The leading two bytes of the answer give the number of items, including a cut-off last item.
    Store16(reinterpret_cast<std::uint8_t*>(answer.data()), count);
    std::memcpy(r.data, answer.data(), std::min<std::size_t>(answer.size(), given));
    *r.dataLength = std::uint32_t(std::min<std::size_t>(answer.size(), given));
    // The key buffer gets the key value of the last record read, which may be a rejected one.
    if (!physical && h.positioned && !record.empty())
        r.PutKey(RecordRawKey(file.Spec().keys[std::size_t(key)], reinterpret_cast<const std::uint8_t*>(record.data())));
    return status;
}

} // namespace btrv
