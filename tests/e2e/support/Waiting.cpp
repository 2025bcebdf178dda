/*
 * Patience scales a number of seconds by KV_E2E_PATIENCE, and WaitUntil polls a condition every 40
 * ms until it holds or the deadline passes.
 */
#include "Waiting.h"

#include <cstdlib>
#include <string>
#include <thread>

namespace kvtest {

std::chrono::milliseconds Patience(int seconds) {
    double scale = 1.0;
    if (const char* s = std::getenv("KV_E2E_PATIENCE")) {
        try {
            // A value that does not parse leaves the scale at 1.0; e.g. "2.5" turns the default 30
            // s into 75000 ms.
            scale = std::stod(s);
        } catch (...) {
        }
    }
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000.0 * scale));
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        // The condition is tested before the clock, so even a zero deadline gives it one try.
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
}

} // namespace kvtest
