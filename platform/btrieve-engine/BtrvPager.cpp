/*
 * Keeps page buffers over the data file and makes changes durable through a side log at path +
 * ".vwal". Write and Append hand out a private dirty copy, Commit appends each dirty page to the
 * log as a frame of patches against its committed image, and Checkpoint copies the committed pages
 * into the data file and restarts the log. Operations nest inside transactions through an undo
 * list that RollbackOperation replays backwards. On Open, a log left behind is replayed by Recover
 * up to its last complete commit. The OS lock stays shared for reading and is raised to exclusive
 * before the first change.
 */
#include "BtrvPager.h"

#include "BtrvCrc.h"
#include "BtrvPatch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <random>
#include <utility>

namespace btrv {

namespace {

// log header: magic, page size, salt, version (0 in logs of version 1),
// checksum at 28
constexpr char kLogMagic[8] = {'V', 'B', 'T', 'R', 'V', 'L', 'O', 'G'};
constexpr std::size_t kLogHeader = 32;
constexpr std::size_t kLogVersionAt = 16;
// Recover accepts version 0 (whole-page frames) or this value; Commit writes only this one.
constexpr std::uint32_t kLogVersion = 2;
// A frame of version 2: page, page count (non-zero on a commit's last frame),
// salt, length of the ranges that follow, checksum chained over the header
// and the ranges.
constexpr std::size_t kFrameHeader = 20;
// A frame claiming a longer body ends the replay, as a damaged frame would.
constexpr std::size_t kMaxFrameBody = kPageSize + 4;
// A frame of version 1: page, page count, salt, checksum chained over the
// header and the page's own checksum, the whole page.
constexpr std::size_t kPageFrameHeader = 16;
constexpr std::size_t kPageFrameSize = kPageFrameHeader + kPageSize;
// A log that grew past this (a large transaction) is cut back when it starts over.
constexpr std::uint64_t kLogKeep = 16u << 20;

// Zero is never used as a salt, so a region of zero bytes cannot carry the log's salt.
std::uint32_t NewSalt()
{
    static std::mt19937 generator{std::random_device{}()};
    std::uint32_t salt;
    do
        salt = std::uint32_t(generator());
    while (salt == 0);
    return salt;
}

// The 4 bytes at kPageBody hold a CRC of the body; Load and Recover check it with PageSealed.
void SealPage(std::uint8_t* page)
{
    Store32(page + kPageBody, Crc32(page, kPageBody));
}

bool PageSealed(const std::uint8_t* page)
{
    return Load32(page + kPageBody) == Crc32(page, kPageBody);
}

// ENOSPC and EDQUOT become kDiskFull; any other errno becomes kIoError.
Status WriteStatus(int error)
{
    return error == ENOSPC || error == EDQUOT ? kDiskFull : kIoError;
}

// Chained over the frame header and the page's own checksum, which covers the
// page's bytes (a frame is only taken when its page is sealed too).
std::uint32_t PageFrameChecksum(std::uint32_t seed, const std::uint8_t* header, const std::uint8_t* page)
{
    // The 12 header bytes are page, page count and salt, chained from the previous frame's
    // checksum.
    return Crc32(page + kPageBody, 4, Crc32(header, 12, seed));
}

std::uint32_t FrameChecksum(std::uint32_t seed, const std::uint8_t* header, const std::uint8_t* body,
                            std::size_t length)
{
    // The header's first 16 bytes cover everything except the checksum field itself.
    return Crc32(body, length, Crc32(header, 16, seed));
}

// A committed frame found in the log: its page and where its bytes are.
struct LogFrame {
    std::uint32_t page;
    std::uint64_t at;
    std::uint32_t length;
};

} // namespace

Pager::Pager(IoLayer& io, PagerOptions options) : io_(io), options_(options) {}

Pager::~Pager()
{
    // A pager dropped without Close (a failed open, a dying process) leaves
    // its committed frames in the log for the next opening.
    if (file_ && lock_ != OsLock::kNone)
        file_->Lock(OsLock::kNone);
}

// Creating takes an exclusive lock at once and removes any log left under the name, so a new file
// never replays old frames. An existing file is held shared; if a log is present, the lock is
// raised to exclusive for Recover, and when another process blocks that, the pager tries to fall
// back to shared and reports kFileInUse.
Status Pager::Open(const std::string& path, bool create)
{
    path_ = path;
    int error = 0;
    file_ = io_.Open(path, create, create, error);
    // ENOENT or ENOTDIR means the file is missing when opening, but a bad path when creating.
    if (!file_) {
        if (error == EEXIST)
            return kFileAlreadyExists;
        if (error == ENOENT || error == ENOTDIR)
            return create ? kInvalidFileName : kFileNotFound;
        if (error == EISDIR || error == ENAMETOOLONG)
            return kInvalidFileName;
        return WriteStatus(error);
    }
    if (create) {
        if (!file_->Lock(OsLock::kExclusive))
            return kFileInUse;
        lock_ = OsLock::kExclusive;
        io_.Remove(path_ + ".vwal");
        return kOk;
    }
    if (!file_->Lock(OsLock::kShared))
        return kFileInUse;
    lock_ = OsLock::kShared;
    if (io_.Exists(path_ + ".vwal")) {
        if (!file_->Lock(OsLock::kExclusive)) {
            lock_ = file_->Lock(OsLock::kShared) ? OsLock::kShared : OsLock::kNone;
            return kFileInUse;
        }
        lock_ = OsLock::kExclusive;
        if (const Status s = Recover(); s != kOk)
            return s;
        // After recovery the lock drops back to shared if it can; otherwise it stays exclusive.
        if (file_->Lock(OsLock::kShared))
            lock_ = OsLock::kShared;
    }
    const std::uint64_t size = file_->Size();
    // The file must hold whole pages, at most 0xFFFFF of them, the same cap that Append enforces.
    if (size % kPageSize != 0 || size / kPageSize > 0xFFFFF)
        return kDamagedFile;
    filePageCount_ = pageCount_ = committedPageCount_ = std::uint32_t(size / kPageSize);
    table_.assign(pageCount_, Entry{});
    return kOk;
}

// Frames are scanned until the first one that fails its salt, its length, its chained checksum or,
// in version 0, its page seal. Frames wait in pending until one carries a non-zero page count,
// which ends a commit. For frames A (count 0), B (count 5) and C (count 0) followed by garbage, A
// and B are replayed with 5 pages, and C, an unfinished commit, is dropped.
Status Pager::Recover()
{
    int error = 0;
    std::unique_ptr<IoFile> log = io_.Open(path_ + ".vwal", false, false, error);
    if (!log)
        return kIoError;
    std::uint8_t header[kLogHeader];
    std::vector<LogFrame> frames, pending;
    std::uint32_t pageCount = 0, version = 0;
    // A header that fails any check leaves frames empty, so the log is only removed.
    if (log->ReadAt(0, header, kLogHeader) == static_cast<long long>(kLogHeader) && std::memcmp(header, kLogMagic, 8) == 0 &&
        Load32(header + 8) == kPageSize && Load32(header + 28) == Crc32(header, 28)) {
        version = Load32(header + kLogVersionAt);
        if (version != 0 && version != kLogVersion)
            return kDamagedFile;
        const std::uint32_t salt = Load32(header + 12);
        // The chain starts at the salt, and each frame's checksum seeds the next one.
        std::uint32_t checksum = salt;
        std::vector<std::uint8_t> frame(std::max(kPageFrameSize, kFrameHeader + kMaxFrameBody));
        for (std::uint64_t offset = kLogHeader;;) {
            if (version == 0) {
                if (log->ReadAt(offset, frame.data(), kPageFrameSize) != static_cast<long long>(kPageFrameSize))
                    break;
                const std::uint8_t* page = frame.data() + kPageFrameHeader;
                if (Load32(frame.data() + 8) != salt ||
                    Load32(frame.data() + 12) != PageFrameChecksum(checksum, frame.data(), page) || !PageSealed(page))
                    break;
                checksum = Load32(frame.data() + 12);
                pending.push_back({Load32(frame.data()), offset + kPageFrameHeader, kPageSize});
                offset += kPageFrameSize;
            } else {
                if (log->ReadAt(offset, frame.data(), kFrameHeader) != static_cast<long long>(kFrameHeader))
                    break;
                const std::uint32_t length = Load32(frame.data() + 12);
                if (Load32(frame.data() + 8) != salt || length > kMaxFrameBody ||
                    log->ReadAt(offset + kFrameHeader, frame.data() + kFrameHeader, length) !=
                        static_cast<long long>(length) ||
                    Load32(frame.data() + 16) !=
                        FrameChecksum(checksum, frame.data(), frame.data() + kFrameHeader, length))
                    break;
                checksum = Load32(frame.data() + 16);
                pending.push_back({Load32(frame.data()), offset + kFrameHeader, length});
                offset += kFrameHeader + length;
            }
            if (const std::uint32_t count = Load32(frame.data() + 4)) {
                frames.insert(frames.end(), pending.begin(), pending.end());
                pending.clear();
                pageCount = count;
            }
        }
    }
    if (!frames.empty()) {
        // each page as the file holds it, the frames' changes applied in order
        std::map<std::uint32_t, std::vector<std::uint8_t>> pages;
        std::vector<std::uint8_t> body(kMaxFrameBody);
        for (const LogFrame& f : frames) {
            // Pages at or past the final page count were cut off by the commit, so their frames
            // are skipped.
            if (f.page >= pageCount)
                continue;
            auto [it, fresh] = pages.try_emplace(f.page);
            std::vector<std::uint8_t>& page = it->second;
            // A page starts as zeros and then takes what the file holds. Past the end of the file
            // the read is short and the zeros remain as the base for pages that were appended in
            // the log.
            if (fresh) {
                page.assign(kPageSize, 0);
                if (file_->ReadAt(std::uint64_t(f.page) * kPageSize, page.data(), kPageSize) < 0)
                    return kIoError;
            }
            if (log->ReadAt(f.at, body.data(), f.length) != static_cast<long long>(f.length))
                return kIoError;
            if (version == 0)
                std::memcpy(page.data(), body.data(), kPageSize);
            else if (!ApplyPatches(body.data(), f.length, page.data(), kPageSize))
                return kDamagedFile;
        }
        // Every rebuilt page is checked before any is written, so a failed check leaves the data
        // file untouched.
        for (const auto& [number, page] : pages)
            if (!PageSealed(page.data()))
                return kDamagedFile;
        for (const auto& [number, page] : pages)
            if (const int e = file_->WriteAt(std::uint64_t(number) * kPageSize, page.data(), kPageSize))
                return WriteStatus(e);
        // The file is resized to the committed page count and synced before the log is removed; a
        // crash before that sync replays the same log again.
        if (file_->Size() != std::uint64_t(pageCount) * kPageSize)
            if (const int e = file_->Truncate(std::uint64_t(pageCount) * kPageSize))
                return WriteStatus(e);
        if (const int e = file_->Sync())
            return WriteStatus(e);
    }
    log.reset();
    io_.Remove(path_ + ".vwal");
    return kOk;
}

Status Pager::Close()
{
    Status status = kOk;
    // Only an exclusive holder can have changes to flush. If Checkpoint fails, the log stays on
    // disk for the next Open to replay.
    if (file_ && lock_ == OsLock::kExclusive) {
        status = Checkpoint();
        if (status == kOk && log_) {
            log_.reset();
            io_.Remove(path_ + ".vwal");
        }
    }
    log_.reset();
    if (file_ && lock_ != OsLock::kNone)
        file_->Lock(OsLock::kNone);
    lock_ = OsLock::kNone;
    file_.reset();
    table_.clear();
    cached_ = 0;
    dirty_.clear();
    logPages_.clear();
    undo_.clear();
    undoPages_.clear();
    arena_.Clear();
    return status;
}

// If the upgrade fails, the pager tries to take back the shared lock and reports kFileInUse.
Status Pager::LockForChange()
{
    if (lock_ == OsLock::kExclusive)
        return kOk;
    if (!file_->Lock(OsLock::kExclusive)) {
        lock_ = file_->Lock(OsLock::kShared) ? OsLock::kShared : OsLock::kNone;
        return kFileInUse;
    }
    lock_ = OsLock::kExclusive;
    return kOk;
}

// Pages at or past filePageCount_ are not yet in the file. Append caches them dirty and Commit
// keeps them inLog, which Evict skips, so an uncached page there is reported as damage.
Status Pager::Load(std::uint32_t page, Entry*& entry)
{
    if (page >= pageCount_)
        return kDamagedFile;
    Entry& e = table_[page];
    if (!e.Cached()) {
        if (page >= filePageCount_)
            return kDamagedFile;
        std::uint8_t* data = arena_.Take();
        const long long n = file_->ReadAt(std::uint64_t(page) * kPageSize, data, kPageSize);
        // A short read or a bad seal gives the buffer back; a negative count is an I/O error,
        // anything else damage.
        if (n != static_cast<long long>(kPageSize) || !PageSealed(data)) {
            arena_.Give(data);
            return n < 0 ? kIoError : kDamagedFile;
        }
        e.committed = data;
        ++cached_;
    }
    e.lastUse = ++useClock_;
    entry = &e;
    return kOk;
}

void Pager::Trim()
{
    // The budget follows the page count between cachePages and maxCachePages: with 100 and 1000, a
    // 50-page file allows 100 and a 5000-page file allows 1000. logFrames_ and the dirty pages are
    // added on top, since Evict never drops dirty or logged pages.
    const std::size_t budget =
        std::clamp<std::size_t>(pageCount_, options_.cachePages, std::max(options_.cachePages, options_.maxCachePages));
    if (cached_ > budget + logFrames_ + dirty_.size())
        Evict();
}

// Gives the entry's buffers back: the page is no longer cached.
void Pager::Drop(Entry& entry)
{
    arena_.Give(entry.committed);
    arena_.Give(entry.dirty);
    entry = Entry{};
    --cached_;
}

void Pager::DropUndo()
{
    for (const Undo& u : undo_)
        arena_.Give(u.dirty);
    undo_.clear();
    undoPages_.clear();
}

// Bypasses the cache and the seal check; true only for a full page.
bool Pager::ReadUnchecked(std::uint32_t page, std::uint8_t* data)
{
    return file_->ReadAt(std::uint64_t(page) * kPageSize, data, kPageSize) == static_cast<long long>(kPageSize);
}

// Only a cache hint; uncached pages are ignored. Lines are taken every 64 bytes from offset
// rounded down: offset 100 with length 50 touches 64 and 128, besides the page start.
void Pager::Prefetch(std::uint32_t page, std::size_t offset, std::size_t length) const
{
    if (page >= table_.size())
        return;
    const Entry& e = table_[page];
    const std::uint8_t* data = e.dirty ? e.dirty : e.committed;
    if (!data)
        return;
    __builtin_prefetch(data);
    const std::size_t end = std::min<std::size_t>(offset + length, kPageSize);
    for (std::size_t at = offset & ~std::size_t(63); at < end; at += 64)
        __builtin_prefetch(data + at);
}

// Only clean pages outside the log are candidates. The oldest half by lastUse goes, at least one:
// 10 candidates drop 5, and 1 candidate drops 1.
void Pager::Evict()
{
    std::vector<std::pair<std::uint64_t, std::uint32_t>> clean;
    for (std::uint32_t page = 0; page < table_.size(); ++page) {
        const Entry& e = table_[page];
        if (e.Cached() && !e.dirty && !e.inLog)
            clean.emplace_back(e.lastUse, page);
    }
    std::sort(clean.begin(), clean.end());
    const std::size_t drop = std::max<std::size_t>(clean.size() / 2, 1);
    for (std::size_t i = 0; i < drop && i < clean.size(); ++i)
        Drop(table_[clean[i].second]);
}

Status Pager::Read(std::uint32_t page, const std::uint8_t*& data)
{
    Entry* e = nullptr;
    if (const Status s = Load(page, e); s != kOk)
        return s;
    // The dirty copy wins, so callers see their own uncommitted changes.
    data = e->dirty ? e->dirty : e->committed;
    return kOk;
}

// A page's first write since the last commit copies the committed image and records an undo entry
// with no before-image, which means "discard the copy". A page already dirty from an earlier
// operation gets a before-image of its dirty bytes, once per operation, as undoPages_ tracks.
Status Pager::Write(std::uint32_t page, std::uint8_t*& data)
{
    if (const Status s = LockForChange(); s != kOk)
        return s;
    Entry* e = nullptr;
    if (const Status s = Load(page, e); s != kOk)
        return s;
    if (!e->dirty) {
        e->dirty = arena_.Take();
        std::memcpy(e->dirty, e->committed, kPageSize);
        undo_.push_back({page, nullptr});
        undoPages_.insert(page);
        dirty_.push_back(page);
    } else if (undoPages_.insert(page).second) {
        std::uint8_t* before = arena_.Take();
        std::memcpy(before, e->dirty, kPageSize);
        undo_.push_back({page, before});
    }
    data = e->dirty;
    return kOk;
}

// Page numbers are handed out at pageCount_. A new page has no committed image, so rollback or
// abort drops it outright.
Status Pager::Append(std::uint32_t& page, std::uint8_t*& data)
{
    if (const Status s = LockForChange(); s != kOk)
        return s;
    if (pageCount_ >= 0xFFFFF)
        return kDiskFull;
    std::uint8_t* fresh = arena_.Take();
    std::memset(fresh, 0, kPageSize);
    page = pageCount_++;
    if (table_.size() < pageCount_)
        table_.resize(pageCount_);
    Entry& e = table_[page];
    // A buffer still cached under this number is released, so the page starts from zeros.
    if (e.Cached())
        Drop(e);
    e.dirty = fresh;
    e.lastUse = ++useClock_;
    ++cached_;
    undo_.push_back({page, nullptr});
    undoPages_.insert(page);
    dirty_.push_back(page);
    data = e.dirty;
    return kOk;
}

// Clears the previous operation's undo and remembers the page count for rollback.
void Pager::BeginOperation()
{
    DropUndo();
    inOperation_ = true;
    operationPageCount_ = pageCount_;
}

void Pager::RollbackOperation()
{
    // Walking newest first leaves each page as it was before the operation: a before-image is
    // restored, a copy of a committed page is discarded, and a page appended in the operation is
    // dropped.
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) {
        Entry& e = table_[it->page];
        if (!e.Cached())
            continue;
        if (it->dirty) {
            arena_.Give(e.dirty);
            e.dirty = std::exchange(it->dirty, nullptr);
        } else if (e.committed) {
            arena_.Give(std::exchange(e.dirty, nullptr));
        } else {
            Drop(e);
        }
    }
    DropUndo();
    // Pages whose copy was discarded leave dirty_; pages restored to an earlier operation's bytes
    // stay in it.
    std::erase_if(dirty_, [&](std::uint32_t page) { return !table_[page].dirty; });
    pageCount_ = operationPageCount_;
    inOperation_ = false;
}

