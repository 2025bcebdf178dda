#pragma once
// The commands of tva, each driving one engine the way the window drives its own.
#include "LatchServ.h"
#include "TvaArguments.h"
#include "TvaConsole.h"

#include <string>

namespace tva {
enum ExitStatus : int {
    ExitOk = 0,
    ExitFailure = 1,
    ExitUsage = 2,
    ExitWrongPassword = 3,
    ExitNotArchive = 4,
};
} // namespace tva

class TvaCommands {
public:
    explicit TvaCommands(const TvaArguments& args);
    int Run();

private:
    int Create();
    int List();
    int Add();
    int Extract();
    int Delete();
    int Comment();
    int Test();
    // List's exit status once the listing is out.
    int ListStatus();

    // Checks that the archive exists and is one (no password needed for that).
    int CheckArchive();
    // CheckArchive, the password, then OpenArchive; an exit status.
    int OpenArchive();
    bool GetPassword(bool confirm, std::string& password, int& status);
    int Cancelled();

    // add: one host file, stored as Add Files (empty base) or Add Folder (the chosen
    // folder) would store it; false on failure.
    bool AddOne(const std::string& file, const std::string& base, bool& present);

    const TvaArguments& args_;
    std::string archive_;
    LatchServ engine_;
    TvaConsole console_;
};
