// The engine's shared library: the three entry points the binding resolves by
// name, over one engine per process.
#include "BtrvEngine.h"

#include <cstdint>

namespace {

btrv::Engine& ProcessEngine()
{
    // The function-local static builds the engine on first use, reading options from the
    // environment. C++ runs that initialisation once even with concurrent first calls, and the
    // engine lives until the process exits.
    static btrv::Engine engine(btrv::OptionsFromEnvironment());
    return engine;
}

} // namespace

extern "C" {

// C linkage and default visibility export the name unmangled, so it can be resolved by name. The
// pointers are passed to Call as byte pointers, with no client id.
__attribute__((visibility("default"))) std::int16_t BTRCALL(std::uint16_t operation, void* positionBlock,
                                                             void* dataBuffer, std::uint32_t* dataLength,
                                                             void* keyBuffer, std::uint8_t keyLength,
                                                             std::int8_t keyNumber)
{
    return ProcessEngine().Call(operation, static_cast<std::uint8_t*>(positionBlock),
                                static_cast<std::uint8_t*>(dataBuffer), dataLength,
                                static_cast<std::uint8_t*>(keyBuffer), keyLength, keyNumber, nullptr);
}

__attribute__((visibility("default"))) std::int16_t BTRCALLID(std::uint16_t operation, void* positionBlock,
                                                               void* dataBuffer, std::uint32_t* dataLength,
                                                               void* keyBuffer, std::uint8_t keyLength,
                                                               std::int8_t keyNumber, std::uint8_t* clientId)
{
    // This is identical to BTRCALL, except that the caller's client id is passed on.
    return ProcessEngine().Call(operation, static_cast<std::uint8_t*>(positionBlock),
                                static_cast<std::uint8_t*>(dataBuffer), dataLength,
                                static_cast<std::uint8_t*>(keyBuffer), keyLength, keyNumber, clientId);
}

// Accepted for callers that register a callback; the engine never calls back.
__attribute__((visibility("default"))) std::int16_t BTRCALLBACK(std::uint16_t, std::uint16_t, void*, void**, void*,
                                                                 void*)
{
    // Every argument is ignored and 0, which is kOk, is returned.
    return 0;
}

} // extern "C"
