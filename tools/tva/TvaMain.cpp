// tva: the archive engine for scripts and terminals.
#include "TvaArguments.h"
#include "TvaCommands.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    TvaArguments parsed;
    std::string error;
    if (!parsed.Parse(args, error)) {
        std::fprintf(stderr, "tva: %s\n%s", error.c_str(), TvaArguments::UsageText());
        return tva::ExitUsage;
    }
    if (parsed.help) {
        std::fputs(TvaArguments::UsageText(), stdout);
        return tva::ExitOk;
    }
    TvaConsole::InstallInterruptHandler();
    TvaCommands commands(parsed);
    const int status = commands.Run();
    std::fflush(stdout);
    return status;
}
