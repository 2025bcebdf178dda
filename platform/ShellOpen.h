#pragma once
#include <string>

namespace platform {

class ShellOpen {
public:
    // Opens a document or web page with the desktop's opener (xdg-open), without
    // waiting for it. False when no opener could be started.
    static bool Open(const std::string& documentOrUrl);
};

} // namespace platform
