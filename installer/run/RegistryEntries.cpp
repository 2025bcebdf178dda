/*
 * Maps the script's root names to hives and does the registry work of REGENTRY lines through
 * RegistryStore::ForUser. That work covers creating and testing keys and string values, file-type
 * associations, and deleting keys and values named by a "root^key^name" operand. A path that joins
 * or strips to nothing but backslashes is treated as the hive root and left alone. A key is
 * deleted only while no key below it holds a value.
 */
#include "installer/run/RegistryEntries.h"

#include "platform/RegistryStore.h"
#include "platform/ShellNotify.h"

#include <cstddef>
#include <vector>

namespace installer {

namespace {

using platform::Hive;
using platform::RegistryStore;

struct RootName {
    const char* name;
    std::uint32_t handle;
};

// Pairs each root name with its handle. RootKeyOf returns the handle of the first name that
// matches without regard to case.
constexpr RootName kRoots[] = {
    {"HKEY_CLASSES_ROOT", 0x80000000u},   {"HKEY_CURRENT_USER", 0x80000001u},
    {"HKEY_LOCAL_MACHINE", 0x80000002u},  {"HKEY_USERS", 0x80000003u},
    {"HKEY_CURRENT_CONFIG", 0x80000005u}, {"HKEY_DYN_DATA", 0x80000006u},
};

bool SameIgnoringCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    // Only ASCII letters are folded. "hkey_users" against "HKEY_USERS" reaches both ends together
    // and gives true, while a prefix such as "HKEY" fails the end check.
    for (; i < a.size() && b[i] != '\0'; ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return i == a.size() && b[i] == '\0';
}

Hive HiveOf(const std::string& rootName) {
    return static_cast<Hive>(RegistryEntries::RootKeyOf(rootName));
}

// A key path as the script writes it: a leading "\" is dropped.
std::string KeyPath(const std::string& key) {
    return !key.empty() && key.front() == '\\' ? key.substr(1) : key;
}

std::string Join(const std::string& parent, const std::string& name) {
    const std::string head = KeyPath(parent);
    if (head.empty())
        return name;
    if (name.empty())
        return head;
    // A separator is added only when the parent lacks one: "\Software" and "App" give
    // "Software\App".
    return head.back() == '\\' ? head + name : head + "\\" + name;
}

// Nothing but backslashes: the hive's root, which no entry may create or delete whole.
bool IsRoot(const std::string& key) {
    // Also true for the empty string, since find_first_not_of finds nothing in it.
    return key.find_first_not_of('\\') == std::string::npos;
}

// "root^key^name": the root up to the first "^", the name after the last.
bool SplitOperand(const std::string& operand, std::string& root, std::string& key,
                  std::string& name) {
    const std::size_t first = operand.find('^');
    const std::size_t last = operand.rfind('^');
    // At least two "^" are needed. The key takes everything between the first and the last, so
    // "HKEY_USERS^a^b^c" gives key "a^b" and name "c".
    if (first == std::string::npos || first == last)
        return false;
    root = operand.substr(0, first);
    key = operand.substr(first + 1, last - first - 1);
    name = operand.substr(last + 1);
    return true;
}

// Whether any key below key (not key itself) holds a value.
bool ValuesBelow(RegistryStore& store, Hive hive, const std::string& key) {
    // A depth-first walk with an explicit stack. It checks only the values of descendants, not of
    // the key itself, and stops at the first value it finds.
    std::vector<std::string> pending{key};
    while (!pending.empty()) {
        const std::string at = pending.back();
        pending.pop_back();
        for (const std::string& sub : store.SubKeys(hive, at)) {
            const std::string below = at + "\\" + sub;
            if (!store.Values(hive, below).empty())
                return true;
            pending.push_back(below);
        }
    }
    return false;
}

} // namespace

std::uint32_t RegistryEntries::RootKeyOf(const std::string& rootName) {
    for (const RootName& root : kRoots) {
        if (SameIgnoringCase(rootName, root.name))
            return root.handle;
    }
    // A name that matches no entry, the empty name included, falls back to the HKEY_LOCAL_MACHINE
    // handle.
    return 0x80000002u;
}

void RegistryEntries::RegisterFileType(bool remove, const std::string& extension,
                                       const std::string& typeName, const std::string& description,
                                       const std::string& icon, const std::string& command) {
    RegistryStore& store = RegistryStore::ForUser();
    const Hive classes = Hive::ClassesRoot;
    // An empty extension or type name would address HKEY_CLASSES_ROOT itself; removing
    // it would wipe every association.
    const bool extensionUsable = !IsRoot(extension);
    const bool typeUsable = !IsRoot(typeName);
    if (remove) {
        if (extensionUsable)
            store.DeleteKey(classes, extension);
        if (typeUsable)
            store.DeleteKey(classes, typeName);
    } else if (extensionUsable && typeUsable) {
        // Installing needs both names usable. The extension's default value names the type, and
        // the type's keys carry the description, icon and open command as default values.
        store.SetString(classes, extension, "", typeName);
        store.SetString(classes, typeName, "", description);
        store.SetString(classes, typeName + "\\DefaultIcon", "", icon);
        store.SetString(classes, typeName + "\\Shell\\Open\\command", "", command);
    }
    // The association-change notice goes out on every call, including one that changed nothing.
    platform::SHChangeNotify(platform::SHCNE_ASSOCCHANGED, 0);
}

void RegistryEntries::CreateRegKey(const std::string& rootName, const std::string& parentKey,
                                   const std::string& keyName) {
    const std::string key = Join(parentKey, keyName);
    if (IsRoot(key))
        return;
    RegistryStore::ForUser().CreateKey(HiveOf(rootName), key);
}

void RegistryEntries::SetRegString(const std::string& rootName, const std::string& key,
                                   const std::string& valueName, const std::string& data) {
    RegistryStore::ForUser().SetString(HiveOf(rootName), KeyPath(key), valueName, data);
}

void RegistryEntries::DeleteRegKey(const std::string& operand) {
    std::string root;
    std::string key;
    std::string name;
    // A name that is empty or only backslashes would address the parent key itself, so the line is
    // passed over.
    if (!SplitOperand(operand, root, key, name) || IsRoot(name))
        return; // only a named key below its parent was ever created
    RegistryStore& store = RegistryStore::ForUser();
    const std::string path = Join(key, name);
    // A key that has values in any key below it is kept whole. Values on the key itself do not
    // stop the delete.
    if (ValuesBelow(store, HiveOf(root), path))
        return;
    store.DeleteKey(HiveOf(root), path);
}

void RegistryEntries::DeleteRegValue(const std::string& operand) {
    std::string root;
    std::string key;
    std::string name;
    if (!SplitOperand(operand, root, key, name))
        return;
    RegistryStore::ForUser().DeleteValue(HiveOf(root), KeyPath(key), name);
}

bool RegistryEntries::KeyExists(const std::string& rootName, const std::string& parentKey,
                                const std::string& keyName) {
    const std::string key = Join(parentKey, keyName);
    // A root path counts as existing, so AddKey logs it as an EXISTED comment and it is never
    // undone.
    return IsRoot(key) || RegistryStore::ForUser().KeyExists(HiveOf(rootName), key);
}

bool RegistryEntries::ValueExists(const std::string& rootName, const std::string& key,
                                  const std::string& valueName) {
    return RegistryStore::ForUser().GetValue(HiveOf(rootName), KeyPath(key), valueName).has_value();
}

} // namespace installer
