#pragma once
// The suite as `cmake --install` lays it out, installed from this build into a scratch
// prefix inside the test's sandbox.
#include "Sandbox.h"

#include <string>

namespace kvtest {

// Every install rule is of the default component. Naming it makes cmake note the files
// in install_manifest_Unspecified.txt, so that the build's install_manifest.txt keeps
// listing what the user installed.
constexpr const char* kInstallComponent = "Unspecified";

// Installs the build below prefix; false with cmake's output in log when it failed.
inline bool InstallInto(const std::string& prefix, std::string* log = nullptr) {
    const CommandResult result = RunCommand(
        ShellQuote(KV_CMAKE_COMMAND) + " --install " + ShellQuote(KV_BINARY_DIR) + " --prefix " +
        ShellQuote(prefix) + " --component " + kInstallComponent + " 2>&1");
    if (log)
        *log = result.out;
    return result.status == 0;
}

// "name=value" for an environment, the value shell-quoted.
inline std::string Env(const std::string& name, const std::string& value) {
    return name + "=" + ShellQuote(value) + " ";
}

} // namespace kvtest
