// A small valid engine file made once per fuzzer process, and a scratch path
// to write variants of it to.
#pragma once

#include "BtrvEngine.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace btrvfuzz {

// The static is set once per process. The temporary folder is made on the first call, and /tmp is
// used if mkdtemp fails.
inline const std::string& ScratchPath()
{
    static const std::string path = [] {
        char folder[] = "/tmp/btrvfuzzXXXXXX";
        const char* made = ::mkdtemp(folder);
        return std::string(made ? made : "/tmp") + "/file.btr";
    }();
    return path;
}

// Removes the ".vwal" file beside the path before writing, so no companion file from an earlier
// variant stays next to the new bytes.
inline void WriteFile(const std::string& path, const std::string& bytes)
{
    ::unlink((path + ".vwal").c_str());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// 150 records of 24 bytes: key 0 integer, key 1 a descending case-insensitive
// string with duplicates, key 2 a segmented key with null values kept out;
// every 25th record has a tail of 5000 bytes.
inline const std::string& ValidFile()
{
    // Built on the first call: the engine creates and fills the file at the scratch path, and its
    // bytes are read into memory. Later variants overwrite that same path, so the copy in memory
    // is the only lasting one.
    static const std::string bytes = [] {
        const std::string path = ScratchPath();
        ::unlink(path.c_str());
        // The key count is 3, yet there are four 16-byte key parts after the 16-byte file part.
        // The last two belong to key 2, which is described as segmented.
        std::string spec(16 + 4 * 16, '\0');
        auto put16 = [&](std::size_t at, unsigned v) {
            spec[at] = char(v & 0xFF);
            spec[at + 1] = char(v >> 8);
        };
        put16(0, 24), spec[4] = 3, put16(10, 1);
        put16(16, 1), put16(18, 4), put16(20, 0x0102), spec[26] = 1;
        put16(32, 5), put16(34, 8), put16(36, 0x0543), spec[42] = 0;
        put16(48, 13), put16(50, 2), put16(52, 0x0319), spec[58] = 14;
        put16(64, 15), put16(66, 4), put16(68, 0x0309), spec[74] = 11;
        btrv::Engine engine;
        std::uint8_t block[128] = {}, client[16] = {};
        std::string key = path;
        key.resize(256, '\0');
        std::uint32_t length = std::uint32_t(spec.size());
        engine.Call(btrv::kOpCreate, block, reinterpret_cast<std::uint8_t*>(spec.data()), &length,
                    reinterpret_cast<std::uint8_t*>(key.data()), 255, -1, client);
        std::string owner(1, '\0');
        length = 1;
        engine.Call(btrv::kOpOpen, block, reinterpret_cast<std::uint8_t*>(owner.data()), &length,
                    reinterpret_cast<std::uint8_t*>(key.data()), 255, 0, client);
        // Bytes 0 to 3 hold the id in little-endian order. Bytes 4 to 11 hold one letter eight
        // times, upper case when id % 3 is 0: id 27 gives 'B', id 28 gives 'c'. Byte 12 is id % 5
        // and byte 14 is 'z' - id % 7.
        for (unsigned id = 1; id <= 150; ++id) {
            std::string row(24, '\0');
            for (int i = 0; i < 4; ++i)
                row[std::size_t(i)] = char((id >> (8 * i)) & 0xFF);
            row.replace(4, 8, std::string(8, char(id % 3 ? 'a' + id % 26 : 'A' + id % 26)));
            row[12] = char(id % 5);
            row[14] = char('z' - id % 7);
            // Ids 25, 50, …, 150 get the tail: six records of 5024 bytes each.
            if (id % 25 == 0)
                row += std::string(5000, char(id));
            length = std::uint32_t(row.size());
            engine.Call(btrv::kOpInsert, block, reinterpret_cast<std::uint8_t*>(row.data()), &length,
                        reinterpret_cast<std::uint8_t*>(key.data()), 255, 0, client);
        }
        engine.Stop();
        std::ifstream in(path, std::ios::binary);
        // The file is read back only after Stop, so the bytes are those left once the engine has
        // finished with it.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    return bytes;
}

} // namespace btrvfuzz
