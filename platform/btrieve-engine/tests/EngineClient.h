// Calls into an engine of the static library, for tests that need their own
// engine: crash and process tests.
#pragma once

#include "BtrvEngine.h"

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace enginetest {

using Bytes = std::string;

// Writes the low n bytes of v in little-endian order. Le(0x0102, 4) gives the bytes 02 01 00 00.
inline Bytes Le(std::uint64_t v, int n)
{
    Bytes b(std::size_t(n), '\0');
    for (int i = 0; i < n; ++i)
        b[std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
    return b;
}

// Gives an empty string when the file cannot be opened.
inline Bytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteAll(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Reads 4 bytes at `at` as little-endian. The loop starts at byte at+3, which ends up in the top
// bits; the caller must have at+4 bytes.
inline std::uint32_t Le32(const Bytes& b, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | std::uint8_t(b[at + std::size_t(i)]);
    return v;
}

// Stat-layout create descriptor of a file: record of `length` bytes, key 0 an
// integer at 1 (unique, modifiable), key 1 a string of 8 at 5 (duplicates,
// modifiable).
inline Bytes TwoKeySpec(std::uint16_t length, std::uint16_t flags = 1)
{
    // The buffer is a 16-byte file part and one 16-byte part per key, so two keys make 48 bytes.
    // The file part holds the record length at 0, the key count at 4 and the flags at 10. Each key
    // part holds position, length, a flags word and one byte at +10.
    Bytes s(16 + 32, '\0');
    auto put16 = [&](std::size_t at, std::uint16_t v) {
        s[at] = char(v & 0xFF);
        s[at + 1] = char(v >> 8);
    };
    put16(0, length);
    s[4] = 2;
    put16(10, flags);
    put16(16, 1), put16(18, 4), put16(20, 0x0102), s[26] = 1;
    put16(32, 5), put16(34, 8), put16(36, 0x0103), s[42] = 0;
    return s;
}

class EngineClient {
public:
    // The number goes into byte 14 of the client id, which is otherwise zero, so two clients
    // differ only in that byte.
    EngineClient(btrv::Engine& engine, std::uint8_t number = 1) : engine_(engine) { id_[14] = number; }

    // The engine gets the data buffer's size as the length and writes a length back. The data is
    // cut to that length but never grown: a 70000-byte buffer that receives a 40-byte record comes
    // back as 40 bytes. The key buffer is sized to 256 bytes, 255 of which are offered to the
    // engine.
    std::int16_t Call(std::uint16_t op, Bytes& data, std::int8_t key, Bytes* keyBuffer = nullptr)
    {
        Bytes& k = keyBuffer ? *keyBuffer : key_;
        k.resize(256, '\0');
        std::uint32_t length = std::uint32_t(data.size());
        const std::int16_t s = engine_.Call(op, position_.data(), reinterpret_cast<std::uint8_t*>(data.data()),
                                            &length, reinterpret_cast<std::uint8_t*>(k.data()), 255, key, id_.data());
        data.resize(std::min<std::size_t>(length, data.size()));
        return s;
    }
    // The path travels in the key buffer and the descriptor as data, with key number -1.
    std::int16_t Create(const std::string& path, Bytes spec)
    {
        Bytes key = path;
        return Call(btrv::kOpCreate, spec, -1, &key);
    }
    // Passes the path as the key and a single zero byte as the data.
    std::int16_t Open(const std::string& path)
    {
        Bytes key = path, owner(1, '\0');
        return Call(btrv::kOpOpen, owner, 0, &key);
    }
    std::int16_t Close()
    {
        Bytes d(1, '\0');
        return Call(btrv::kOpClose, d, 0);
    }
    // `value` is the key searched with. `last` is grown to 70000 bytes first so long records fit,
    // then cut to the length returned.
    std::int16_t Get(std::uint16_t op, std::int8_t key, const Bytes& value = {})
    {
        key_ = value;
        last.assign(70000, '\0');
        return Call(op, last, key, &key_);
    }
    // Copies the row into `last` so the engine can write back into that buffer.
    std::int16_t Simple(std::uint16_t op, Bytes data, std::int8_t key = 0)
    {
        last = data;
        return Call(op, last, key);
    }
    // Every record in physical order, then each key's order of ids.
    Bytes Snapshot()
    {
        Bytes out;
        for (std::int16_t s = Get(btrv::kOpStepFirst, -1); s == 0; s = Get(btrv::kOpStepNext, -1))
            out += Le(last.size(), 4) + last;
        for (std::int8_t key : {0, 1}) {
            out += "|";
            for (std::int16_t s = Get(btrv::kOpGetFirst, key); s == 0; s = Get(btrv::kOpGetNext, key))
                out += last.substr(0, 4);
        }
        return out;
    }

    // Holds the data buffer of the most recent Get or Simple, cut to the returned length.
    Bytes last;

private:
    btrv::Engine& engine_;
    std::array<std::uint8_t, 16> id_{};
    // Passed as the position block of every call, so it carries from Open through the calls that
    // follow.
    std::array<std::uint8_t, 128> position_{};
    Bytes key_;
};

} // namespace enginetest
