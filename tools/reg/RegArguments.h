#pragma once
// The command line of `reg`, in the argument style of the Windows reg command.
#include "RegistryStore.h"

#include <optional>
#include <string>
#include <vector>

namespace regtool {

enum class Operation { Query, Add, Delete, Export, Help };

struct RegArguments {
    Operation operation = Operation::Help;
    platform::Hive hive = platform::Hive::CurrentUser;
    std::string key;                      // below the hive, as typed
    std::optional<std::string> valueName; // /v NAME; "" for /ve
    bool allValues = false;               // /va
    bool recurse = false;                 // /s
    std::optional<std::string> type;      // /t, upper-cased
    std::optional<std::string> data;      // /d
    bool force = false;                   // /f (and /y for export)
    std::string file;                     // export target
};

struct ParseResult {
    std::optional<RegArguments> arguments;
    std::string error; // set when arguments is empty
};

ParseResult ParseArguments(const std::vector<std::string>& args);
std::string UsageText();

} // namespace regtool
