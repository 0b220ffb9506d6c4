// File bytes: a valid file changed at the places the input names (pages
// resealed or not, the file cut), then opened and walked by every key, by
// position and by the file check. Only statuses may come out.
#include "BtrvCrc.h"
#include "BtrvEngine.h"
#include "FuzzFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace btrv;
    std::string file = btrvfuzz::ValidFile();
    // header: cut length (2 bytes, pages; 0 keeps all), then 5-byte edits:
    // offset (3 bytes), value, reseal flag
    std::size_t at = 0;
    if (size >= 2) {
        const std::size_t pages = std::size_t(data[0] | data[1] << 8);
        if (pages != 0 && pages * kPageSize < file.size())
            file.resize(pages * kPageSize);
        at = 2;
    }
    for (; at + 5 <= size; at += 5) {
        if (file.empty())
            break;
        const std::size_t offset = (std::size_t(data[at]) | std::size_t(data[at + 1]) << 8 |
                                    std::size_t(data[at + 2]) << 16) % file.size();
        file[offset] = char(data[at + 3]);
        if (data[at + 4] & 1) {
            auto* page = reinterpret_cast<std::uint8_t*>(file.data()) + offset / kPageSize * kPageSize;
            if (offset / kPageSize * kPageSize + kPageSize <= file.size())
                Store32(page + kPageBody, Crc32(page, kPageBody));
        }
    }
    const std::string& path = btrvfuzz::ScratchPath();
    btrvfuzz::WriteFile(path, file);
    {
        Engine engine;
        std::uint8_t block[128] = {}, client[16] = {};
        std::string key = path, buffer(70000, '\0');
        key.resize(256, '\0');
        std::uint32_t length = 1;
        if (engine.Call(kOpOpen, block, reinterpret_cast<std::uint8_t*>(buffer.data()), &length,
                        reinterpret_cast<std::uint8_t*>(key.data()), 255, 0, client) == 0) {
            auto walk = [&](std::uint16_t first, std::uint16_t next, std::int8_t keyNumber) {
                length = std::uint32_t(buffer.size());
                std::int16_t s = engine.Call(first, block, reinterpret_cast<std::uint8_t*>(buffer.data()), &length,
                                             reinterpret_cast<std::uint8_t*>(key.data()), 255, keyNumber, client);
                // Walked to the end: never more steps than the records the
                // file has room for, and one.
                const std::size_t bound = file.size() / kPageSize * (kPageBody / (17 + 24)) + 1;
                for (std::size_t n = 0; s == 0; ++n) {
                    if (n > bound)
                        std::abort();
                    length = std::uint32_t(buffer.size());
                    s = engine.Call(next, block, reinterpret_cast<std::uint8_t*>(buffer.data()), &length,
                                    reinterpret_cast<std::uint8_t*>(key.data()), 255, keyNumber, client);
                }
            };
            walk(kOpStepFirst, kOpStepNext, -1);
            walk(kOpStepLast, kOpStepPrevious, -1);
            for (std::int8_t k = 0; k < 3; ++k) {
                walk(kOpGetFirst, kOpGetNext, k);
                walk(kOpGetLast, kOpGetPrevious, k);
            }
        }
        engine.Stop();
    }
    EngineFile checked(PosixIo(), {});
    if (checked.Open(path) == kOk) {
        std::vector<std::string> problems;
        checked.Check(problems);
    }
    checked.Close();
    return 0;
}
