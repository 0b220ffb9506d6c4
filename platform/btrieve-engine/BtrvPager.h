// Pages of one engine file with a write-ahead log beside it.
//
// Changes are made to in-memory copies of pages. Committing appends to the log
// one batch of checksummed frames, each holding the byte ranges in which a
// page differs from its last committed state, the last frame marking the
// commit; only a checkpoint copies committed pages into the file, after the
// log is synced, and then starts the log over with a new salt. Opening replays
// the committed frames of a log that a dead process left behind onto the
// file's pages, so a change is either whole or absent. Each page of the file
// ends with a checksum of its bytes.
#pragma once

#include "BtrvIo.h"
#include "BtrvPageArena.h"
#include "BtrvStatus.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace btrv {

constexpr std::uint32_t kPageSize = 4096;
constexpr std::uint32_t kPageBody = kPageSize - 4; // the last 4 bytes hold the checksum

struct PagerOptions {
    // Clean pages kept in memory: as many as the file has, at least
    // cachePages and at most maxCachePages (64 MiB and 512 MiB).
    std::size_t cachePages = 16384;
    std::size_t maxCachePages = 131072;
    std::uint32_t checkpointFrames = 4096; // log frames before a checkpoint
    bool syncEveryCommit = false;
};

class Pager {
public:
    Pager(IoLayer& io, PagerOptions options);
    ~Pager();
    Pager(const Pager&) = delete;
    Pager& operator=(const Pager&) = delete;

    // Opens an existing file (recovering its log) or creates a new, empty one.
    Status Open(const std::string& path, bool create);
    // Checkpoints when this process changed the file, then releases it.
    Status Close();

    std::uint32_t PageCount() const { return pageCount_; }

    // A page's current bytes (the caller's own uncommitted changes included).
    Status Read(std::uint32_t page, const std::uint8_t*& data);
    // A page's bytes to change; takes the exclusive OS lock on the first change.
    Status Write(std::uint32_t page, std::uint8_t*& data);
    // A new zeroed page at the end of the file.
    Status Append(std::uint32_t& page, std::uint8_t*& data);

    // Operations: changes made between BeginOperation and EndOperation are
    // kept (Commit or left for the transaction) or undone (Rollback).
    void BeginOperation();
    void RollbackOperation();
    // Outside a transaction, commits; inside, keeps the changes pending.
    Status EndOperation(bool inTransaction);
    // Commits every pending change and syncs the log.
    Status CommitTransaction();
    // Drops every pending change.
    void AbortTransaction();
    bool HasPendingChanges() const { return !dirty_.empty(); }

    Status Checkpoint();
    // Drops the least used clean pages when the cache is over its budget.
    // Page pointers handed out before are invalid afterwards.
    void Trim();
    // Pages held in memory, clean or changed.
    std::size_t CachedPages() const { return cached_; }
    // Asks the CPU to fetch bytes of a page ahead of their use; nothing when
    // the page is not in memory.
    void Prefetch(std::uint32_t page, std::size_t offset, std::size_t length) const;
    // Asks the CPU to fetch what Prefetch and Read look up for a page.
    void PrefetchEntry(std::uint32_t page) const
    {
        if (page < table_.size())
            __builtin_prefetch(&table_[page]);
    }
    // The page as the file holds it, without its checksum checked.
    bool ReadUnchecked(std::uint32_t page, std::uint8_t* data);
    // Takes the exclusive OS lock for this process (file-in-use when another holds it).
    Status LockForChange();
    bool LockedForChange() const { return lock_ == OsLock::kExclusive; }

private:
    // A page's buffers, taken from arena_; an entry with neither is not cached.
    struct Entry {
        std::uint8_t* committed = nullptr; // null: not loaded (or appended)
        std::uint8_t* dirty = nullptr;
        std::uint64_t lastUse = 0;
        bool inLog = false; // committed bytes not yet in the file
        bool Cached() const { return committed || dirty; }
    };
    struct Undo {
        std::uint32_t page;
        std::uint8_t* dirty; // null: the page was clean before
    };

    Status Load(std::uint32_t page, Entry*& entry);
    void Drop(Entry& entry);
    void DropUndo();
    Status Commit();
    Status Recover();
    Status ResetLog();
    Status WriteLogHeader();
    void Evict();

    IoLayer& io_;
    PagerOptions options_;
    std::string path_;
    std::unique_ptr<IoFile> file_;
    std::unique_ptr<IoFile> log_;
    OsLock lock_ = OsLock::kNone;
    PageArena arena_{kPageSize};
    std::vector<Entry> table_; // by page number, as far as the file has grown
    std::size_t cached_ = 0;   // entries with a buffer
    std::vector<std::uint32_t> dirty_; // pages with dirty bytes, in first-change order
    std::vector<std::uint32_t> logPages_; // pages with committed bytes in the log
    std::vector<std::uint8_t> batch_;  // the frames of one commit
    std::vector<Undo> undo_;
    std::unordered_set<std::uint32_t> undoPages_; // pages with an undo entry
    bool inOperation_ = false;
    std::uint32_t pageCount_ = 0;          // including pending pages
    std::uint32_t committedPageCount_ = 0; // as of the last commit
    std::uint32_t operationPageCount_ = 0;
    std::uint32_t filePageCount_ = 0;      // pages the file itself holds
    std::uint64_t useClock_ = 0;
    std::uint32_t salt_ = 0;
    std::uint32_t logFrames_ = 0;
    std::uint64_t logEnd_ = 0; // where the next frame goes
    std::uint64_t logSize_ = 0;
    std::uint32_t logChecksum_ = 0;
    bool logDirty_ = false; // frames written since the last log sync
};

} // namespace btrv
