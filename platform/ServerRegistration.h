#pragma once
// Self-registration of a shared library: its entry point "DllRegisterServer" (or
// "DllUnregisterServer") runs on a worker thread that is waited for a limited time.
#include <cstdint>
#include <string>

namespace platform {

class ServerRegistration {
public:
    static constexpr std::int16_t NotLoaded = 0;    // the library could not be loaded
    static constexpr std::int16_t NoEntryPoint = 1; // it has no such entry point
    static constexpr std::int16_t NoThread = 2;     // the worker could not be started
    static constexpr std::int16_t TimedOut = 3;     // still running after the wait
    static constexpr std::int16_t Done = -1;        // the entry point returned
    static constexpr int kDefaultWaitMilliseconds = 10000;

    // The entry point is `int DllRegisterServer()` / `int DllUnregisterServer()`; what it
    // returns does not change the code. A worker still running after the wait keeps its
    // library loaded for the rest of the process (unloading code that a thread is
    // executing would crash the program) and is left to finish on its own.
    static std::int16_t RegisterServer(const std::string& path, bool unregister,
                                       int waitMilliseconds = kDefaultWaitMilliseconds);
};

} // namespace platform
