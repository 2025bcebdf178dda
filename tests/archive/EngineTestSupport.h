#pragma once
// What the engine tests share: a listener that records every event as text (and mirrors
// AllowCancel into the engine, as a host must), reproducible data, little-endian
// field access for crafting archives by hand, and a small volume of its own for tests
// that need a full disk or a second file system.
#include "LatchServ.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace enginetest {

class Recorder : public LatchServListener {
public:
    LatchServ* engine = nullptr;
    std::vector<std::string> events;
    std::function<void(const std::string& text)> onProgress;

    void InvalidPath(std::string& path, std::string& kind, std::int32_t& code) override {
        events.push_back("InvalidPath:" + path + ":" + kind + ":" + std::to_string(code));
    }
    void Progress(std::int16_t& percent, std::int32_t& operation, std::string& text) override {
        events.push_back("Progress:" + std::to_string(percent) + ":" + std::to_string(operation) +
                         ":" + text);
        if (onProgress) {
            onProgress(text);
        }
    }
    void Complete(std::int32_t& operation) override {
        events.push_back("Complete:" + std::to_string(operation));
    }
    void Error(std::int32_t& operation, std::string& message) override {
        events.push_back("Error:" + std::to_string(operation) + ":" + message);
    }
    void FatalError(std::int32_t& operation, std::string& message) override {
        events.push_back("FatalError:" + std::to_string(operation) + ":" + message);
    }
    void AllowCancel(bool& allowed) override {
        if (engine) {
            engine->SetCancelAllowed(allowed);
        }
        events.push_back(std::string("AllowCancel:") + (allowed ? "true" : "false"));
    }

    bool Has(const std::string& event) const {
        return std::find(events.begin(), events.end(), event) != events.end();
    }
    bool HasPrefix(const std::string& prefix) const { return CountPrefix(prefix) > 0; }
    std::size_t CountPrefix(const std::string& prefix) const {
        return static_cast<std::size_t>(
            std::count_if(events.begin(), events.end(),
                          [&](const std::string& e) { return e.rfind(prefix, 0) == 0; }));
    }
};

// size bytes of a xorshift sequence: every seed gives other, repeatable data.
inline std::string Bytes(std::size_t size, std::uint32_t seed) {
    std::string out(size, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& c : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x & 0xFF);
    }
    return out;
}

inline std::int32_t I32At(const std::string& bytes, std::size_t offset) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
    }
    return static_cast<std::int32_t>(v);
}

inline void PutI32At(std::string& bytes, std::size_t offset, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<char>((v >> (8 * i)) & 0xFFu);
    }
}

inline void PutI32(std::string& bytes, std::int32_t value) {
    bytes.append(4, '\0');
    PutI32At(bytes, bytes.size() - 4, value);
}

// The exit status of a child process that runs body with a tmpfs of the given size
// (a mount option such as "100k") mounted on folder, in a mount namespace of its own,
// so that nothing outside the child ever sees the mount. 77 when such a mount cannot
// be made here; the caller then skips. Findings go to files outside the mount.
constexpr int kNoSmallVolume = 77;

inline int WithSmallVolume(const std::string& folder, const std::string& size,
                           const std::function<int()>& body) {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    const pid_t child = ::fork();
    if (child < 0) {
        return kNoSmallVolume;
    }
    if (child == 0) {
        auto writeFile = [](const char* path, const std::string& text) {
            std::ofstream out(path);
            out << text;
            out.close();
            return !out.fail();
        };
        if (uid == 0) {
            if (::unshare(CLONE_NEWNS) != 0) {
                ::_exit(kNoSmallVolume);
            }
        } else if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
                   !writeFile("/proc/self/setgroups", "deny") ||
                   !writeFile("/proc/self/uid_map",
                              std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
                   !writeFile("/proc/self/gid_map",
                              std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
            ::_exit(kNoSmallVolume);
        }
        // Private first, so that the mount cannot spread to the rest of the system.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0) {
            ::_exit(kNoSmallVolume);
        }
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

} // namespace enginetest
