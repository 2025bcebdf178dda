/*
 * Tests for loading a setup script into a RunState: the selection boxes with type and component
 * names, the type, component and file collections, the application names and step list, the
 * contain-list format and the icons section. Each test writes the script into the sandbox, points
 * RunState::ScriptPath at it and calls a static ScriptLoader method. The collections live in the
 * RunState, and each load replaces them. Damaged, empty or absent scripts must leave only the
 * hidden type record behind.
 */
#include "installer/script/ScriptLoader.h"

#include "Sandbox.h"
#include "installer/script/SetupScript.h"

#include <string>
#include <vector>

using installer::RunState;
using installer::ScriptLoader;
using installer::SelectionBoxes;
using installer::SetupScript;
using installer::ShortcutEntry;

namespace {

// The state persists across Load calls within one test, and the reload test depends on that.
class ScriptLoaderTest : public kvtest::SandboxTest {
protected:
    RunState state;
    // Overwrites setup.ini on each call, then returns the boxes that the loader builds from the
    // state.
    SelectionBoxes Load(const std::string& text) {
        state.ScriptPath = WriteFile("setup.ini", text);
        return ScriptLoader::LoadSelection(state);
    }
};

// CRLF line ends and spaces inside set lists. type2 and components 2 and 3 have no name, so the
// loader fills in defaults. file2 has neither destname nor level.
const char* const kScript = "[Gantry]\r\n"
                            "Name=Demo\r\n"
                            "Company=Acme\r\n"
                            "[type1]\r\n"
                            "set=1,3\r\n"
                            "name=Typical\r\n"
                            "desc=Most files\r\n"
                            "[type2]\r\n"
                            "set=1, 2 ,3\r\n"
                            "[component1]\r\n"
                            "set=1,2\r\n"
                            "name=Core\r\n"
                            "desc=The program\r\n"
                            "level=hard\r\n"
                            "[component2]\r\n"
                            "set=4\r\n"
                            "[component3]\r\n"
                            "set=3\r\n"
                            "level=no\r\n"
                            "[file1]\r\n"
                            "name=app.exe\r\n"
                            "path=$appdir$\\bin\r\n"
                            "source=files\\bin\r\n"
                            "level=soft\r\n"
                            "version=1.2.3\r\n"
                            "prop=shared,register\r\n"
                            "destname=demo.exe\r\n"
                            "[file2]\r\n"
                            "name=readme.txt\r\n"
                            "path=$appdir$\r\n"
                            "[step5]\r\n"
                            "set=yes\r\n";

TEST_F(ScriptLoaderTest, LoadsTypesComponentsAndFiles) {
    const SelectionBoxes boxes = Load(kScript);

    // Unnamed types are shown as "Type#" plus their number, and "Custom" follows the two scripted
    // types with hasCustom set.
    EXPECT_EQ(boxes.typeNames, (std::vector<std::string>{"Typical", "Type#2", "Custom"}));
    EXPECT_TRUE(boxes.hasCustom);
    // Items are numbered from 1. There are four records: the two scripted types, the custom type
    // with its fixed description and empty contain list, and a last hidden record described
    // "SETUP".
    ASSERT_EQ(state.TypeList.Count(), 4u);
    EXPECT_EQ(state.TypeList.Item(1)->strDescription(), "Most files");
    // The set "1,3" is stored wrapped in commas as ",1,3,".
    EXPECT_EQ(state.TypeList.Item(1)->strContain(), ",1,3,");
    EXPECT_EQ(state.TypeList.Item(2)->strDescription(), "");
    EXPECT_EQ(state.TypeList.Item(2)->strContain(), ",1,2,3,");
    EXPECT_EQ(state.TypeList.Item(3)->strDescription(), "Select components you want to install.");
    EXPECT_EQ(state.TypeList.Item(3)->strContain(), "");
    EXPECT_EQ(state.TypeList.Item(4)->strDescription(), "SETUP");
    EXPECT_EQ(state.TypeList.Item(4)->strContain(), "");

    // Unnamed components become "Component#" plus their number.
    EXPECT_EQ(boxes.componentNames,
              (std::vector<std::string>{"Core", "Component#2", "Component#3"}));
    ASSERT_EQ(state.ComponentList.Count(), 3u);
    EXPECT_EQ(state.ComponentList.Item(1)->strLevel(), "hard");
    EXPECT_EQ(state.ComponentList.Item(1)->strContain(), ",1,2,");
    EXPECT_EQ(state.ComponentList.Item(1)->strDescription(), "The program");
    EXPECT_EQ(state.ComponentList.Item(2)->strLevel(), ""); // recommended
    EXPECT_EQ(state.ComponentList.Item(3)->strLevel(), "no");

    ASSERT_EQ(state.FileList.Count(), 2u);
    const auto* app = state.FileList.Item(1);
    EXPECT_EQ(app->strName(), "app.exe");
    EXPECT_EQ(app->strPath(), "$appdir$\\bin"); // Windows path kept as read
    EXPECT_EQ(app->strSource(), "files\\bin");
    // The word "soft" maps to SetupScript::kSoftWord, and so does a missing level, as file 2 shows
    // below.
    EXPECT_EQ(app->intLevel(), SetupScript::kSoftWord);
    EXPECT_EQ(app->strVersion(), "1.2.3");
    EXPECT_EQ(app->strProps(), "shared,register");
    EXPECT_EQ(app->strDestName(), "demo.exe");
    const auto* readme = state.FileList.Item(2);
    EXPECT_EQ(readme->strDestName(), "readme.txt");        // no destname: installs under its name
    EXPECT_EQ(readme->intLevel(), SetupScript::kSoftWord); // no level word
}

// Numbering must run without gaps. type3 is never reached after type1. component2's empty set ends
// the components at one. A file list starting at file2 loads nothing.
TEST_F(ScriptLoaderTest, ListsEndAtTheFirstGap) {
    const SelectionBoxes boxes = Load("[type1]\nset=1\n[type3]\nset=1\n"
                                      "[component1]\nset=1\n[component2]\nset=\n"
                                      "[component3]\nset=1\n"
                                      "[file2]\nname=two\n");
    EXPECT_EQ(boxes.typeNames, (std::vector<std::string>{"Type#1"}));
    // With a single type, no Custom entry appears.
    EXPECT_FALSE(boxes.hasCustom);
    EXPECT_EQ(state.TypeList.Count(), 2u); // type 1 and the hidden record
    EXPECT_EQ(state.ComponentList.Count(), 1u);
    EXPECT_EQ(state.FileList.Count(), 0u);
}

// The second load drops the first load's components and files instead of appending to them.
TEST_F(ScriptLoaderTest, ReloadingReplacesTheCollections) {
    Load(kScript);
    Load("[type1]\nset=2\n");
    EXPECT_EQ(state.TypeList.Count(), 2u);
    EXPECT_EQ(state.ComponentList.Count(), 0u);
    EXPECT_EQ(state.FileList.Count(), 0u);
}

// Random bytes, a long run of brackets, keys outside any section and a huge set value. None may
// load files, and the hidden "SETUP" type must still come last.
TEST_F(ScriptLoaderTest, DamagedOrMissingScriptsLoadNothingButTheHiddenType) {
    std::string junk;
    // The bytes come from a fixed formula, so any failure repeats.
    for (int i = 0; i < 50000; ++i)
        junk += static_cast<char>((i * 37 + 11) % 256);
    const std::string cases[] = {
        junk,
        std::string(100000, '[') + "\n",
        "set=1\nname=x\n",
        "[type1]\nset=" + std::string(100000, '1'),
    };
    for (const std::string& bytes : cases) {
        const SelectionBoxes boxes = Load(bytes);
        EXPECT_LE(boxes.typeNames.size(), 1u);
        ASSERT_GE(state.TypeList.Count(), 1u);
        EXPECT_EQ(state.TypeList.Item(state.TypeList.Count())->strDescription(), "SETUP");
        EXPECT_EQ(state.FileList.Count(), 0u);
    }
    // A missing file gives no type names, and the hidden record is the only one left.
    state.ScriptPath = Path("none.ini");
    const SelectionBoxes boxes = ScriptLoader::LoadSelection(state);
    EXPECT_TRUE(boxes.typeNames.empty());
    EXPECT_EQ(state.TypeList.Count(), 1u);
}

// Whitespace around numbers is stripped and empty items are dropped. An empty set gives a lone
// comma.
TEST_F(ScriptLoaderTest, ContainListCases) {
    const struct {
        const char* set;
        const char* list;
    } cases[] = {
        {"1,3", ",1,3,"},  {"1, 3", ",1,3,"}, {" 2 ", ",2,"},
        {"1,,3", ",1,3,"}, {"", ","},         {"1\t,\t4", ",1,4,"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScriptLoader::ContainList(c.set), c.list) << "'" << c.set << "'";
}

TEST_F(ScriptLoaderTest, NamesAndStepList) {
    state.ScriptPath = WriteFile("setup.ini", kScript);
    // LoadNames fills AppName and CompanyName from the Gantry section. The script stays readable
    // through state.Script(): item 2 of type1's "1,3" is "3".
    ScriptLoader::LoadNames(state);
    EXPECT_EQ(state.AppName, "Demo");
    EXPECT_EQ(state.Script().ReadScriptValue("type1", "set", 2, ""), "3");
    EXPECT_EQ(state.CompanyName, "Acme");
    // The list is stored wrapped in '#', and the uninstall log's Steps=0#8 below yields the same
    // string.
    ScriptLoader::LoadStepList(state);
    EXPECT_EQ(state.StepList, "#0#8#");

    // The uninstall log has no Name or Company entry, so the defaults "Application" and empty take
    // over.
    state.ScriptPath = WriteFile("install1.exu", "[Gantry]\nSteps=0#8\n");
    state.UninstallMode = true;
    ScriptLoader::LoadNames(state);
    ScriptLoader::LoadStepList(state);
    EXPECT_EQ(state.AppName, "Application");
    EXPECT_EQ(state.CompanyName, "");
    EXPECT_EQ(state.StepList, "#0#8#");
}

// The [step6] prop names the icons section, and its name matches here despite the different case.
// Entries are read from icon1 up to the first gap, so icon5 is lost after the missing icon4. set
// -1 marks the uninstaller, and set3's trailing ";readme" comment is ignored.
TEST_F(ScriptLoaderTest, ReadsShortcuts) {
    const std::string path = WriteFile("setup.ini", "[step6]\nprop=Icons\n"
                                                    "[icons]\n"
                                                    "icon1=$appname$\npath1=$appdir$\nset1=1\n"
                                                    "icon2=Uninstall\nset2=-1\n"
                                                    "icon3=Readme\nset3=2 ;readme\n"
                                                    "icon5=Skipped\nset5=3\n");
    const std::vector<ShortcutEntry> entries = ScriptLoader::ReadShortcuts(path);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].title, "$appname$");
    EXPECT_EQ(entries[0].file, 1);
    EXPECT_EQ(entries[0].path, "$appdir$");
    EXPECT_EQ(entries[1].file, ShortcutEntry::kUninstaller);
    EXPECT_EQ(entries[1].path, "");
    EXPECT_EQ(entries[2].file, 2);

    // Without icon1 nothing is read, even though icon2 is present.
    const std::string noFirst =
        WriteFile("b.ini", "[step6]\nprop=Icons\n[Icons]\nicon2=Two\nset2=1\n");
    EXPECT_TRUE(ScriptLoader::ReadShortcuts(noFirst).empty());
    // Without step6's prop the icons section is never found.
    const std::string noProp = WriteFile("c.ini", "[Icons]\nicon1=One\n");
    EXPECT_TRUE(ScriptLoader::ReadShortcuts(noProp).empty());
    EXPECT_TRUE(ScriptLoader::ReadShortcuts(Path("missing.ini")).empty());
}

} // namespace
