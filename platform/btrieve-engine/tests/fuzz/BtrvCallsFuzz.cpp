// Call sequences with random operations, lengths, key numbers and
// descriptors on a small valid file. Each buffer is as long as the length the
// call gives; only statuses may come out.
#include "BtrvEngine.h"
#include "FuzzFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// One input byte, modulo the number of entries, picks an operation.
const std::uint16_t kOperations[] = {
    btrv::kOpClose, btrv::kOpInsert, btrv::kOpUpdate, btrv::kOpDelete, btrv::kOpGetEqual, btrv::kOpGetNext,
    btrv::kOpGetPrevious, btrv::kOpGetGreater, btrv::kOpGetGreaterOrEqual, btrv::kOpGetLess,
    btrv::kOpGetLessOrEqual, btrv::kOpGetFirst, btrv::kOpGetLast, btrv::kOpStat, btrv::kOpBeginTransaction,
    btrv::kOpEndTransaction, btrv::kOpAbortTransaction, btrv::kOpGetPosition, btrv::kOpGetDirect,
    btrv::kOpStepNext, btrv::kOpStepFirst, btrv::kOpStepLast, btrv::kOpStepPrevious, btrv::kOpGetNextExtended,
    btrv::kOpGetPreviousExtended, btrv::kOpStepNextExtended, btrv::kOpStepPreviousExtended,
    btrv::kOpGetByPercentage, btrv::kOpFindPercentage, btrv::kOpUpdateChunk, 77};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace btrv;
    const std::string& path = btrvfuzz::ScratchPath();
    btrvfuzz::WriteFile(path, btrvfuzz::ValidFile());
    Engine engine;
    // Two position blocks and two client ids let both clients open the same file and interleave
    // calls on it. The second id differs in bytes 12 to 14.
    std::uint8_t blocks[2][128] = {};
    std::uint8_t clients[2][16] = {{0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'A', 'B', 1, 0}};
    std::string key = path;
    key.resize(256, '\0');
    // The open statuses are ignored; if opening fails, the later calls only return statuses.
    for (int c = 0; c < 2; ++c) {
        std::string owner(1, '\0');
        std::uint32_t length = 1;
        engine.Call(kOpOpen, blocks[c], reinterpret_cast<std::uint8_t*>(owner.data()), &length,
                    reinterpret_cast<std::uint8_t*>(key.data()), 255, 0, clients[c]);
    }
    // each call: operation, bias and client, key number, data length (2 bytes), then the data
    std::size_t at = 0;
    // Each call needs a 5-byte header, so fewer bytes left ends the loop.
    while (at + 5 <= size) {
        const std::uint16_t op = kOperations[data[at] % (sizeof kOperations / sizeof kOperations[0])];
        // The low 3 bits modulo 5, times 100, give a bias of 0 to 400 that is added to the
        // operation. For 6: 6 % 5 = 1, so the bias is 100.
        const int bias = (data[at + 1] & 7) % 5 * 100;
        // The top bit picks which client makes the call.
        const int who = data[at + 1] >> 7;
        const std::int8_t keyNumber = std::int8_t(data[at + 2]);
        // Lengths are kept below 20000 whatever the two bytes say.
        std::uint32_t length = std::uint32_t(data[at + 3] | data[at + 4] << 8) % 20000;
        at += 5;
        std::vector<std::uint8_t> buffer(length + 1, 0);
        // A length beyond the input's end leaves the rest zero. Length 300 with 100 bytes left
        // copies 100 and leaves 200 zeros, and the next loop test ends the sequence.
        const std::size_t given = std::min<std::size_t>(length, size - at);
        std::copy(data + at, data + at + given, buffer.begin());
        at += given;
        std::vector<std::uint8_t> keyBuffer(256, 0);
        // The key buffer gets the same leading bytes as the data, at most 255 of them.
        std::copy(buffer.begin(), buffer.begin() + std::min<std::size_t>(length, 255), keyBuffer.begin());
        engine.Call(std::uint16_t(op + bias), blocks[who], buffer.data(), &length, keyBuffer.data(), 255, keyNumber,
                    clients[who]);
    }
    engine.Stop();
    return 0;
}
