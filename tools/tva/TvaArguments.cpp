/*
 * Parses the tva command line into the fields of TvaArguments. The first argument is the command,
 * and options and operands may follow in any order. Each option is looked up in kOptions, which
 * says whether it takes a value and which commands accept it. A value comes from "--name=value",
 * "-oFOLDER" or the next argument. After the loop, the operand counts are checked per command
 * unless help was asked for. Every error sets the error string and returns false.
 */
#include "TvaArguments.h"

#include <charconv>
#include <set>

namespace {

struct OptionRule {
    const char* name;
    bool takesValue;
    // An option listed with no commands is accepted by every command.
    std::set<std::string> commands; // empty: every command
};

const OptionRule kOptions[] = {
    {"--password-file", true, {}},       {"--comment", true, {"create"}},
    {"--chunk-size", true, {"create"}},  {"--tsv", false, {"list"}},
    {"--replace", false, {"add"}},       {"--recursive", false, {"add"}},
    {"--overwrite", false, {"extract"}}, {"-o", true, {"extract"}},
    {"--output", true, {"extract"}},     {"--set", true, {"comment"}},
};

const std::set<std::string> kCommands = {"create", "list",    "add", "extract",
                                         "delete", "comment", "test"};

const OptionRule* FindOption(const std::string& name) {
    for (const OptionRule& rule : kOptions) {
        if (name == rule.name) {
            return &rule;
        }
    }
    return nullptr;
}

} // namespace

bool TvaArguments::Parse(const std::vector<std::string>& args, std::string& error) {
    if (args.empty()) {
        error = "no command given";
        return false;
    }
    command = args.front();
    // A help word is recognised as the command only in first place, before the command check.
    if (command == "--help" || command == "-h" || command == "help") {
        help = true;
        return true;
    }
    if (kCommands.count(command) == 0) {
        error = "unknown command '" + command + "'";
        return false;
    }
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string arg = args[i];
        // A lone "-", anything not starting with '-', and every argument after "--" is an operand.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            help = true;
            continue;
        }
        std::optional<std::string> value;
        // Only long options are split at the first '=', so "--comment=a=b" gives --comment with
        // the value "a=b".
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        } else if (arg.size() > 2 && arg[1] == 'o' && arg[0] == '-') {
            value = arg.substr(2); // -oFOLDER
            arg = "-o";
        }
        const OptionRule* rule = FindOption(arg);
        if (!rule) {
            error = "unknown option '" + arg + "'";
            return false;
        }
        // Options that belong to another command are refused, so "list --replace" fails.
        if (!rule->commands.empty() && rule->commands.count(command) == 0) {
            error = "option '" + arg + "' does not apply to '" + command + "'";
            return false;
        }
        // The next argument is taken even if it starts with '-', so "--comment --tsv" sets the
        // comment to "--tsv".
        if (rule->takesValue && !value) {
            if (i + 1 >= args.size()) {
                error = "option '" + arg + "' needs a value";
                return false;
            }
            value = args[++i];
        } else if (!rule->takesValue && value) {
            error = "option '" + arg + "' takes no value";
            return false;
        }
        if (arg == "--password-file") {
            passwordFile = *value;
        } else if (arg == "--comment") {
            comment = *value;
        } else if (arg == "--chunk-size") {
            std::int32_t n = 0;
            const char* end = value->data() + value->size();
            const auto [ptr, ec] = std::from_chars(value->data(), end, n);
            // The whole text must parse as a number, so "1k" fails, as does anything too big for
            // 32 bits. 2048001 is excluded, so 512 to 2048000 is the accepted range and 511 fails.
            if (ec != std::errc() || ptr != end || n < 512 || n >= 2048001) {
                error = "--chunk-size takes a number from 512 to 2048000";
                return false;
            }
            chunkSize = n;
        } else if (arg == "-o" || arg == "--output") {
            output = *value;
        } else if (arg == "--set") {
            setComment = *value;
        } else if (arg == "--tsv") {
            tsv = true;
        } else if (arg == "--replace") {
            replace = true;
        } else if (arg == "--recursive") {
            recursive = true;
        } else if (arg == "--overwrite") {
            overwrite = true;
        }
    }
    // With help, the operand checks are skipped, so "tva add --help" succeeds without an archive.
    if (help) {
        return true;
    }
    const std::size_t n = operands.size();
    if (command == "create" || command == "list" || command == "comment" || command == "test") {
        if (n != 1) {
            error = "'" + command + "' takes one ARCHIVE";
            return false;
        }
    } else if (command == "add" || command == "delete") {
        if (n < 2) {
            error = "'" + command + "' takes an ARCHIVE and at least one " +
                    (command == "add" ? "PATH" : "ENTRY");
            return false;
        }
    } else if (command == "extract") {
        // -o is checked before the operands, so an extract with neither reports the missing folder
        // first. An empty folder is refused as well.
        if (!output || output->empty()) {
            error = "'extract' needs -o FOLDER";
            return false;
        }
        if (n < 1) {
            error = "'extract' takes an ARCHIVE";
            return false;
        }
    }
    // Empty operands are refused only after the counts pass, so every command reports its count
    // error first.
    for (const std::string& operand : operands) {
        if (operand.empty()) {
            error = "empty argument";
            return false;
        }
    }
    return true;
}

const char* TvaArguments::UsageText() {
    return "Usage:\n"
           "  tva create [--comment TEXT] [--chunk-size N] ARCHIVE\n"
           "  tva list [--tsv] ARCHIVE\n"
           "  tva add [--replace] [--recursive] ARCHIVE PATH...\n"
           "  tva extract [--overwrite] -o FOLDER ARCHIVE [ENTRY...]\n"
           "  tva delete ARCHIVE ENTRY...\n"
           "  tva comment ARCHIVE [--set TEXT]\n"
           "  tva test ARCHIVE\n"
           "\n"
           "Every command takes --password-file FILE (the first line is the password);\n"
           "else the password comes from TVA_PASSWORD, else it is asked on the terminal.\n"
           "An ENTRY is the stored path and name joined by \\ or /, e.g. docs\\a.txt.\n"
           "list --tsv writes control characters in paths and names (tab, line break) as ?.\n"
           "Exit status: 0 success, 1 failure, 2 usage, 3 wrong password, 4 not an archive.\n";
}