// Inside a transaction, the changes wait for CommitTransaction. Otherwise each operation commits
// alone, and a failed commit discards every uncommitted page.
Status Pager::EndOperation(bool inTransaction)
{
    DropUndo();
    inOperation_ = false;
    if (inTransaction)
        return kOk;
    const Status s = Commit();
    if (s != kOk)
        AbortTransaction();
    return s;
}

Status Pager::CommitTransaction()
{
    if (const Status s = Commit(); s != kOk) {
        AbortTransaction();
        return s;
    }
    // Even with syncEveryCommit off, the end of a transaction syncs the log.
    if (log_ && logDirty_) {
        if (const int e = log_->Sync())
            return WriteStatus(e);
        logDirty_ = false;
    }
    return kOk;
}

// Pages with a committed image fall back to it, pages appended since the last commit are dropped,
// and the page count returns to the committed one.
void Pager::AbortTransaction()
{
    for (std::uint32_t page : dirty_) {
        Entry& e = table_[page];
        if (e.committed)
            arena_.Give(std::exchange(e.dirty, nullptr));
        else if (e.Cached())
            Drop(e);
    }
    dirty_.clear();
    DropUndo();
    pageCount_ = committedPageCount_;
}

// Layout: magic, page size at 8, salt at 12, version at 16, and a CRC of the first 28 bytes at 28.
Status Pager::WriteLogHeader()
{
    std::uint8_t header[kLogHeader] = {};
    std::memcpy(header, kLogMagic, 8);
    Store32(header + 8, kPageSize);
    Store32(header + 12, salt_);
    Store32(header + kLogVersionAt, kLogVersion);
    Store32(header + 28, Crc32(header, 28));
    if (const int e = log_->WriteAt(0, header, kLogHeader))
        return WriteStatus(e);
    return kOk;
}

