/*
 * Binds the engine library once per process and routes both call routines through it. One Binding
 * holds the handle, the resolved entry points and an optional test replacement under a shared
 * mutex. Calls hold that mutex shared, while loading, unloading and installing the replacement
 * hold it exclusive. A set replacement wins over the library, and a call made with nothing loaded
 * loads first, so calling LoadBtrieveLibrary beforehand is optional.
 */
#include "BTRVAPI32.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>
#include <shared_mutex>

namespace vornal {

namespace {

struct Binding {
    std::shared_mutex lock; // shared while a call runs, exclusive to load and unload
    void* handle = nullptr;
    TBtrieveEntryPoints entries;
    std::optional<TBtrieveEntryPoints> fake;
};

Binding& State()
{
    static Binding binding;
    return binding;
}

// With the exclusive lock held.
std::int16_t LoadLocked(Binding& b)
{
    // Already bound, or replaced for tests: there is nothing to load.
    if (b.fake || b.handle)
        return B_NO_ERROR;
    // RTLD_NOW resolves every symbol at once, so a broken library fails here and not in the middle
    // of a call; RTLD_LOCAL keeps its symbols out of the global namespace.
    void* handle = ::dlopen(BtrieveLibraryName().toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return B_RECORD_MANAGER_INACTIVE;
    TBtrieveEntryPoints entries;
    entries.callback = reinterpret_cast<TBtrCallback>(::dlsym(handle, "BTRCALLBACK"));
    entries.call = reinterpret_cast<TBtrCall>(::dlsym(handle, "BTRCALL"));
    entries.callId = reinterpret_cast<TBtrCallId>(::dlsym(handle, "BTRCALLID"));
    // All three entry points are required. A library lacking one is closed again and reported as
    // inactive (20), and the binding stays empty so the next call tries again.
    if (!entries.call || !entries.callId || !entries.callback) {
        ::dlclose(handle);
        return B_RECORD_MANAGER_INACTIVE;
    }
    b.handle = handle;
    b.entries = entries;
    return B_NO_ERROR;
}

// Runs `call` on the entry points under the shared lock, loading first when needed.
template <typename F> std::int16_t WithEntries(F&& call)
{
    Binding& b = State();
    // This loops because the exclusive lock is released before the shared one is taken again; if
    // another thread unloads in between, the next round simply loads again.
    for (;;) {
        {
            std::shared_lock shared(b.lock);
            if (b.fake)
                return call(*b.fake);
            if (b.handle)
                return call(b.entries);
        }
        std::unique_lock exclusive(b.lock);
        // A failed load returns its status instead of looping forever.
        if (const std::int16_t status = LoadLocked(b); status != B_NO_ERROR)
            return status;
    }
}

} // namespace

TLockFlags NormalizeLockFlags(TLockFlags flags)
{
    // Example: tfMultiLock|tfSingleLock|tfWait (7) becomes 6; without tfMultiLock the flags are
    // unchanged.
    return (flags & tfMultiLock) ? flags & ~TLockFlags(tfSingleLock) : flags;
}

std::uint16_t LockBias(TLockFlags flags)
{
    flags = NormalizeLockFlags(flags);
    const bool wait = flags & tfWait;
    // Multi wins over single: 7 normalises to 6 and gives 300, while tfWait alone gives 0.
    if (flags & tfMultiLock)
        return wait ? B_MULTIPLE_WAIT_LOCK : B_MULTIPLE_NOWAIT_LOCK;
    if (flags & tfSingleLock)
        return wait ? B_SINGLE_WAIT_LOCK : B_SINGLE_NOWAIT_LOCK;
    return 0;
}

QString BtrieveLibraryName()
{
    const QString given = qEnvironmentVariable("VORNAL_BTRV_LIBRARY");
    return given.isEmpty() ? QStringLiteral("libwbtrv32.so") : given;
}

std::int16_t LoadBtrieveLibrary()
{
    Binding& b = State();
    std::unique_lock exclusive(b.lock);
    return LoadLocked(b);
}

void UnloadBtrieveLibrary()
{
    Binding& b = State();
    std::unique_lock exclusive(b.lock);
    // The test replacement is left in place, so calls keep going to it.
    if (b.handle)
        ::dlclose(b.handle);
    b.handle = nullptr;
    b.entries = {};
}

void SetBtrieveEngineForTests(std::optional<TBtrieveEntryPoints> engine)
{
    Binding& b = State();
    std::unique_lock exclusive(b.lock);
    // Taken exclusive, so calls already running finish before the engine changes.
    b.fake = engine;
}

std::int16_t BtrieveCall(std::uint16_t operation, void* positionBlock, void* dataBuffer, std::uint16_t& dataLength,
                         void* keyBuffer, std::int8_t keyNumber)
{
    return WithEntries([&](const TBtrieveEntryPoints& e) -> std::int16_t {
        // Null buffers are refused only after the library has been loaded, with status 1.
        if (!keyBuffer || !dataBuffer || !positionBlock)
            return B_INVALID_FUNCTION;
        // The engine takes a 32-bit length. The length it returns is cut back to 16 bits for the
        // caller.
        std::uint32_t length = dataLength;
        const std::int16_t status =
            e.call(operation, positionBlock, dataBuffer, &length, keyBuffer, B_KEY_BUFFER_LENGTH, keyNumber);
        dataLength = std::uint16_t(length);
        return status;
    });
}

std::int16_t BtrieveCallWithClient(std::uint16_t operation, void* positionBlock, void* dataBuffer,
                                   std::uint16_t& dataLength, void* keyBuffer, std::int8_t keyNumber,
                                   void* clientId)
{
    return WithEntries([&](const TBtrieveEntryPoints& e) -> std::int16_t {
        if (!keyBuffer || !dataBuffer || !positionBlock)
            return B_INVALID_FUNCTION;
        std::uint32_t length = dataLength;
        const std::int16_t status = e.callId(operation, positionBlock, dataBuffer, &length, keyBuffer,
                                             B_KEY_BUFFER_LENGTH, keyNumber, static_cast<std::uint8_t*>(clientId));
        dataLength = std::uint16_t(length);
        return status;
    });
}

} // namespace vornal
