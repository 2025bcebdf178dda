#pragma once
// A private X server (Xvfb, on a display number it picks itself) with a window manager,
// for one end-to-end test; DISPLAY points at it while it lives.
#include "ChildProcess.h"

#include <memory>
#include <optional>
#include <string>

namespace kvtest {

class XDisplay {
public:
    explicit XDisplay(const std::string& workFolder); // logs of the server go there
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    const std::string& Name() const { return name_; } // ":N"
    // A picture of the whole screen (PNG); false when no screenshot tool could make one.
    bool Screenshot(const std::string& path) const;

private:
    std::unique_ptr<ChildProcess> server_;
    std::unique_ptr<ChildProcess> windowManager_;
    std::string name_;
    std::optional<std::string> savedDisplay_;
};

} // namespace kvtest
