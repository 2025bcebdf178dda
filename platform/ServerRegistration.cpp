#include "ServerRegistration.h"

#include "SharedLibrary.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {

namespace {

using EntryPoint = int (*)();

// Shared by the caller and the worker, so either may be the last to let go of it.
struct WorkerState {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
};

} // namespace

std::int16_t ServerRegistration::RegisterServer(const std::string& path, bool unregister,
                                                int waitMilliseconds) {
    SharedLibrary library(path);
    if (!library.Loaded())
        return NotLoaded;
    void* symbol = library.Symbol(unregister ? "DllUnregisterServer" : "DllRegisterServer");
    if (symbol == nullptr)
        return NoEntryPoint;
    const auto entry = reinterpret_cast<EntryPoint>(symbol);

    auto state = std::make_shared<WorkerState>();
    std::thread worker;
    try {
        worker = std::thread([entry, state] {
            try {
                entry();
            } catch (...) {
                // A library's failure is its own; it must not end the installer.
            }
            const std::lock_guard<std::mutex> lock(state->mutex);
            state->done = true;
            state->ended.notify_all();
        });
    } catch (const std::system_error&) {
        return NoThread;
    }

    bool done = false;
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        done = state->ended.wait_for(
            lock, std::chrono::milliseconds(waitMilliseconds < 0 ? 0 : waitMilliseconds),
            [&state] { return state->done; });
    }
    if (done) {
        worker.join();
        return Done;
    }
    // The worker may still be inside the library: it keeps running detached and the
    // library stays loaded for good.
    worker.detach();
    library.Release();
    return TimedOut;
}

} // namespace platform
