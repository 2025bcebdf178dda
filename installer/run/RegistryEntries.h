#pragma once
// The setup script's registry work: file types in HKEY_CLASSES_ROOT (mirrored to the
// desktop through the association-changed notification), keys and string values under a
// root given by name, and their removal from "root^key^name" operands of the log.
#include <cstdint>
#include <string>

namespace installer {

class RegistryEntries {
public:
    // The root's handle number; unknown names mean HKEY_LOCAL_MACHINE.
    static std::uint32_t RootKeyOf(const std::string& rootName);

    static void RegisterFileType(bool remove, const std::string& extension,
                                 const std::string& typeName, const std::string& description,
                                 const std::string& icon, const std::string& command);
    static void CreateRegKey(const std::string& rootName, const std::string& parentKey,
                             const std::string& keyName);
    static void SetRegString(const std::string& rootName, const std::string& key,
                             const std::string& valueName, const std::string& data);
    // Deletes the key with its values and empty subkeys; a key below which another key
    // holds a value stays (those settings are another installation's or the user's: the
    // undo walk has removed this installation's own keys below it before it comes here).
    static void DeleteRegKey(const std::string& operand);   // "root^key^name"
    static void DeleteRegValue(const std::string& operand); // "root^key^name"

    // Whether the key, or the value, is there now (before the run creates it).
    static bool KeyExists(const std::string& rootName, const std::string& parentKey,
                          const std::string& keyName);
    static bool ValueExists(const std::string& rootName, const std::string& key,
                            const std::string& valueName);
};

} // namespace installer
