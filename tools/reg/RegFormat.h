#pragma once
// Text forms of registry values: the type names and data of `reg query`, the data
// that `reg add` reads, and the .reg export text.
#include "RegistryStore.h"

#include <optional>
#include <string>

namespace regtool {

std::string TypeName(platform::RegType type);
std::optional<platform::RegType> TypeFromName(const std::string& upperName);

// The data column of `reg query`: text, 0x hex for REG_DWORD, hex digits for bytes.
std::string DisplayData(const platform::RegValue& value);

// The stored bytes for /d DATA of the given type; nullopt when DATA does not fit it.
std::optional<std::string> DataFromText(platform::RegType type, const std::string& text);

// One line of a .reg file for the value, without the line end.
std::string ExportLine(const platform::RegValue& value);

} // namespace regtool
