// reg: query and edit the registry store from a terminal or a script.
#include "RegArguments.h"
#include "RegTool.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// --version counts only as the sole argument; the exit status is 1 if the version line cannot be
// flushed.
int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("reg (keepvault) %s\n", KV_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    std::vector<std::string> args(argv + 1, argv + argc);
    const auto parsed = regtool::ParseArguments(args);
    if (!parsed.arguments) {
        std::fprintf(stderr, "%s\n\n%s", parsed.error.c_str(), regtool::UsageText().c_str());
        return 2;
    }
    regtool::RegTool tool(platform::RegistryStore::ForUser(), stdout, stderr, stdin);
    const int status = tool.Run(*parsed.arguments);
    // If stdout fails to flush, for example on a full disk or closed pipe, success turns into 1. A
    // status that is already nonzero is kept.
    if (std::fflush(stdout) != 0 && status == 0) {
        std::fprintf(stderr, "ERROR: Cannot write the output.\n");
        return 1;
    }
    return status;
}
