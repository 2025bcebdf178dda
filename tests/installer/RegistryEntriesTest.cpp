// The setup script's registry work: root names, file types (with their desktop mirror),
// keys and values, and their removal from log operands; operands that would reach a whole
// hive are refused.
#include "installer/run/RegistryEntries.h"
#include "platform/AssociationMirror.h"
#include "platform/RegistryStore.h"

#include "Sandbox.h"

#include <sys/stat.h>

#include <string>

using installer::RegistryEntries;
using platform::Hive;
using platform::RegistryStore;

namespace {

// Fixture whose helpers read the per-user registry store directly, so each check looks at what was
// stored rather than at what a call returned. Text turns a missing value into "(none)", so a
// missing value and an empty one look different in failure output.
class RegistryEntriesTest : public kvtest::SandboxTest {
protected:
    static RegistryStore& Store() { return RegistryStore::ForUser(); }
    static std::string Text(Hive hive, const std::string& key, const std::string& name) {
        const auto value = Store().GetValue(hive, key, name);
        return value ? value->data : std::string("(none)");
    }
    static bool Exists(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0;
    }
};

// Names match whatever their case, but only as whole names: "HKCU", the empty name and
// "HKEY_CURRENT_USERX" all fall back to the local-machine handle.
TEST_F(RegistryEntriesTest, RootNamesIgnoreCaseAndDefaultToLocalMachine) {
    struct Case {
        const char* name;
        std::uint32_t handle;
    } cases[] = {
        {"HKEY_CLASSES_ROOT", 0x80000000u},
        {"hkey_current_user", 0x80000001u},
        {"HKEY_LOCAL_MACHINE", 0x80000002u},
        {"Hkey_Users", 0x80000003u},
        {"HKEY_CURRENT_CONFIG", 0x80000005u},
        {"HKEY_DYN_DATA", 0x80000006u},
        {"HKCU", 0x80000002u},
        {"", 0x80000002u},
        {"HKEY_CURRENT_USERX", 0x80000002u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RegistryEntries::RootKeyOf(c.name), c.handle) << c.name;
}

TEST_F(RegistryEntriesTest, KeysAndValuesUnderTheirRoot) {
    // The key's leading backslash does not survive the join: "\\Software\\Demo" plus "Settings" is
    // stored as Software\Demo\Settings.
    RegistryEntries::CreateRegKey("HKEY_CURRENT_USER", "\\Software\\Demo", "Settings");
    EXPECT_TRUE(Store().KeyExists(Hive::CurrentUser, "Software\\Demo\\Settings"));
    // An abbreviation is no root name: HKEY_LOCAL_MACHINE.
    RegistryEntries::SetRegString("HKCU", "\\Software\\Demo", "Path", "/opt/demo");
    EXPECT_EQ(Text(Hive::LocalMachine, "Software\\Demo", "Path"), "/opt/demo");
    EXPECT_EQ(Text(Hive::CurrentUser, "Software\\Demo", "Path"), "(none)");
    // An empty value name addresses the key's default value. A key given without a leading
    // backslash works as well.
    RegistryEntries::SetRegString("HKEY_CURRENT_USER", "Software\\Demo", "", "default");
    EXPECT_EQ(Text(Hive::CurrentUser, "Software\\Demo", ""), "default");

    // Log operands are root^key^name. "HKCU" resolves to the local machine here too, which is
    // where the earlier Path value went.
    RegistryEntries::DeleteRegValue("HKCU^Software\\Demo^Path");
    EXPECT_EQ(Text(Hive::LocalMachine, "Software\\Demo", "Path"), "(none)");
    // Only the named subkey is removed, and its parent stays, as the next two checks show.
    RegistryEntries::DeleteRegKey("HKEY_CURRENT_USER^\\Software\\Demo^Settings");
    EXPECT_FALSE(Store().KeyExists(Hive::CurrentUser, "Software\\Demo\\Settings"));
    EXPECT_TRUE(Store().KeyExists(Hive::CurrentUser, "Software\\Demo"));
}

TEST_F(RegistryEntriesTest, OperandsThatWouldReachAWholeHiveAreRefused) {
    // Sentinels in two hives: every refused operand below must leave them in place.
    Store().SetString(Hive::CurrentUser, "Software\\Keep", "v", "1");
    Store().SetString(Hive::ClassesRoot, ".keep", "", "keepfile");
    // Empty or backslash-only keys and names, a bare root, and text with no carets at all: each
    // would otherwise name a hive or its top.
    for (const char* operand : {"HKEY_CURRENT_USER^Software^", "HKEY_CURRENT_USER^^",
                                "HKEY_CURRENT_USER^\\^\\", "HKEY_CURRENT_USER", "nothing"}) {
        RegistryEntries::DeleteRegKey(operand);
        EXPECT_TRUE(Store().KeyExists(Hive::CurrentUser, "Software\\Keep")) << operand;
    }
    // Creating a key with an empty key and name, and removing a file type with an empty extension
    // and class, must also leave the ClassesRoot sentinel untouched.
    RegistryEntries::CreateRegKey("HKEY_CURRENT_USER", "", "");
    RegistryEntries::RegisterFileType(true, "", "", "", "", "");
    EXPECT_EQ(Text(Hive::ClassesRoot, ".keep", ""), "keepfile");
}

TEST_F(RegistryEntriesTest, FileTypesAreWrittenMirroredAndRemoved) {
    const std::string viewer = WriteFile("app/viewer", "#!/bin/sh\n");
    ::chmod(viewer.c_str(), 0755);
    // Arguments in order: the remove flag (false here), extension, class name, description, icon
    // as path plus ",0", and the open command with "%1".
    RegistryEntries::RegisterFileType(false, ".ndk", "Notekeeper.Note", "Notekeeper note",
                                      viewer + ",0", "\"" + viewer + "\" \"%1\"");
    EXPECT_EQ(Text(Hive::ClassesRoot, ".ndk", ""), "Notekeeper.Note");
    EXPECT_EQ(Text(Hive::ClassesRoot, "Notekeeper.Note", ""), "Notekeeper note");
    EXPECT_EQ(Text(Hive::ClassesRoot, "Notekeeper.Note\\DefaultIcon", ""), viewer + ",0");
    EXPECT_EQ(Text(Hive::ClassesRoot, "Notekeeper.Note\\Shell\\Open\\command", ""),
              "\"" + viewer + "\" \"%1\"");
    // The mirror's file name is "kv-" plus the class name in lower case: Notekeeper.Note gives
    // kv-notekeeper.note.desktop.
    const std::string desktop =
        platform::AssociationMirror::ApplicationsFolder() + "/kv-notekeeper.note.desktop";
    EXPECT_TRUE(Exists(desktop));

    // Removal needs only the extension and the class. Both keys and the mirrored desktop file are
    // deleted.
    RegistryEntries::RegisterFileType(true, ".ndk", "Notekeeper.Note", "", "", "");
    EXPECT_FALSE(Store().KeyExists(Hive::ClassesRoot, ".ndk"));
    EXPECT_FALSE(Store().KeyExists(Hive::ClassesRoot, "Notekeeper.Note"));
    EXPECT_FALSE(Exists(desktop));
}

} // namespace
