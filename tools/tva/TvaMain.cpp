// tva: the archive engine for scripts and terminals.
#include "TvaArguments.h"
#include "TvaCommands.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // --version is recognised only as the sole argument, before any parsing. If stdout cannot be
    // flushed, for example because it is a closed pipe, the result is ExitFailure.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("tva (keepvault) %s\n", KV_VERSION);
        return std::fflush(stdout) == 0 ? tva::ExitOk : tva::ExitFailure;
    }
    std::vector<std::string> args(argv + 1, argv + argc);
    TvaArguments parsed;
    std::string error;
    // A usage mistake prints its reason and the usage text to stderr.
    if (!parsed.Parse(args, error)) {
        std::fprintf(stderr, "tva: %s\n%s", error.c_str(), TvaArguments::UsageText());
        return tva::ExitUsage;
    }
    if (parsed.help) {
        std::fputs(TvaArguments::UsageText(), stdout);
        return tva::ExitOk;
    }
    // Installed before any command runs, so Ctrl+C can cancel a password prompt.
    TvaConsole::InstallInterruptHandler();
    TvaCommands commands(parsed);
    const int status = commands.Run();
    std::fflush(stdout);
    return status;
}