// Frames of the old salt that stay behind the new header end every replay
// at the first of them; the header is synced before a new frame is written.
Status Pager::ResetLog()
{
    salt_ = NewSalt();
    logFrames_ = 0;
    logChecksum_ = salt_;
    logEnd_ = kLogHeader;
    if (const Status s = WriteLogHeader(); s != kOk)
        return s;
    // The log is truncated only when it grew past kLogKeep. A smaller log keeps its old bytes,
    // which replay ignores because of the new salt.
    if (logSize_ > kLogKeep) {
        if (const int e = log_->Truncate(kLogHeader))
            return WriteStatus(e);
        logSize_ = kLogHeader;
    }
    if (const int e = log_->Sync())
        return WriteStatus(e);
    logDirty_ = false;
    return kOk;
}

Status Pager::Commit()
{
    if (dirty_.empty())
        return kOk;
    // The log is opened on the first commit, created if absent, and restarted with a fresh salt.
    if (!log_) {
        int error = 0;
        log_ = io_.Open(path_ + ".vwal", true, false, error);
        if (!log_)
            return WriteStatus(error);
        logSize_ = log_->Size();
        if (const Status s = ResetLog(); s != kOk) {
            log_.reset();
            return s;
        }
    }
    batch_.clear();
    std::uint32_t checksum = logChecksum_;
    // Each dirty page is sealed and written as patches from its committed image to its dirty one.
    // Only the last frame carries the page count, which marks the commit complete for Recover. The
    // checksum chain continues from the last committed frame.
    for (std::size_t i = 0; i < dirty_.size(); ++i) {
        const Entry& e = table_[dirty_[i]];
        SealPage(e.dirty);
        const std::size_t at = batch_.size();
        batch_.resize(at + kFrameHeader);
        AppendPatches(e.committed, e.dirty, kPageSize, batch_);
        std::uint8_t* frame = batch_.data() + at;
        const std::size_t length = batch_.size() - at - kFrameHeader;
        Store32(frame, dirty_[i]);
        Store32(frame + 4, i + 1 == dirty_.size() ? pageCount_ : 0);
        Store32(frame + 8, salt_);
        Store32(frame + 12, std::uint32_t(length));
        checksum = FrameChecksum(checksum, frame, frame + kFrameHeader, length);
        Store32(frame + 16, checksum);
    }
    // The whole commit goes out in one write at logEnd_. The pager's state changes only after that
    // write succeeds, so on failure nothing has moved, and EndOperation or CommitTransaction then
    // abort.
    if (const int e = log_->WriteAt(logEnd_, batch_.data(), batch_.size()))
        return WriteStatus(e);
    if (options_.syncEveryCommit)
        if (const int e = log_->Sync())
            return WriteStatus(e);
    logDirty_ = !options_.syncEveryCommit;
    logFrames_ += std::uint32_t(dirty_.size());
    logEnd_ += batch_.size();
    logSize_ = std::max(logSize_, logEnd_);
    logChecksum_ = checksum;
    // The dirty copy becomes the committed image. inLog keeps the page from eviction, and
    // logPages_ lists it once for the next checkpoint.
    for (std::uint32_t page : dirty_) {
        Entry& e = table_[page];
        arena_.Give(e.committed);
        e.committed = std::exchange(e.dirty, nullptr);
        if (!e.inLog)
            logPages_.push_back(page);
        e.inLog = true;
    }
    dirty_.clear();
    committedPageCount_ = pageCount_;
    if (logFrames_ >= options_.checkpointFrames)
        return Checkpoint();
    return kOk;
}

// The log is synced before the data file is touched, so a crash during the page writes is repaired
// by replaying it. The file is synced before ResetLog discards the frames. Pages are written in
// ascending order, and the file is cut to the committed page count when it is longer.
Status Pager::Checkpoint()
{
    if (!log_ || logFrames_ == 0)
        return kOk;
    if (logDirty_) {
        if (const int e = log_->Sync())
            return WriteStatus(e);
        logDirty_ = false;
    }
    std::sort(logPages_.begin(), logPages_.end());
    for (std::uint32_t page : logPages_)
        if (const int e = file_->WriteAt(std::uint64_t(page) * kPageSize, table_[page].committed, kPageSize))
            return WriteStatus(e);
    if (file_->Size() > std::uint64_t(committedPageCount_) * kPageSize)
        if (const int e = file_->Truncate(std::uint64_t(committedPageCount_) * kPageSize))
            return WriteStatus(e);
    if (const int e = file_->Sync())
        return WriteStatus(e);
    // Once the file is synced, the logged pages may be evicted again.
    for (std::uint32_t page : logPages_)
        table_[page].inLog = false;
    logPages_.clear();
    filePageCount_ = committedPageCount_;
    return ResetLog();
}

} // namespace btrv
