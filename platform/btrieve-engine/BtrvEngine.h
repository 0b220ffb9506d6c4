// The engine: open files shared by every client of the process, position
// blocks, record locks and transactions, and the operations by code.
#pragma once

#include "BtrvFile.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

namespace btrv {

using ClientId = std::array<std::uint8_t, 16>;

enum Operation : std::uint16_t {
    kOpOpen = 0,
    kOpClose = 1,
    kOpInsert = 2,
    kOpUpdate = 3,
    kOpDelete = 4,
    kOpGetEqual = 5,
    kOpGetNext = 6,
    kOpGetPrevious = 7,
    kOpGetGreater = 8,
    kOpGetGreaterOrEqual = 9,
    kOpGetLess = 10,
    kOpGetLessOrEqual = 11,
    kOpGetFirst = 12,
    kOpGetLast = 13,
    kOpCreate = 14,
    kOpStat = 15,
    kOpBeginTransaction = 19,
    kOpEndTransaction = 20,
    kOpAbortTransaction = 21,
    kOpGetPosition = 22,
    kOpGetDirect = 23,
    kOpStepNext = 24,
    kOpStop = 25,
    kOpStepFirst = 33,
    kOpStepLast = 34,
    kOpStepPrevious = 35,
    kOpGetNextExtended = 36,
    kOpGetPreviousExtended = 37,
    kOpStepNextExtended = 38,
    kOpStepPreviousExtended = 39,
    kOpGetByPercentage = 44,
    kOpFindPercentage = 45,
    kOpUpdateChunk = 53,
};

constexpr std::size_t kPositionBlockSize = 128;
constexpr std::int8_t kChunkKey = -2;
constexpr std::int8_t kOpenReadOnly = -2;
constexpr std::int8_t kOpenExclusive = -4;
constexpr std::uint32_t kChunkDirect = 0x80000000u;
constexpr std::uint32_t kChunkTruncate = 0x80000004u;

struct EngineOptions {
    IoLayer* io = nullptr; // null: the real files
    PagerOptions pager;
    std::chrono::milliseconds lockWait{5000}; // bound of waiting reads and transactions
};

// Reads VORNAL_BTRV_SYNC ("1": sync the log at every change) and
// VORNAL_BTRV_CACHE_PAGES (the page cache's fixed size).
EngineOptions OptionsFromEnvironment();

class Engine {
public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // One call: operation (code plus lock bias), position block (128 bytes),
    // data buffer and its length (in and out), key buffer and its length, key
    // number, client (null: the default client).
    std::int16_t Call(std::uint16_t operation, std::uint8_t* positionBlock, std::uint8_t* data,
                      std::uint32_t* dataLength, std::uint8_t* key, std::uint8_t keyLength, std::int8_t keyNumber,
                      const std::uint8_t* client);

    // Aborts every transaction and closes every file.
    void Stop();

    struct Request;

    // the engine's own state, public for its operation files
    struct Lock {
        ClientId client;
        std::uint64_t handle;
        bool multi;
    };
    struct SharedFile {
        std::string identity;
        std::unique_ptr<EngineFile> file;
        std::mutex mutex;
        std::condition_variable released;
        int handles = 0;
        bool exclusive = false;
        std::optional<ClientId> transaction; // the client whose transaction changed the file
        std::map<std::uint32_t, Lock> locks;
    };
    struct Handle {
        std::uint64_t id = 0;
        std::shared_ptr<SharedFile> shared;
        ClientId client{};
        bool readOnly = false;
        // position
        bool positioned = false; // on a record (address valid)
        std::uint32_t address = 0;
        int key = -1;            // key of `entry`
        std::string entry;       // last tree entry visited on `key`
        std::string record;      // the last record read, its buffer reused
    };
    struct ClientState {
        bool inTransaction = false;
        std::set<std::shared_ptr<SharedFile>> changed;
    };

private:

    std::int16_t Open(Request& r);
    std::int16_t Create(Request& r);
    std::int16_t Close(Request& r);
    std::int16_t Transaction(Request& r);
    std::int16_t OnHandle(Request& r);
    std::int16_t Dispatch(Request& r);
    std::int16_t Change(Request& r);
    std::int16_t KeyedGet(Request& r);
    std::int16_t Step(Request& r);
    std::int16_t Stat(Request& r);
    std::int16_t GetPosition(Request& r);
    std::int16_t GetDirect(Request& r);
    std::int16_t GetChunk(Request& r);
    std::int16_t UpdateChunk(Request& r);
    std::int16_t Percentage(Request& r);
    std::int16_t FindPercentage(Request& r);
    std::int16_t Extended(Request& r);

    // Reads the record at `address` into the caller's buffers, takes the lock
    // the bias asks for and moves the position there.
    std::int16_t Deliver(Request& r, std::uint32_t address, int key, const std::string& entry);
    std::int16_t TakeLock(Request& r, std::uint32_t address);
    bool LockedByOther(Request& r, std::uint32_t address);
    void ReleaseLocks(SharedFile& shared, std::uint64_t handle, bool singleOnly);
    bool InTransaction(const ClientId& client);
    void JoinTransaction(Request& r);
    void CloseShared(const std::shared_ptr<SharedFile>& shared);
    void Reposition(Request& r, std::uint32_t address, int key);
    // Gives the handle its entry on `key` from the record it stands on; false
    // when it stands on none or the record is not in the key.
    bool StandOn(Request& r, int key);

    EngineOptions options_;
    IoLayer& io_;
    // Lock order: mutex_, then a file's mutex, then clientsMutex_.
    std::mutex mutex_; // handles_, files_
    std::unordered_map<std::uint64_t, std::shared_ptr<Handle>> handles_;
    std::map<std::string, std::shared_ptr<SharedFile>> files_;
    std::mutex clientsMutex_;
    std::map<ClientId, ClientState> clients_;
    std::uint64_t nextHandle_ = 1;
    std::uint32_t tag_; // ties position blocks to this engine
};

} // namespace btrv
