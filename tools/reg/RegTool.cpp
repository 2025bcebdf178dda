/*
 * Carries out one parsed command against a RegistryStore and writes results and errors to the
 * streams it is given. Run picks the operation. Query, delete and export first resolve the typed
 * key with StoredKeyPath and print names with the stored case; add hands the typed key to the
 * store. Errors go through Fail with status 1. NotFound and StoreFailure tell a missing key apart
 * from a store that cannot be used, and bad type or data in Add returns 2. Deleting or overwriting
 * asks Confirm unless /f (or /y for export) is given.
 */
#include "RegTool.h"

#include "RegExport.h"
#include "RegFormat.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

namespace regtool {
namespace {

const char* const kSuccess = "The operation completed successfully.\n";
const char* const kNotFound =
    "ERROR: The system was unable to find the specified registry key or value.";

std::string DisplayName(const std::string& name) {
    return name.empty() ? "(Default)" : name;
}

std::string Lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

} // namespace

RegTool::RegTool(platform::RegistryStore& store, std::FILE* out, std::FILE* err, std::FILE* in)
    : store_(store), out_(out), err_(err), in_(in) {}

// Every failure path prints one line to err_ and yields exit status 1.
int RegTool::Fail(const std::string& message) {
    std::fprintf(err_, "%s\n", message.c_str());
    return 1;
}

int RegTool::NotFound() {
    // A database that cannot be read must not pass for an empty one.
    if (!store_.Usable()) {
        return StoreFailure("read");
    }
    return Fail(kNotFound);
}

// The store's own LastError is preferred. When it is empty, a general reason naming the database
// path is used, and `what` ("read" or "write") fills both the heading and the reason.
int RegTool::StoreFailure(const std::string& what) {
    std::string reason = store_.LastError();
    if (reason.empty()) {
        reason = "the registry database " + store_.DatabasePath() + " cannot be " + what;
    }
    return Fail("ERROR: Cannot " + what + " the registry: " + reason + ".");
}

std::string RegTool::FullName(platform::Hive hive, const std::string& storedPath) const {
    const std::string root = platform::RegistryStore::HiveName(hive);
    return storedPath.empty() ? root : root + "\\" + storedPath;
}

bool RegTool::Confirm(const std::string& question) {
    // Only a person at a terminal can answer; scripts must say /f.
    if (in_ == nullptr || isatty(fileno(in_)) == 0) {
        return false;
    }
    // Asks again until the answer is yes or no, ignoring case, so "Y" and "YES" count. End of
    // input counts as no, so a closed input cannot loop forever.
    while (true) {
        std::fprintf(err_, "%s ", question.c_str());
        std::fflush(err_);
        std::string line;
        int c = 0;
        while ((c = std::fgetc(in_)) != EOF && c != '\n') {
            line += static_cast<char>(c);
        }
        const std::string answer = Lower(line);
        if (answer == "y" || answer == "yes") {
            return true;
        }
        if (answer == "n" || answer == "no" || c == EOF) {
            return false;
        }
    }
}

int RegTool::Run(const RegArguments& args) {
    switch (args.operation) {
    case Operation::Query:
        return Query(args);
    case Operation::Add:
        return Add(args);
    case Operation::Delete:
        return Delete(args);
    case Operation::Export:
        return Export(args);
    case Operation::Help:
        std::fputs(UsageText().c_str(), out_);
        return 0;
    }
    // Reached only for an operation value outside the enum; 2 is the usage status.
    return 2;
}

void RegTool::PrintValue(const platform::RegValue& value) {
    std::fprintf(out_, "    %s    %s    %s\n", DisplayName(value.name).c_str(),
                 TypeName(value.type).c_str(), DisplayData(value).c_str());
}

// With a value name, only keys that hold that value are printed and counted. Without one, every
// visited key is printed with all its values and counted. Subkeys are recursed into with /s.
// Without /s they are listed by full name only, and not at all when a value name is given. The
// result is reported through matches, and the return is always 0.
int RegTool::QueryTree(platform::Hive hive, const std::string& path, const RegArguments& args,
                       int& matches) {
    const std::string name = FullName(hive, path);
    if (args.valueName) {
        const auto value = store_.GetValue(hive, path, *args.valueName);
        if (value) {
            std::fprintf(out_, "%s\n", name.c_str());
            PrintValue(*value);
            std::fprintf(out_, "\n");
            ++matches;
        }
    } else {
        std::fprintf(out_, "%s\n", name.c_str());
        for (const auto& value : store_.Values(hive, path)) {
            PrintValue(value);
        }
        std::fprintf(out_, "\n");
        ++matches;
    }
    for (const auto& sub : store_.SubKeys(hive, path)) {
        const std::string subPath = path.empty() ? sub : path + "\\" + sub;
        if (args.recurse) {
            QueryTree(hive, subPath, args, matches);
        } else if (!args.valueName) {
            std::fprintf(out_, "%s\n", FullName(hive, subPath).c_str());
        }
    }
    return 0;
}

int RegTool::Query(const RegArguments& args) {
    // A key that does not resolve gives NotFound, which reports an unusable store as a read
    // failure.
    const auto path = store_.StoredKeyPath(args.hive, args.key);
    if (!path) {
        return NotFound();
    }
    std::fprintf(out_, "\n");
    // A single value without /s is one lookup, and a missing value is an error.
    if (args.valueName && !args.recurse) {
        const auto value = store_.GetValue(args.hive, *path, *args.valueName);
        if (!value) {
            return NotFound();
        }
        std::fprintf(out_, "%s\n", FullName(args.hive, *path).c_str());
        PrintValue(*value);
        std::fprintf(out_, "\n");
        return 0;
    }
    int matches = 0;
    QueryTree(args.hive, *path, args, matches);
    // With /v and /s, the summary line is printed and zero matches gives the not-found status.
    // Without /v, a query of an existing key always succeeds.
    if (args.valueName) {
        std::fprintf(out_, "End of search: %d match(es) found.\n", matches);
        return matches > 0 ? 0 : NotFound();
    }
    return 0;
}

int RegTool::Add(const RegArguments& args) {
    // Defaults: the type is REG_SZ and the data is empty, so REG_DWORD with no /d stores 0.
    const std::string typeName = args.type.value_or("REG_SZ");
    const auto type = TypeFromName(typeName);
    if (!type) {
        std::fprintf(err_, "ERROR: Invalid type \"%s\".\n%s", typeName.c_str(),
                     UsageText().c_str());
        return 2;
    }
    const auto data = DataFromText(*type, args.data.value_or(""));
    if (!data) {
        std::fprintf(err_, "ERROR: Invalid data \"%s\" for %s.\n%s", args.data.value_or("").c_str(),
                     typeName.c_str(), UsageText().c_str());
        return 2;
    }
    // With neither /v nor /ve, /t or /d give the default value; alone the key is made.
    std::optional<std::string> name = args.valueName;
    if (!name && (args.type || args.data)) {
        name = std::string();
    }
    // With no value name, only the key is created.
    if (!name) {
        if (!store_.CreateKey(args.hive, args.key)) {
            return StoreFailure("write");
        }
        std::fputs(kSuccess, out_);
        return 0;
    }
    // /f skips the lookup, so an existing value is overwritten without a question.
    const auto existing = args.force ? std::nullopt : store_.GetValue(args.hive, args.key, *name);
    if (existing) {
        const std::string shown = DisplayName(existing->name);
        if (!Confirm("Value " + shown + " exists, overwrite(Yes/No)?")) {
            return Fail("ERROR: Value " + shown +
                        " exists and was not overwritten (give /f to overwrite it).");
        }
    } else if (!store_.Usable()) {
        return StoreFailure("write");
    }
    if (!store_.SetValue(args.hive, args.key, platform::RegValue{*name, *type, *data})) {
        return StoreFailure("write");
    }
    std::fputs(kSuccess, out_);
    return 0;
}

int RegTool::Delete(const RegArguments& args) {
    const auto path = store_.StoredKeyPath(args.hive, args.key);
    if (!path) {
        return NotFound();
    }
    const std::string keyName = FullName(args.hive, *path);
    // Neither /v, /ve nor /va means the whole key is deleted. An empty stored path is the hive
    // root, which is refused.
    if (!args.valueName && !args.allValues) {
        if (path->empty()) {
            return Fail("ERROR: A whole hive (" + keyName + ") cannot be deleted.");
        }
        if (!args.force &&
            !Confirm("Permanently delete the registry key " + keyName + " (Yes/No)?")) {
            return Fail("ERROR: The key " + keyName +
                        " was not deleted (give /f to delete it without a question).");
        }
        if (!store_.DeleteKey(args.hive, *path)) {
            return StoreFailure("write");
        }
    } else if (args.allValues) {
        if (!args.force &&
            !Confirm("Delete all values under the registry key " + keyName + " (Yes/No)?")) {
            return Fail("ERROR: The values of " + keyName +
                        " were not deleted (give /f to delete them without a question).");
        }
        if (!store_.DeleteAllValues(args.hive, *path)) {
            return StoreFailure("write");
        }
    } else {
        // The value is looked up first so that a missing value reports not-found before any
        // question, and the question uses the display name.
        const auto existing = store_.GetValue(args.hive, *path, *args.valueName);
        if (!existing) {
            return NotFound();
        }
        const std::string shown = DisplayName(existing->name);
        if (!args.force && !Confirm("Delete the registry value " + shown + " (Yes/No)?")) {
            return Fail("ERROR: The value " + shown +
                        " was not deleted (give /f to delete it without a question).");
        }
        if (!store_.DeleteValue(args.hive, *path, *args.valueName)) {
            return StoreFailure("write");
        }
    }
    std::fputs(kSuccess, out_);
    return 0;
}

int RegTool::Export(const RegArguments& args) {
    const auto path = store_.StoredKeyPath(args.hive, args.key);
    if (!path) {
        return NotFound();
    }
    struct stat existing {};
    // lstat, not stat, so a symbolic link at the target is seen as a link and refused rather than
    // followed.
    const bool exists = lstat(args.file.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        // A link, folder, pipe or device is never replaced by an export, /y or not.
        return Fail("ERROR: " + args.file + " is not a regular file and was not replaced.");
    }
    if (!args.force && exists &&
        !Confirm("File " + args.file + " already exists. Overwrite (Yes/No)?")) {
        return Fail("ERROR: The file " + args.file +
                    " exists and was not overwritten (give /y to overwrite it).");
    }
    // The whole text is built before the file is touched, and the write then replaces the target
    // in one step.
    const std::string text = ExportText(store_, args.hive, *path);
    std::string error;
    if (!WriteFileAtomically(args.file, text, error)) {
        return Fail("ERROR: Cannot write " + args.file + ": " + error + ".");
    }
    std::fputs(kSuccess, out_);
    return 0;
}

} // namespace regtool
