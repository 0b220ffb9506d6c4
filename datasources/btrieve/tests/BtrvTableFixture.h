// Tables over engine files for the tests, and an engine seam that logs every
// call and either answers from a script or passes the call on to the built
// engine library (failing a chosen call when asked).
#pragma once

#include "BTRVAPI32.h"
#include "BTRVTables.h"
#include "BtrvFixture.h"
#include "TestPaths.h"

#include <QTemporaryDir>

#include <dlfcn.h>

#include <functional>
#include <memory>
#include <vector>

namespace btrvtest {

struct LoggedCall {
    std::uint16_t operation;
    std::uint32_t length; // data length given
    std::int8_t keyNumber;
    QByteArray data;      // data buffer as given (length bytes)
    QByteArray key;       // key buffer as given
};

// Answers one call; the status.
using Script = std::function<std::int16_t(const LoggedCall& call, char* data, std::uint32_t* length)>;

struct EngineLog {
    std::vector<LoggedCall> calls;
    Script script;              // set: answers instead of the engine
    // With the engine: the failNth call (from 1) of failOperation answers failStatus.
    std::uint16_t failOperation = 0xFFFF;
    int failNth = 0;
    std::int16_t failStatus = 2;

    static EngineLog& Current()
    {
        static EngineLog log;
        return log;
    }
    std::vector<std::uint16_t> Operations() const
    {
        std::vector<std::uint16_t> ops;
        for (const LoggedCall& c : calls)
            ops.push_back(c.operation);
        return ops;
    }
};

inline vornal::TBtrCallId RealCallId()
{
    static vornal::TBtrCallId call = [] {
        void* handle = ::dlopen(VORNAL_BTRV_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
        return handle ? reinterpret_cast<vornal::TBtrCallId>(::dlsym(handle, "BTRCALLID")) : nullptr;
    }();
    return call;
}

inline std::int16_t LoggingCallId(std::uint16_t op, void* position, void* data, std::uint32_t* length, void* key,
                                  std::uint8_t keyLength, std::int8_t keyNumber, std::uint8_t* client)
{
    EngineLog& log = EngineLog::Current();
    log.calls.push_back({op, *length, keyNumber, QByteArray(static_cast<const char*>(data), qsizetype(*length)),
                         QByteArray(static_cast<const char*>(key), keyLength)});
    if (log.script)
        return log.script(log.calls.back(), static_cast<char*>(data), length);
    if (op == log.failOperation && --log.failNth == 0)
        return log.failStatus;
    return RealCallId()(op, position, data, length, key, keyLength, keyNumber, client);
}

inline std::int16_t LoggingCall(std::uint16_t op, void* position, void* data, std::uint32_t* length, void* key,
                                std::uint8_t keyLength, std::int8_t keyNumber)
{
    std::uint8_t client[16] = {};
    return LoggingCallId(op, position, data, length, key, keyLength, keyNumber, client);
}

inline std::int16_t NoCallback(std::uint16_t, std::uint16_t, void*, void**, void*, void*)
{
    return 0;
}

// A test that ran BtrvShutdown leaves the process without databases; tables
// need one.
inline void EnsureDatabase()
{
    if (!vornal::DefaultBtrvDatabase())
        new vornal::TBTRVDatabase(nullptr);
}

// Routes the binding through the log while it lives.
class LoggedEngine {
public:
    explicit LoggedEngine(Script script = {})
    {
        EnsureDatabase();
        EngineLog::Current() = EngineLog{};
        EngineLog::Current().script = std::move(script);
        vornal::SetBtrieveEngineForTests(vornal::TBtrieveEntryPoints{LoggingCall, LoggingCallId, NoCallback});
    }
    ~LoggedEngine() { vornal::SetBtrieveEngineForTests(std::nullopt); }
    LoggedEngine(const LoggedEngine&) = delete;
    LoggedEngine& operator=(const LoggedEngine&) = delete;
    EngineLog& Log() const { return EngineLog::Current(); }
};

// A file made with the engine: record length, flags and one key on the
// first four bytes (an integer).
inline QString MakeEngineFile(const QTemporaryDir& dir, const QString& name, std::uint16_t recordLength,
                              std::uint16_t flags)
{
    EnsureDatabase();
    const QString path = dir.filePath(name);
    Client client(7);
    EXPECT_EQ(client.Create(path.toStdString(), CreateSpec(recordLength, flags, 1, {{1, 4, 0x0103, 1}})), 0);
    return path;
}

// A table that keeps its folder and closes before the folder goes.
class FolderTable : public vornal::TBTRVTable {
public:
    ~FolderTable() override { CloseOnDestroy(); }
    QTemporaryDir dir;
};

} // namespace btrvtest
