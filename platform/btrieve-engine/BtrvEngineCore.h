// What the engine's operation files share: one call's parameters.
#pragma once

#include "BtrvEngine.h"

#include <cstring>

namespace btrv {

// Holds one call's parameters and, once OnHandle has resolved them, the handle and its shared
// file. File and ValidKey need `shared` to be set.
struct Engine::Request {
    std::uint16_t op = 0;
    int bias = 0; // 0, 100, 200, 300, 400
    std::uint8_t* position = nullptr;
    std::uint8_t* data = nullptr;
    std::uint32_t* dataLength = nullptr;
    std::uint8_t* key = nullptr;
    std::uint8_t keyLength = 0;
    std::int8_t keyNumber = 0;
    ClientId client{};
    std::shared_ptr<Handle> handle;
    SharedFile* shared = nullptr;

    EngineFile& File() const { return *shared->file; }
    bool ValidKey(int k) const { return k >= 0 && std::size_t(k) < File().Spec().keys.size(); }
    // Biases 100 and 300 wait for a busy record; 300 and 400 keep multiple record locks.
    bool LockWait() const { return bias == 100 || bias == 300; }
    bool MultiLock() const { return bias >= 300; }
    // Copies what fits of `bytes` into the data buffer; 22 when not all fits.
    std::int16_t Answer(const std::string& bytes) const
    {
        // Example: a 100-byte record and a 60-byte buffer copy 60 bytes, set the length to 60 and
        // return 22.
        const std::size_t n = std::min<std::size_t>(bytes.size(), *dataLength);
        if (n)
            std::memcpy(data, bytes.data(), n);
        *dataLength = std::uint32_t(n);
        return n < bytes.size() ? kDataBufferTooShort : kOk;
    }
    void PutKey(const std::string& raw) const
    {
        // The key buffer receives at most keyLength bytes, and a longer key is cut off.
        if (key && keyLength)
            std::memcpy(key, raw.data(), std::min<std::size_t>(raw.size(), keyLength));
    }
};

} // namespace btrv
