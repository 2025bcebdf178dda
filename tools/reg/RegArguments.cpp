/*
 * Turns a reg-style command line into a RegArguments value. The first argument picks the
 * operation, and help forms return at once. Each later argument is either a known switch, written
 * with "/" or "-" in any case and checked against what the operation allows, or a positional
 * argument. After the loop come the switch-combination and positional-count checks, then the key
 * is split at its first backslash into hive and subkey. Each failure returns no arguments and a
 * message starting with "ERROR:".
 */
#include "RegArguments.h"

#include <cctype>

namespace regtool {
namespace {

std::string Upper(std::string text) {
    for (char& c : text) {
        // The cast to unsigned char keeps toupper defined for bytes above 127.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// Only the known switch names count as switches: an export file is a POSIX path and
// starts with "/" too.
bool IsSwitch(const std::string& arg) {
    static const char* const names[] = {"V", "VE", "VA", "S",      "T",     "D",
                                        "F", "Y",  "?",  "REG:32", "REG:64"};
    // A lone "/" or "-" is positional. A path such as "/tmp/x.reg" becomes "TMP/X.REG", which is
    // not a listed name, so it stays positional too.
    if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) {
        return false;
    }
    const std::string name = Upper(arg.substr(1));
    for (const char* known : names) {
        if (name == known) {
            return true;
        }
    }
    return false;
}

ParseResult Error(const std::string& message) {
    return ParseResult{std::nullopt, message};
}

// Which switches each operation takes.
bool Allowed(Operation op, const std::string& sw) {
    // Help takes no switches; "/?" is handled before this check is reached.
    switch (op) {
    case Operation::Query:
        return sw == "V" || sw == "VE" || sw == "S";
    case Operation::Add:
        return sw == "V" || sw == "VE" || sw == "T" || sw == "D" || sw == "F";
    case Operation::Delete:
        return sw == "V" || sw == "VE" || sw == "VA" || sw == "F";
    case Operation::Export:
        return sw == "Y";
    case Operation::Help:
        break;
    }
    return false;
}

} // namespace

std::string UsageText() {
    return "Usage:\n"
           "  reg query KEY [/v NAME | /ve] [/s]\n"
           "  reg add KEY [/v NAME | /ve] [/t TYPE] [/d DATA] [/f]\n"
           "  reg delete KEY [/v NAME | /ve | /va] [/f]\n"
           "  reg export KEY FILE [/y]\n"
           "\n"
           "  KEY   HIVE\\path, HIVE one of HKCU, HKLM, HKCR, HKU, HKCC or the long names\n"
           "        (HKEY_CURRENT_USER, ...), in any case\n"
           "  /v    the value NAME          /ve  the default (unnamed) value\n"
           "  /va   every value of the key  /s   the key and all its subkeys\n"
           "  /t    REG_SZ (default), REG_EXPAND_SZ, REG_DWORD or REG_BINARY\n"
           "  /d    the data: text, a number (decimal or 0x hex) or hex digits\n"
           "  /f    no question before overwriting or deleting\n"
           "  /y    overwrite FILE without a question\n";
}

ParseResult ParseArguments(const std::vector<std::string>& args) {
    if (args.empty()) {
        return Error("ERROR: Invalid syntax.");
    }
    RegArguments out;
    const std::string op = Upper(args[0]);
    // These help forms count only as the first argument, after uppercasing, so "-h" and "--help"
    // are matched as well.
    if (op == "/?" || op == "-?" || op == "-H" || op == "--HELP") {
        out.operation = Operation::Help;
        return ParseResult{out, {}};
    }
    if (op == "QUERY") {
        out.operation = Operation::Query;
    } else if (op == "ADD") {
        out.operation = Operation::Add;
    } else if (op == "DELETE") {
        out.operation = Operation::Delete;
    } else if (op == "EXPORT") {
        out.operation = Operation::Export;
    } else {
        return Error("ERROR: Invalid operation \"" + args[0] + "\".");
    }

    std::vector<std::string> positional;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!IsSwitch(arg)) {
            positional.push_back(arg);
            continue;
        }
        // The switch name without its prefix, uppercased: "/ve" and "-VE" both give "VE".
        const std::string sw = Upper(arg.substr(1));
        if (sw == "?") {
            out.operation = Operation::Help;
            return ParseResult{out, {}};
        }
        // Accepted for every operation and ignored.
        if (sw == "REG:32" || sw == "REG:64") {
            continue; // one registry view here
        }
        if (!Allowed(out.operation, sw)) {
            return Error("ERROR: Invalid syntax: \"" + arg + "\" is not a switch of " +
                         Upper(args[0]) + ".");
        }
        // Checked before the argument is consumed, so args[++i] stays in range. The next argument
        // is taken even if it looks like a switch: "/d /v" sets the data to "/v".
        const bool takesArgument = sw == "V" || sw == "T" || sw == "D";
        if (takesArgument && i + 1 >= args.size()) {
            return Error("ERROR: Invalid syntax: " + arg + " needs an argument.");
        }
        if (sw == "V") {
            // /v and /ve share valueName: an empty string means the default value, and no value
            // means none was named. A second /v or /ve is rejected.
            if (out.valueName) {
                return Error("ERROR: Invalid syntax: more than one value named.");
            }
            out.valueName = args[++i];
        } else if (sw == "VE") {
            if (out.valueName) {
                return Error("ERROR: Invalid syntax: more than one value named.");
            }
            out.valueName = std::string();
        } else if (sw == "VA") {
            out.allValues = true;
        } else if (sw == "S") {
            out.recurse = true;
        } else if (sw == "T") {
            // A repeated /t or /d replaces the earlier one.
            out.type = Upper(args[++i]);
        } else if (sw == "D") {
            out.data = args[++i];
        } else if (sw == "F" || sw == "Y") {
            out.force = true;
        }
    }
    // Checked after the loop, so the order of /va and /v does not matter.
    if (out.allValues && out.valueName) {
        return Error("ERROR: Invalid syntax: /va cannot be combined with /v or /ve.");
    }

    // Export needs a key and a file; the other operations need only a key. For example, export
    // HKCU\Soft out.reg gives the key HKCU\Soft and the file out.reg.
    const std::size_t wanted = out.operation == Operation::Export ? 2 : 1;
    if (positional.size() < wanted) {
        return Error("ERROR: Invalid syntax: the key is missing.");
    }
    if (positional.size() > wanted) {
        return Error("ERROR: Invalid syntax: unexpected argument \"" + positional[wanted] + "\".");
    }
    if (out.operation == Operation::Export) {
        out.file = positional[1];
        if (out.file.empty()) {
            return Error("ERROR: Invalid syntax: the file name is empty.");
        }
    }

    const std::string& key = positional[0];
    // For "HKCU\Software\Demo", slash is 4, the hive name is "HKCU" and the key is
    // "Software\Demo". Without a backslash, substr takes the whole string and the key is empty, as
    // it is for "HKCU\".
    const auto slash = key.find('\\');
    const auto hive = platform::RegistryStore::HiveFromName(key.substr(0, slash));
    if (!hive) {
        return Error("ERROR: Invalid key name \"" + key + "\".");
    }
    out.hive = *hive;
    out.key = slash == std::string::npos ? std::string() : key.substr(slash + 1);
    return ParseResult{out, {}};
}

} // namespace regtool
