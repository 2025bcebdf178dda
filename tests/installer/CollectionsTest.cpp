/*
 * Checks the script collections that hold setup types, components, files and shortcuts, and the
 * run state that owns them. Each collection is filled through Add, which returns a pointer to the
 * stored record, or null when the record is refused. The records are then read back through
 * one-based Item lookups by position or by case-insensitive key, and through Remove, Count and
 * range-for enumeration. The last test fills every list on a fresh RunState and checks which of
 * them ReleaseSelection empties.
 */
#include "installer/script/CompCollect.h"
#include "installer/script/Files.h"
#include "installer/script/IconCollect.h"
#include "installer/script/RunState.h"
#include "installer/script/TypeCollect.h"

#include "Sandbox.h"

#include <string>
#include <vector>

using namespace installer;

namespace {

// Empty subclass, so that TEST_F gives every test the setup of kvtest::SandboxTest; each test
// builds its own collections.
class CollectionsTest : public kvtest::SandboxTest {};

TEST_F(CollectionsTest, AddFillsEveryField) {
    TypeCollect types;
    // The third argument is the record's key; the getters below return the other arguments
    // unchanged.
    const TypeClass* type = types.Add("desc", ",1,", "typical");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->strDescription(), "desc");
    EXPECT_EQ(type->strContain(), ",1,");

    CompCollect comps;
    const CompClass* comp = comps.Add("d", "hard", ",2,");
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(comp->strLevel(), "hard");
    EXPECT_EQ(comp->strContain(), ",2,");

    Files files;
    // The seven arguments map in order to name, path, source, level, version, props and
    // destination name, as the getters below confirm.
    const FileClass* file = files.Add("n", "p", "s", 3, "v", "pr", "dn");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->strName(), "n");
    EXPECT_EQ(file->strPath(), "p");
    EXPECT_EQ(file->strSource(), "s");
    EXPECT_EQ(file->intLevel(), 3);
    EXPECT_EQ(file->strVersion(), "v");
    EXPECT_EQ(file->strProps(), "pr");
    EXPECT_EQ(file->strDestName(), "dn");

    IconCollect icons;
    // The group name belongs to the collection itself, not to a record, and it survives a later
    // Add.
    icons.strName("Group");
    const IconClass* icon = icons.Add("t", "$uninstalling$", "");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icons.strName(), "Group");
    EXPECT_EQ(icon->strFile(), "$uninstalling$");
}

TEST_F(CollectionsTest, OneBasedItemsKeysAndRemoval) {
    TypeCollect types;
    types.Add("a", "");
    types.Add("b", "", "Key");
    types.Add("c", "");
    EXPECT_EQ(types.Count(), 3u);
    // std::size_t{0} selects the index overload, since a bare 0 could also convert to a null
    // string pointer. Index 0 lies below the one-based range and 4 lies past Count, so both give
    // null.
    EXPECT_EQ(types.Item(std::size_t{0}), nullptr);
    EXPECT_EQ(types.Item(1)->strDescription(), "a");
    EXPECT_EQ(types.Item(3)->strDescription(), "c");
    EXPECT_EQ(types.Item(4), nullptr);
    ASSERT_NE(types.Item("key"), nullptr); // keys ignore case
    EXPECT_EQ(types.Item("KEY")->strDescription(), "b");
    // Records a and c were added without a key, yet the empty string matches neither of them.
    EXPECT_EQ(types.Item(""), nullptr);
    EXPECT_EQ(types.Item("other"), nullptr);

    // A key is used once; the refused record is not added.
    EXPECT_EQ(types.Add("dup", "", "kEY"), nullptr);
    EXPECT_EQ(types.Count(), 3u);

    // Item(3) is c. After b is removed, c is found at position 2 under the same pointer, so
    // removal shifts positions without moving records.
    TypeClass* kept = types.Item(3);
    EXPECT_TRUE(types.Remove("Key"));
    EXPECT_FALSE(types.Remove("Key"));
    EXPECT_EQ(types.Item(2), kept); // records keep their address
    // Removing position 1 drops a. With records left, index 5 and index 0 are both refused and
    // Count falls to 1.
    EXPECT_TRUE(types.Remove(1));
    EXPECT_FALSE(types.Remove(5));
    EXPECT_FALSE(types.Remove(std::size_t{0}));
    ASSERT_EQ(types.Count(), 1u);
    EXPECT_EQ(types.Item(1)->strDescription(), "c");
}

TEST_F(CollectionsTest, EnumerationFollowsOrder) {
    Files files;
    for (const char* name : {"one", "two", "three"})
        files.Add(name, "", "", 0, "", "", name);
    std::vector<std::string> names;
    // Range-for yields the records by const reference, in insertion order.
    for (const FileClass& file : files)
        names.push_back(file.strName());
    EXPECT_EQ(names, (std::vector<std::string>{"one", "two", "three"}));
    IconCollect empty;
    // For an empty collection begin equals end, so a loop over it runs zero times.
    EXPECT_EQ(empty.begin(), empty.end());
}

TEST_F(CollectionsTest, RunStateStartsIdleAndReleasesTheSelection) {
    RunState state;
    EXPECT_TRUE(state.RunIdle);
    EXPECT_FALSE(state.UninstallMode);
    EXPECT_FALSE(state.AbortRequested);
    EXPECT_EQ(state.AcceptState, 0);
    EXPECT_FALSE(state.LogFile.is_open());
    // A fresh state's cipher, given an empty key, returns the buffer unchanged.
    EXPECT_EQ(state.Crypt.EncryptBuffer({1, 2}, ""), (std::vector<std::uint8_t>{1, 2}));

    state.TypeList.Add("t", "");
    state.ComponentList.Add("c", "", "");
    state.FileList.Add("f", "", "", 0, "", "", "f");
    state.SelectedFiles.Add("f", "", "", 0, "", "", "f");
    state.IconList.Add("i", "", "");
    // ReleaseSelection clears the type, component, file and selected-file lists but leaves
    // IconList as it is.
    state.ReleaseSelection();
    EXPECT_EQ(state.TypeList.Count(), 0u);
    EXPECT_EQ(state.ComponentList.Count(), 0u);
    EXPECT_EQ(state.FileList.Count(), 0u);
    EXPECT_EQ(state.SelectedFiles.Count(), 0u);
    EXPECT_EQ(state.IconList.Count(), 1u); // the shortcuts are rebuilt by their own page
}

} // namespace
