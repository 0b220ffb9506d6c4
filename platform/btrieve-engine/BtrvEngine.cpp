/*
 * Implements the engine's single entry point, plus its bookkeeping for handles, record locks and
 * transactions. Call splits the operation code into an operation and a lock bias. Open, create,
 * stop and transaction calls are handled directly; all others go through OnHandle, which resolves
 * the position block to a Handle, waits out another client's transaction on the file and then lets
 * Dispatch choose the record operation. Open files are shared by device-and-inode identity in
 * files_ and count their handles. A SharedFile stays open while it has handles or a pending
 * transaction, and Close, Transaction and CloseShared close it once both are gone. Lock order is
 * mutex_, then a file's mutex, then clientsMutex_, so steps that need them in another order drop
 * and retake them.
 */
#include "BtrvEngineCore.h"

#include "BtrvCrc.h"

#include <cstdlib>
#include <random>
#include <sys/stat.h>

namespace btrv {

namespace {

// The first four bytes of every position block Open fills in; OnHandle turns away any block
// without them.
constexpr char kBlockMagic[4] = {'V', 'B', 'P', 'B'};

// A check over the handle id and the engine's tag, stored in bytes 12..15 of a position block. A
// block from another Engine (different tag), or one whose id bytes were changed, fails the
// comparison in OnHandle.
std::uint32_t BlockCheck(std::uint64_t id, std::uint32_t tag)
{
    std::uint8_t bytes[12];
    Store64(bytes, id);
    Store32(bytes + 8, tag);
    return Crc32(bytes, sizeof bytes, 0x5A17u);
}

// The text of a zero-terminated buffer; false when no terminator is within `size`.
bool Terminated(const std::uint8_t* p, std::size_t size, std::string& out)
{
    for (std::size_t i = 0; i < size; ++i)
        if (p[i] == 0) {
            out.assign(reinterpret_cast<const char*>(p), i);
            return true;
        }
    // With no terminator, `out` is left as it was.
    return false;
}

} // namespace

EngineOptions OptionsFromEnvironment()
{
    EngineOptions options;
    if (const char* sync = std::getenv("VORNAL_BTRV_SYNC"))
        options.pager.syncEveryCommit = std::string(sync) == "1";
    if (const char* pages = std::getenv("VORNAL_BTRV_CACHE_PAGES")) {
        // Non-numeric, zero or negative values leave the cache defaults alone; a valid count sets
        // both the starting and the maximum cache size.
        const long n = std::strtol(pages, nullptr, 10);
        if (n > 0)
            options.pager.cachePages = options.pager.maxCachePages = std::size_t(n);
    }
    return options;
}

// tag_ is random for each engine, so position blocks do not carry over from one instance to
// another.
Engine::Engine(EngineOptions options)
    : options_(options), io_(options.io ? *options.io : PosixIo()), tag_(std::random_device{}())
{
}

Engine::~Engine()
{
    // Destruction aborts pending transactions and closes files, just as a stop operation does.
    Stop();
}

std::int16_t Engine::Call(std::uint16_t operation, std::uint8_t* positionBlock, std::uint8_t* data,
                          std::uint32_t* dataLength, std::uint8_t* key, std::uint8_t keyLength, std::int8_t keyNumber,
                          const std::uint8_t* client)
{
    // All four buffers are required, even by operations that ignore some of them.
    if (!positionBlock || !data || !dataLength || !key)
        return kInvalidOperation;
    Request r;
    // Worked: 305 splits into op 5 (get equal) and bias 300, while 550 gives bias 500 and is
    // refused.
    r.op = operation % 100;
    r.bias = operation / 100 * 100;
    if (r.bias > 400)
        return kInvalidOperation;
    r.position = positionBlock;
    r.data = data;
    r.dataLength = dataLength;
    r.key = key;
    r.keyLength = keyLength;
    r.keyNumber = keyNumber;
    // Without a client id the zero-filled default is used, so every such caller shares one
    // transaction state and one lock owner.
    if (client)
        std::memcpy(r.client.data(), client, r.client.size());
    try {
        switch (r.op) {
        case kOpOpen:
            return Open(r);
        case kOpCreate:
            return Create(r);
        case kOpStop:
            Stop();
            return kOk;
        case kOpBeginTransaction:
        case kOpEndTransaction:
        case kOpAbortTransaction:
            return Transaction(r);
        default:
            return OnHandle(r);
        }
    } catch (const std::bad_alloc&) {
        return kDiskFull;
    }
}

std::int16_t Engine::Create(Request& r)
{
    std::string path;
    // The path comes from the key buffer and must be non-empty and terminated within keyLength.
    if (!Terminated(r.key, r.keyLength, path) || path.empty())
        return kInvalidFileName;
    FileSpec spec;
    if (const Status s = ParseFileSpec(r.data, *r.dataLength, spec); s != kOk)
        return s;
    // The new file is closed at once. If that close fails after a successful create, the file is
    // removed and the close status is returned.
    EngineFile file(io_, options_.pager);
    const Status s = file.Create(path, spec);
    const Status closed = file.Close();
    if (s == kOk && closed != kOk) {
        io_.Remove(path);
        return closed;
    }
    return s;
}

std::int16_t Engine::Open(Request& r)
{
    std::string path, owner;
    if (!Terminated(r.key, r.keyLength, path) || path.empty())
        return kInvalidFileName;
    // The owner name is read from at most the first 9 data bytes; with no terminator there, it
    // stays empty.
    Terminated(r.data, std::min<std::uint32_t>(*r.dataLength, 9), owner);
    // Accepted modes: 0 normal, -2 read-only, -4 exclusive.
    if (r.keyNumber != 0 && r.keyNumber != kOpenReadOnly && r.keyNumber != kOpenExclusive)
        return kInvalidOperation;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? kFileNotFound : kInvalidFileName;
    // Files are shared by device and inode, so two paths to the same file share one SharedFile,
    // its locks and its transaction state.
    const std::string identity = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    const bool exclusive = r.keyNumber == kOpenExclusive;

    std::unique_lock lock(mutex_);
    std::shared_ptr<SharedFile> shared;
    if (auto it = files_.find(identity); it != files_.end()) {
        shared = it->second;
        // An exclusive holder refuses every other opener, and an exclusive request refuses a file
        // that is already open.
        if (shared->exclusive || exclusive)
            return kFileInUse;
    } else {
        shared = std::make_shared<SharedFile>();
        shared->identity = identity;
        shared->file = std::make_unique<EngineFile>(io_, options_.pager);
        // A file that fails to open is never registered in files_.
        if (const Status s = shared->file->Open(path); s != kOk) {
            shared->file->Close();
            return s;
        }
        files_[identity] = shared;
    }
    // The file mutex is taken while mutex_ is still held, in keeping with the lock order.
    std::unique_lock fileLock(shared->mutex);
    // Closes and forgets a file that would otherwise stay registered with no handle and no
    // transaction, for example a freshly opened file whose owner check failed.
    auto release = [&](std::int16_t status) {
        if (shared->handles == 0 && !shared->transaction) {
            shared->file->Close();
            files_.erase(identity);
        }
        return status;
    };
    if (!shared->file->OwnerMatches(owner))
        return release(kWrongOwner);
    // An exclusive open also takes the pager's change lock; if that fails, the open fails too.
    if (exclusive)
        if (const Status s = shared->file->Pages().LockForChange(); s != kOk)
            return release(s);
    auto handle = std::make_shared<Handle>();
    handle->id = nextHandle_++;
    handle->shared = shared;
    handle->client = r.client;
    handle->readOnly = r.keyNumber == kOpenReadOnly;
    shared->handles++;
    shared->exclusive = exclusive;
    handles_[handle->id] = handle;
    // Layout: bytes 0..3 magic, 4..11 handle id, 12..15 check, the rest zero.
    std::memset(r.position, 0, kPositionBlockSize);
    std::memcpy(r.position, kBlockMagic, 4);
    Store64(r.position + 4, handle->id);
    Store32(r.position + 12, BlockCheck(handle->id, tag_));
    *r.dataLength = 0;
    return kOk;
}

bool Engine::InTransaction(const ClientId& client)
{
    std::lock_guard lock(clientsMutex_);
    auto it = clients_.find(client);
    return it != clients_.end() && it->second.inTransaction;
}

std::int16_t Engine::OnHandle(Request& r)
{
    {
        std::lock_guard lock(mutex_);
        // The magic, then the check, then the live handle table must all agree; otherwise the call
        // is treated as being on an unopened file.
        if (std::memcmp(r.position, kBlockMagic, 4) != 0)
            return kFileNotOpen;
        const std::uint64_t id = Load64(r.position + 4);
        if (Load32(r.position + 12) != BlockCheck(id, tag_))
            return kFileNotOpen;
        auto it = handles_.find(id);
        if (it == handles_.end())
            return kFileNotOpen;
        r.handle = it->second;
    }
    // Close does not wait for another client's transaction on the file.
    if (r.op == kOpClose)
        return Close(r);
    r.shared = r.handle->shared.get();
    std::unique_lock fileLock(r.shared->mutex);
    // files changed in another client's transaction wait for its end
    const ClientId me = r.handle->client;
    if (r.shared->transaction && *r.shared->transaction != me &&
        !r.shared->released.wait_for(fileLock, options_.lockWait, [&] {
            return !r.shared->transaction || *r.shared->transaction == me;
        }))
        return kFileInUse;
    r.client = me;
    r.shared->file->Pages().Trim();
    return Dispatch(r);
}

std::int16_t Engine::Dispatch(Request& r)
{
    switch (r.op) {
    case kOpInsert:
    case kOpUpdate:
    case kOpDelete:
        return Change(r);
    case kOpGetEqual:
    case kOpGetNext:
    case kOpGetPrevious:
    case kOpGetGreater:
    case kOpGetGreaterOrEqual:
    case kOpGetLess:
    case kOpGetLessOrEqual:
    case kOpGetFirst:
    case kOpGetLast:
        return KeyedGet(r);
    case kOpStat:
        return Stat(r);
    case kOpGetPosition:
        return GetPosition(r);
    case kOpGetDirect:
        // Key number -2 turns get direct into the chunk read.
        return r.keyNumber == kChunkKey ? GetChunk(r) : GetDirect(r);
    case kOpStepNext:
    case kOpStepFirst:
    case kOpStepLast:
    case kOpStepPrevious:
        return Step(r);
    case kOpGetNextExtended:
    case kOpGetPreviousExtended:
    case kOpStepNextExtended:
    case kOpStepPreviousExtended:
        return Extended(r);
    case kOpGetByPercentage:
        return Percentage(r);
    case kOpFindPercentage:
        return FindPercentage(r);
    case kOpUpdateChunk:
        return UpdateChunk(r);
    default:
        return kInvalidOperation;
    }
}

// singleOnly keeps multi-record locks. Waiters are woken only if something was actually removed.
void Engine::ReleaseLocks(SharedFile& shared, std::uint64_t handle, bool singleOnly)
{
    bool any = false;
    for (auto it = shared.locks.begin(); it != shared.locks.end();)
        if (it->second.handle == handle && (!singleOnly || !it->second.multi)) {
            it = shared.locks.erase(it);
            any = true;
        } else {
            ++it;
        }
    if (any)
        shared.released.notify_all();
}

// Locks owned by the same client do not count, even if another of its handles took them.
bool Engine::LockedByOther(Request& r, std::uint32_t address)
{
    auto it = r.shared->locks.find(address);
    return it != r.shared->locks.end() && it->second.client != r.client;
}

std::int16_t Engine::TakeLock(Request& r, std::uint32_t address)
{
    // Bias 0 takes no lock and ignores other clients' locks.
    if (r.bias == 0)
        return kOk;
    if (LockedByOther(r, address)) {
        // Biases 100 and 300 wait; 200 and 400 fail at once.
        if (!r.LockWait())
            return kRecordLocked;
        // OnHandle already holds the file mutex. The unique_lock adopts it so wait_for can release
        // and retake it, and release() afterwards leaves it locked for the caller.
        std::unique_lock wait(r.shared->mutex, std::adopt_lock);
        const bool freed =
            r.shared->released.wait_for(wait, options_.lockWait, [&] { return !LockedByOther(r, address); });
        wait.release();
        if (!freed)
            return kRecordLocked;
    }
    // A single lock replaces this handle's earlier single locks, while a multi lock is added
    // alongside them.
    if (!r.MultiLock())
        ReleaseLocks(*r.shared, r.handle->id, true);
    // Replaces any lock at this address, which can only be the same client's, and records this
    // handle as its holder.
    r.shared->locks[address] = Lock{r.client, r.handle->id, r.MultiLock()};
    return kOk;
}

std::int16_t Engine::Close(Request& r)
{
    // The copy keeps the SharedFile alive after the handle is erased below.
    std::shared_ptr<SharedFile> shared = r.handle->shared;
    {
        // Locks are released before mutex_ is taken, because mutex_ must never be taken while a
        // file mutex is held.
        std::lock_guard fileLock(shared->mutex);
        ReleaseLocks(*shared, r.handle->id, false);
    }
    {
        std::lock_guard lock(mutex_);
        handles_.erase(r.handle->id);
        std::memset(r.position, 0, kPositionBlockSize);
        std::lock_guard fileLock(shared->mutex);
        shared->handles--;
        shared->exclusive = false;
        // The file stays open while other handles or a pending transaction still refer to it.
        if (shared->handles > 0 || shared->transaction)
            return kOk;
        files_.erase(shared->identity);
    }
    // The close happens outside mutex_, so other files' calls are not held up by it.
    std::lock_guard fileLock(shared->mutex);
    const Status s = shared->file->Close();
    *r.dataLength = 0;
    return s;
}

void Engine::JoinTransaction(Request& r)
{
    std::lock_guard lock(clientsMutex_);
    // Marks the file as held by this client's transaction, which makes other clients' operations
    // on it wait in OnHandle.
    clients_[r.client].changed.insert(r.handle->shared);
    r.shared->transaction = r.client;
}

void Engine::CloseShared(const std::shared_ptr<SharedFile>& shared)
{
    {
        std::lock_guard lock(mutex_);
        if (shared->handles > 0 || shared->transaction)
            return;
        files_.erase(shared->identity);
    }
    std::lock_guard fileLock(shared->mutex);
    shared->file->Close();
}

std::int16_t Engine::Transaction(Request& r)
{
    std::set<std::shared_ptr<SharedFile>> changed;
    {
        std::lock_guard lock(clientsMutex_);
        ClientState& state = clients_[r.client];
        // Begin only sets a flag; files join the transaction later, through JoinTransaction at
        // their first change.
        if (r.op == kOpBeginTransaction) {
            if (state.inTransaction)
                return kTransactionState;
            state.inTransaction = true;
            return kOk;
        }
        if (!state.inTransaction)
            return kTransactionState;
        changed.swap(state.changed);
        // The client's state is removed before files are committed, so a new begin from the same
        // client can start at once.
        clients_.erase(r.client);
    }
    Status result = kOk;
    for (const auto& shared : changed) {
        {
            std::lock_guard fileLock(shared->mutex);
            if (r.op == kOpEndTransaction) {
                // Every file is committed, even after an earlier commit failed; only the first
                // error is returned.
                if (const Status s = shared->file->Pages().CommitTransaction(); s != kOk && result == kOk)
                    result = s;
            } else {
                shared->file->Pages().AbortTransaction();
            }
            // Clearing the owner and notifying wakes operations waiting in OnHandle or TakeLock.
            shared->transaction.reset();
            shared->released.notify_all();
        }
        // Files whose last handle closed during the transaction are closed here.
        CloseShared(shared);
    }
    return result;
}

void Engine::Stop()
{
    // The maps are swapped out under their mutexes and processed afterwards, so no engine-wide
    // mutex is held while files close.
    std::map<ClientId, ClientState> clients;
    std::map<std::string, std::shared_ptr<SharedFile>> files;
    {
        std::lock_guard lock(mutex_);
        files.swap(files_);
        handles_.clear();
    }
    {
        std::lock_guard lock(clientsMutex_);
        clients.swap(clients_);
    }
    for (auto& [id, state] : clients)
        for (const auto& shared : state.changed) {
            std::lock_guard fileLock(shared->mutex);
            shared->file->Pages().AbortTransaction();
            shared->transaction.reset();
        }
    for (auto& [identity, shared] : files) {
        std::lock_guard fileLock(shared->mutex);
        // Every registered file aborts any pending transaction work before closing. Position
        // blocks callers still hold then fail in OnHandle, because handles_ is empty.
        shared->file->Pages().AbortTransaction();
        shared->file->Close();
        shared->handles = 0;
        shared->locks.clear();
        shared->released.notify_all();
    }
}

} // namespace btrv
