// Small engine files for the tests, made and used through the binding and
// the built engine library.
#pragma once

#include "BTRVAPI32.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace btrvtest {

using Bytes = std::string;

// One key segment as CreateSpec writes it into a 16-byte key descriptor: position counts from 1,
// so a field at byte offset 4 has position 5, and type and nullValue go to bytes 10 and 11 of the
// entry.
struct Segment {
    std::uint16_t position; // from 1
    std::uint16_t length;
    std::uint16_t flags;
    std::uint8_t type = 0;
    std::uint8_t nullValue = 0;
};

// Little-endian: 0x1234 puts 0x34 at `at` and 0x12 at at+1. The string must already reach at+1,
// because nothing here grows it.
inline void Put16(Bytes& b, std::size_t at, std::uint16_t v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}
inline void Put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}
inline std::uint16_t Get16(const Bytes& b, std::size_t at)
{
    // Each byte goes through uint8_t first so a char with its high bit set does not sign-extend
    // into the upper half: bytes FF 01 give 0x01FF.
    return std::uint16_t(std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8);
}
inline std::uint32_t Get32(const Bytes& b, std::size_t at)
{
    // The low 16 bits come from the first two bytes, the high 16 from the next two.
    return std::uint32_t(Get16(b, at)) | std::uint32_t(Get16(b, at + 2)) << 16;
}
// Writes the lowest n bytes of v, least significant first: Little(300, 2) gives 2C 01.
inline Bytes Little(std::uint64_t v, int n)
{
    Bytes b(std::size_t(n), '\0');
    for (int i = 0; i < n; ++i)
        b[std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
    return b;
}

// The record of the engine tests: id integer 4 at 1, name string 10 at 5,
// amount integer 2 at 15.
constexpr std::uint16_t kRecord = 16;

// Builds one kRecord-sized row of 4 + 10 + 2 bytes. The name is padded with spaces or cut to 10,
// so Row(7, "AB", 3) is 07 00 00 00, 'A', 'B', eight spaces, 03 00.
inline Bytes Row(std::int32_t id, const std::string& name, std::int16_t amount)
{
    Bytes n = name;
    n.resize(10, ' ');
    return Little(std::uint32_t(id), 4) + n + Little(std::uint16_t(amount), 2);
}

// The create descriptor: file and key descriptors in the Stat layout,
// optionally the fold table and the owner. `keys` counts the keys.
inline Bytes CreateSpec(std::uint16_t recordLength, std::uint16_t fileFlags, int keys,
                        const std::vector<Segment>& segments, const std::string& owner = {})
{
    // A 16-byte file descriptor followed by one 16-byte entry per segment. `keys` is passed apart
    // from the segment count because one key can span several segments.
    Bytes spec(16 + 16 * segments.size(), '\0');
    Put16(spec, 0, recordLength);
    Put16(spec, 2, 4096);
    spec[4] = char(keys);
    Put16(spec, 10, fileFlags);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const Segment& s = segments[i];
        const std::size_t at = 16 + 16 * i;
        Put16(spec, at, s.position);
        Put16(spec, at + 2, s.length);
        Put16(spec, at + 4, s.flags);
        spec[at + 10] = char(s.type);
        spec[at + 11] = char(s.nullValue);
    }
    // With an owner, a 256-byte fold table follows the descriptors, mapping 'a'..'z' to upper case
    // (97 becomes 65) and every other byte to itself. The NUL-terminated owner name comes after
    // the table.
    if (!owner.empty()) {
        Bytes fold(256, '\0');
        for (int c = 0; c < 256; ++c)
            fold[std::size_t(c)] = char(c >= 'a' && c <= 'z' ? c - 32 : c);
        spec += fold;
        spec += owner;
        spec.push_back('\0');
    }
    return spec;
}

// One client's view of one file.
class Client {
public:
    // Bytes 12 and 13 of the client id are 'T' and bytes 14 and 15 hold the number little-endian,
    // so Clients with different numbers present different ids. Each Client also keeps its own
    // position block.
    explicit Client(std::uint16_t number = 1)
    {
        id_[12] = 'T';
        id_[13] = 'T';
        id_[14] = std::uint8_t(number);
        id_[15] = std::uint8_t(number >> 8);
    }

    // The engine may change the length it receives, and that value is kept in lastLength. `data`
    // itself is not resized, so callers trim it themselves. When no key buffer is given, the
    // shared key_ is used, padded to 256 bytes.
    std::int16_t Call(std::uint16_t op, Bytes& data, std::int8_t key, Bytes* keyBuffer = nullptr)
    {
        std::uint16_t length = std::uint16_t(data.size());
        Bytes& k = keyBuffer ? *keyBuffer : key_;
        k.resize(256, '\0');
        const std::int16_t s =
            vornal::BtrieveCallWithClient(op, position_.data(), data.data(), length, k.data(), key, id_.data());
        lastLength = length;
        return s;
    }
    std::int16_t Create(const std::string& path, Bytes spec)
    {
        Bytes key = path;
        key.resize(256, '\0');
        return Call(vornal::B_CREATE, spec, -1, &key);
    }
    std::int16_t Open(const std::string& path, std::int8_t mode = 0, const std::string& owner = {})
    {
        Bytes key = path;
        key.resize(256, '\0');
        // The owner name is sent NUL-terminated, so an empty owner sends a single zero byte.
        Bytes data = owner;
        data.resize(owner.size() + 1, '\0');
        return Call(vornal::B_OPEN, data, mode, &key);
    }
    std::int16_t Close()
    {
        Bytes data(1, '\0');
        return Call(vornal::B_CLOSE, data, 0);
    }
    std::int16_t Insert(Bytes record, std::int8_t key = 0)
    {
        // The record is sent through `last`, so after the call `last` holds whatever the engine
        // left in the data buffer.
        last = record;
        const std::int16_t s = Call(vornal::B_INSERT, last, key);
        return s;
    }
    // A get: the record read goes to `last`, the key buffer to `key_`.
    std::int16_t Get(std::uint16_t op, std::int8_t key, const Bytes& keyValue = {}, std::size_t length = 4096)
    {
        key_ = keyValue;
        key_.resize(256, '\0');
        // The read buffer starts as `length` zero bytes and is cut to the length the engine
        // reports.
        last.assign(length, '\0');
        const std::int16_t s = Call(op, last, key, &key_);
        last.resize(lastLength);
        return s;
    }
    std::int16_t Update(Bytes record, std::int8_t key = 0)
    {
        last = record;
        return Call(vornal::B_UPDATE, last, key);
    }
    std::int16_t Delete(std::int8_t key = 0)
    {
        Bytes data(1, '\0');
        return Call(vornal::B_DELETE, data, key);
    }
    std::uint32_t Position()
    {
        Bytes data(4, '\0');
        // A failing call is recorded as a test failure but still returns whatever the buffer
        // holds, which is 0 if the engine wrote nothing.
        EXPECT_EQ(Call(vornal::B_GET_POSITION, data, 0), 0);
        return Get32(data, 0);
    }
    std::int16_t Transaction(std::uint16_t op)
    {
        Bytes data(1, '\0');
        return Call(op, data, 0);
    }
    const Bytes& KeyBuffer() const { return key_; }

    Bytes last;
    std::uint16_t lastLength = 0;

private:
    std::array<std::uint8_t, 16> id_{};
    // Passed to every call, this block carries the engine's position from one operation to the
    // next for this client.
    std::array<char, 128> position_{};
    Bytes key_ = Bytes(256, '\0');
};

} // namespace btrvtest
