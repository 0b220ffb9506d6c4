#pragma once
// Engine files for the Btrieve benchmarks, through the bare engine calls.
#include "BTRVAPI32.h"
#include "BTRVDatabase.h"
#include "OneCpu.h"

#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace vornal::bench {

// Throws unless an engine call answered status 0.
inline void Expect(std::int16_t status, const char* what)
{
    if (status != 0)
        throw std::runtime_error(std::string(what) + ": status " + std::to_string(status));
}

// The buffers of bare engine calls on one file, as one client.
struct EngineFile {
    std::array<char, 128> position{};
    std::array<std::uint8_t, 16> client{};
    char key[256] = {};

    // The client is two letters and a number; the key buffer holds the path
    // for Create and Open.
    EngineFile(const QString& path, char first, char second, std::uint8_t number = 0)
    {
        client[12] = std::uint8_t(first);
        client[13] = std::uint8_t(second);
        client[14] = number;
        const QByteArray name = path.toLocal8Bit();
        std::memcpy(key, name.constData(), std::min(std::size_t(name.size()), sizeof key - 1));
    }

    std::int16_t Call(std::uint16_t op, void* data, std::uint16_t& length, std::int8_t keyNumber)
    {
        return BtrieveCallWithClient(op, position.data(), data, length, key, keyNumber, client.data());
    }

    // A file of records of recordLength bytes with one key, the 4-byte
    // integer at their start.
    std::int16_t CreateWithIntegerKey(std::uint16_t recordLength, bool modifiableKey)
    {
        unsigned char spec[32] = {};
        spec[0] = std::uint8_t(recordLength);
        spec[1] = std::uint8_t(recordLength >> 8);
        spec[4] = 1; // keys
        spec[16] = 1; // position, from 1
        spec[18] = 4; // length
        spec[20] = modifiableKey ? 0x02 : 0x00;
        spec[21] = 0x01; // extended type
        spec[26] = 1; // integer
        std::uint16_t length = sizeof spec;
        return Call(B_CREATE, spec, length, -1);
    }

    std::int16_t Open()
    {
        char owner[1] = {};
        std::uint16_t length = 1;
        return Call(B_OPEN, owner, length, 0);
    }

    std::int16_t Close()
    {
        char owner[1] = {};
        std::uint16_t length = 0;
        return Call(B_CLOSE, owner, length, 0);
    }
};

// Creates the file and inserts records 1 to count: each starts blank (spaces)
// with its number as the key, and fill(record, id) writes the rest.
template <class Fill>
void WriteIntegerKeyedFile(EngineFile& file, std::uint16_t recordLength, bool modifiableKey, std::int32_t count,
                           Fill fill)
{
    Expect(file.CreateWithIntegerKey(recordLength, modifiableKey), "create");
    Expect(file.Open(), "open");
    std::vector<char> record(recordLength);
    for (std::int32_t id = 1; id <= count; ++id) {
        std::memset(record.data(), ' ', record.size());
        std::memcpy(record.data(), &id, 4);
        fill(record.data(), id);
        std::uint16_t length = recordLength;
        Expect(file.Call(B_INSERT, record.data(), length, 0), "insert");
    }
    Expect(file.Close(), "close");
}

// Loads the engine library, makes a file in a temporary folder and runs the
// benchmark on it; the exit code.
template <class Make, class Run>
int RunOnEngineFile(const char* fileName, Make make, Run run)
{
    try {
        StayOnOneCpu();
        if (LoadBtrieveLibrary() != 0) {
            std::printf("the engine library did not load\n");
            return 1;
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        make(path);
        if (const int code = run(path); code != 0)
            return code;
        BtrvShutdown();
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace vornal::bench
