#pragma once
// Runs one `reg` command against the registry store and prints like the Windows reg
// command. Exit statuses: 0 success, 1 failure, 2 usage error.
#include "RegArguments.h"
#include "RegistryStore.h"

#include <cstdio>
#include <string>

namespace regtool {

class RegTool {
public:
    RegTool(platform::RegistryStore& store, std::FILE* out, std::FILE* err, std::FILE* in);
    int Run(const RegArguments& args);

private:
    int Query(const RegArguments& args);
    int Add(const RegArguments& args);
    int Delete(const RegArguments& args);
    int Export(const RegArguments& args);

    // "HKEY_CURRENT_USER\Software\Test" with the stored case of each key.
    std::string FullName(platform::Hive hive, const std::string& storedPath) const;
    void PrintValue(const platform::RegValue& value);
    int QueryTree(platform::Hive hive, const std::string& path, const RegArguments& args,
                  int& matches);
    bool Confirm(const std::string& question);
    int Fail(const std::string& message);
    int StoreFailure(const std::string& what);
    int NotFound();

    platform::RegistryStore& store_;
    std::FILE* out_;
    std::FILE* err_;
    std::FILE* in_;
};

} // namespace regtool
