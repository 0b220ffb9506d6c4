// The binding to the engine library: loaded at run time by name, three entry
// points resolved by name, and the two call routines every operation passes
// through. Loading, unloading and reading the entry points take one lock; a
// failed load is tried again at the next call.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace vornal {

// operation codes
constexpr std::uint16_t B_OPEN = 0;
constexpr std::uint16_t B_CLOSE = 1;
constexpr std::uint16_t B_INSERT = 2;
constexpr std::uint16_t B_UPDATE = 3;
constexpr std::uint16_t B_DELETE = 4;
constexpr std::uint16_t B_GET_EQUAL = 5;
constexpr std::uint16_t B_GET_NEXT = 6;
constexpr std::uint16_t B_GET_PREVIOUS = 7;
constexpr std::uint16_t B_GET_GREATER = 8;
constexpr std::uint16_t B_GET_GE = 9;
constexpr std::uint16_t B_GET_LESS = 10;
constexpr std::uint16_t B_GET_LE = 11;
constexpr std::uint16_t B_GET_FIRST = 12;
constexpr std::uint16_t B_GET_LAST = 13;
constexpr std::uint16_t B_CREATE = 14;
constexpr std::uint16_t B_STAT = 15;
constexpr std::uint16_t B_BEGIN_TRAN = 19;
constexpr std::uint16_t B_END_TRAN = 20;
constexpr std::uint16_t B_ABORT_TRAN = 21;
constexpr std::uint16_t B_GET_POSITION = 22;
constexpr std::uint16_t B_GET_DIRECT = 23;
constexpr std::uint16_t B_STEP_NEXT = 24;
constexpr std::uint16_t B_STOP = 25;
constexpr std::uint16_t B_STEP_FIRST = 33;
constexpr std::uint16_t B_STEP_LAST = 34;
constexpr std::uint16_t B_STEP_PREVIOUS = 35;
constexpr std::uint16_t B_GET_NEXT_EXTENDED = 36;
constexpr std::uint16_t B_GET_PREV_EXTENDED = 37;
constexpr std::uint16_t B_STEP_NEXT_EXT = 38;
constexpr std::uint16_t B_STEP_PREVIOUS_EXT = 39;
constexpr std::uint16_t B_SEEK_PERCENT = 44;
constexpr std::uint16_t B_FIND_PERCENT = 45;
constexpr std::uint16_t B_CHUNK_UPDATE = 53;

// lock biases
constexpr std::uint16_t B_SINGLE_WAIT_LOCK = 100;
constexpr std::uint16_t B_SINGLE_NOWAIT_LOCK = 200;
constexpr std::uint16_t B_MULTIPLE_WAIT_LOCK = 300;
constexpr std::uint16_t B_MULTIPLE_NOWAIT_LOCK = 400;

// key numbers and open modes
constexpr std::int8_t B_NO_INDEX = -1;
constexpr std::int8_t B_CHUNK_KEY = -2;
constexpr std::int8_t B_OPEN_NORMAL = 0;
constexpr std::int8_t B_OPEN_READONLY = -2;
constexpr std::int8_t B_OPEN_EXCLUSIVE = -4;

// statuses the system tests by number
constexpr std::int16_t B_NO_ERROR = 0;
constexpr std::int16_t B_INVALID_FUNCTION = 1;
constexpr std::int16_t B_FILE_NOT_OPEN = 3;
constexpr std::int16_t B_KEY_VALUE_NOT_FOUND = 4;
constexpr std::int16_t B_INVALID_POSITIONING = 8;
constexpr std::int16_t B_END_OF_FILE = 9;
constexpr std::int16_t B_RECORD_MANAGER_INACTIVE = 20;
constexpr std::int16_t B_DATA_BUFFER_LENGTH = 22;
constexpr std::int16_t B_OPERATION_NOT_ALLOWED = 41;
constexpr std::int16_t B_INVALID_RECORD_ADDRESS = 43;
constexpr std::int16_t B_FILE_ALREADY_EXISTS = 59;
constexpr std::int16_t B_REJECT_COUNT_REACHED = 60;
constexpr std::int16_t B_FILTER_LIMIT_REACHED = 64;
constexpr std::int16_t B_LOST_POSITION = 82;

constexpr int B_POSITION_BLOCK_SIZE = 128;
constexpr int B_CLIENT_ID_SIZE = 16;
constexpr std::uint8_t B_KEY_BUFFER_LENGTH = 255;

// Lock flags of reads and the bias they add to the operation code.
enum TLockFlag : unsigned { tfSingleLock = 1, tfMultiLock = 2, tfWait = 4 };
using TLockFlags = unsigned;
// tfMultiLock removes tfSingleLock.
TLockFlags NormalizeLockFlags(TLockFlags flags);
// 100 single waiting, 200 single, 300 multi waiting, 400 multi, else 0.
std::uint16_t LockBias(TLockFlags flags);

using TBtrCall = std::int16_t (*)(std::uint16_t operation, void* positionBlock, void* dataBuffer,
                                  std::uint32_t* dataLength, void* keyBuffer, std::uint8_t keyLength,
                                  std::int8_t keyNumber);
using TBtrCallId = std::int16_t (*)(std::uint16_t operation, void* positionBlock, void* dataBuffer,
                                    std::uint32_t* dataLength, void* keyBuffer, std::uint8_t keyLength,
                                    std::int8_t keyNumber, std::uint8_t* clientId);
using TBtrCallback = std::int16_t (*)(std::uint16_t, std::uint16_t, void*, void**, void*, void*);

struct TBtrieveEntryPoints {
    TBtrCall call = nullptr;
    TBtrCallId callId = nullptr;
    TBtrCallback callback = nullptr;
};

std::int16_t BtrieveCall(std::uint16_t operation, void* positionBlock, void* dataBuffer, std::uint16_t& dataLength,
                         void* keyBuffer, std::int8_t keyNumber);
std::int16_t BtrieveCallWithClient(std::uint16_t operation, void* positionBlock, void* dataBuffer,
                                   std::uint16_t& dataLength, void* keyBuffer, std::int8_t keyNumber,
                                   void* clientId);

// 0, or 20 when the library cannot be loaded or lacks an entry point.
std::int16_t LoadBtrieveLibrary();
void UnloadBtrieveLibrary();
// The file loaded: VORNAL_BTRV_LIBRARY when set, else "libwbtrv32.so" by
// name (the programs of the build find the build's library).
QString BtrieveLibraryName();

// Tests: routes every call to these entry points instead of the library;
// nullopt goes back to the library.
void SetBtrieveEngineForTests(std::optional<TBtrieveEntryPoints> engine);

} // namespace vornal
