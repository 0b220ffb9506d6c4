// Statuses the engine answers. The first group keeps the meaning callers test
// by number; the second group are the engine's own numbers.
#pragma once

#include <cstdint>

namespace btrv {

// Status is a signed 16-bit enum, the same width as the status the exported entry points return,
// so every value here passes through unchanged.
enum Status : std::int16_t {
    kOk = 0,
    kInvalidOperation = 1,
    kFileNotOpen = 3,
    kKeyNotFound = 4,
    kInvalidPositioning = 8,
    kEndOfFile = 9,
    kNotLoaded = 20, // answered by the binding, never by the engine
    kDataBufferTooShort = 22,
    kOperationNotAllowed = 41,
    kInvalidRecordAddress = 43,
    kFileAlreadyExists = 59,
    kRejectCountReached = 60,
    kFilterLimitReached = 64,
    kLostPosition = 82,

    kFileNotFound = 101,
    kNotAnEngineFile = 102,
    kDamagedFile = 103,
    kWrongOwner = 104,
    kDuplicateKey = 105,
    kKeyNotModifiable = 106,
    kFileInUse = 107,
    kRecordLocked = 108,
    kInvalidDescriptor = 109,
    kIoError = 110,
    kDiskFull = 111,
    kInvalidKeyNumber = 112,
    kInvalidDataLength = 113,
    kReadOnlyFile = 114,
    kTransactionState = 115,
    kInvalidFileName = 116,
    kChunkOutOfRange = 117,
};

// The message of a status; "Unknown status" for a number the engine never answers.
inline const char* StatusMessage(int status)
{
    // The parameter is a plain int, so a caller can pass a raw status from any source; a number
    // without a case falls through the switch.
    switch (status) {
    case kOk: return "Success";
    case kInvalidOperation: return "Invalid operation";
    case kFileNotOpen: return "File not open";
    case kKeyNotFound: return "Key value not found";
    case kInvalidPositioning: return "Invalid positioning";
    case kEndOfFile: return "End of file";
    case kNotLoaded: return "Engine not loaded";
    case kDataBufferTooShort: return "Data buffer too short";
    case kOperationNotAllowed: return "Operation not allowed";
    case kInvalidRecordAddress: return "Invalid record address";
    case kFileAlreadyExists: return "File already exists";
    case kRejectCountReached: return "Reject count reached";
    case kFilterLimitReached: return "Filter limit reached";
    case kLostPosition: return "Lost position";
    case kFileNotFound: return "File not found";
    case kNotAnEngineFile: return "Not an engine file";
    case kDamagedFile: return "Damaged file";
    case kWrongOwner: return "Wrong owner name";
    case kDuplicateKey: return "Duplicate key value";
    case kKeyNotModifiable: return "Key not modifiable";
    case kFileInUse: return "File in use";
    case kRecordLocked: return "Record locked";
    case kInvalidDescriptor: return "Invalid descriptor";
    case kIoError: return "I/O error";
    case kDiskFull: return "Disk full";
    case kInvalidKeyNumber: return "Invalid key number";
    case kInvalidDataLength: return "Data length does not fit the record";
    case kReadOnlyFile: return "File opened read-only";
    case kTransactionState: return "Transaction not allowed in this state";
    case kInvalidFileName: return "Invalid file name";
    case kChunkOutOfRange: return "Chunk outside the record";
    }
    // This is reached for every number the enum does not name, including negatives and the gaps
    // such as 2, 83 or 100, and also for 118 and above.
    return "Unknown status";
}

} // namespace btrv
