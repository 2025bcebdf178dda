#pragma once
// The engine's six events. Called synchronously inside the running engine call, with
// the arguments in this order; a handler may change them (they are passed by reference).
#include <cstdint>
#include <string>

class LatchServListener {
public:
    virtual ~LatchServListener() = default;
    virtual void InvalidPath(std::string& path, std::string& kind, std::int32_t& code) {}
    virtual void Progress(std::int16_t& percent, std::int32_t& operation, std::string& text) {}
    virtual void Complete(std::int32_t& operation) {}
    virtual void Error(std::int32_t& operation, std::string& message) {}
    virtual void FatalError(std::int32_t& operation, std::string& message) {}
    virtual void AllowCancel(bool& allowed) {}
};
