// The Components and Icon Group rules: setup types and Custom, protected components,
// the files a selection installs, and the shortcuts and groups.
#include "installer/pages/SelectionPages.h"
#include "Sandbox.h"
#include "WizardTestUi.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using installer::PromptAnswer;
using installer::PromptIcon;

// Two types (1: components 1 and 3; 2: component 2), four components, five files.
std::string Script(const std::string& step5, const std::string& extra = std::string()) {
    // The step5 text fills the [Step5] section and extra is appended after file5, so a caller can
    // add sections. Component 3 lists its files as 4,3, and component 4 has no level line.
    return "[Gantry]\nName=Demo\n[Step5]\n" + step5 +
           "\n[type1]\nname=Typical\ndesc=Most of $appname$\nset=1,3\n"
           "[type2]\nname=Lean\ndesc=Little\nset=2\n"
           "[component1]\nname=Core\ndesc=The core\nlevel=hard\nset=1,4\n"
           "[component2]\nname=Docs\nlevel=none\nset=2\n"
           "[component3]\nname=Extras\nlevel=none\nset=4,3\n"
           "[component4]\nname=Fonts\nset=5\n"
           "[file1]\nname=a.bin\npath=$appdir$\n[file2]\nname=b.txt\npath=$appdir$\n"
           "[file3]\nname=c.dat\npath=$appdir$\n[file4]\nname=d.lib\npath=$appdir$\n"
           "[file5]\nname=e.ttf\npath=$fontsdir$\n" +
           extra;
}

// Members are built in order, so pages is constructed on run.context before any script is loaded.
// It sees whatever script the latest Load read.
class SelectionPagesTest : public kvtest::SandboxTest {
protected:
    kvtest::RunFixture run;
    installer::SelectionPages pages{run.context};

    // Every call writes the same setup/setup.ini in the sandbox, so a later Load replaces the
    // earlier script.
    void Load(const std::string& script) { run.Load(WriteFile("setup/setup.ini", script)); }

    // The file names in run.state.SelectedFiles, in list order; this is how the tests see what
    // collect_files chose.
    std::vector<std::string> SelectedNames() const {
        std::vector<std::string> names;
        for (const installer::FileClass& f : run.state.SelectedFiles)
            names.push_back(f.strName());
        return names;
    }
    // A copy of the per-component flags, where index 0 is component1.
    std::vector<bool> Selection() const { return pages.State().ComponentSelected; }
    // Mimics a click on list item j (zero-based). The flag is set first, as the list would set it,
    // and then lstcomps_Click may put it back.
    void ClickComponent(int j, bool selected) {
        pages.State().ComponentSelected[static_cast<std::size_t>(j)] = selected;
        pages.lstcomps_Click(j);
    }
};

// With set=yes a Custom entry follows the types. prop picks the first entry counting from 1, so
// prop=3 selects index 2 and prop=2 selects index 1. An empty prop, prop=0, -4, or 3 without a
// third entry all fall back to index 0.
TEST_F(SelectionPagesTest, FirstSetupTypeFollowsPropOfStep5) {
    struct Case {
        std::string step5;
        std::vector<std::string> entries;
        int selected;
    } cases[] = {
        {"set=yes\nprop=3", {"Typical", "Lean", "Custom"}, 2},
        {"set=yes\nprop=2", {"Typical", "Lean", "Custom"}, 1},
        {"set=no\nprop=", {"Typical", "Lean"}, 0},
        {"prop=0", {"Typical", "Lean"}, 0},
        {"prop=3", {"Typical", "Lean"}, 0},
        {"prop=-4", {"Typical", "Lean"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step5);
        // A new SelectionPages for each case keeps state from one case out of the next.
        installer::SelectionPages fresh(run.context);
        Load(Script(c.step5));
        fresh.PrepareComponentsPage();
        EXPECT_EQ(fresh.State().TypeEntries, c.entries);
        EXPECT_EQ(fresh.State().SelectedType, c.selected);
        // TypeTag is "1" only when the list ends with Custom.
        EXPECT_EQ(fresh.State().TypeTag, c.entries.back() == "Custom" ? "1" : "");
        // The hidden record follows the visible ones.
        ASSERT_EQ(run.state.TypeList.Count(), c.entries.size() + 1);
        EXPECT_EQ(run.state.TypeList.Item(c.entries.size() + 1)->strDescription(), "SETUP");
    }
}

// Typical (set=1,3) checks components 1 and 3. Its description is the name, a colon, CRLF, the
// desc with $appname$ replaced by Demo, and a blank line.
TEST_F(SelectionPagesTest, PredefinedTypeEnforcesItsComponents) {
    Load(Script("set=yes"));
    pages.PrepareComponentsPage();
    EXPECT_EQ(Selection(), (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(pages.State().Description, "Typical:\r\nMost of Demo\r\n\r\n");

    // A click under a predefined type changes nothing but the description.
    ClickComponent(1, true);
    // Both clicks are reverted. The description gains the last clicked component's name and desc,
    // here Core, and no prompt is shown.
    ClickComponent(0, false);
    EXPECT_EQ(Selection(), (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(pages.State().Description, "Typical:\r\nMost of Demo\r\n\r\nCore:\r\nThe core");
    EXPECT_TRUE(run.ui.questions.empty());

    // Switching to Lean (set=2) leaves only component 2 checked.
    pages.SelectType(1);
    EXPECT_EQ(Selection(), (std::vector<bool>{false, true, false, false}));
}

// hard and check keep the component and warn with an exclamation. soft, an empty level and an
// unknown word like maybe let it go with an information prompt. none and no say nothing.
TEST_F(SelectionPagesTest, CustomProtectsComponentsByLevel) {
    struct Case {
        std::string level;
        bool mustInstall;
        bool recommended;
    } cases[] = {
        {"hard", true, false},  {"check", true, false}, {"soft", false, true}, {"", false, true},
        {"maybe", false, true}, {"none", false, false}, {"no", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level '" + c.level + "'");
        installer::SelectionPages fresh(run.context);
        // The fake UI records every prompt, so it is cleared so that each case counts only its
        // own.
        run.ui.questions.clear();
        Load("[Gantry]\nName=Demo\n[Step5]\nset=yes\nprop=2\n[component1]\nname=Only\nset=1\n"
             "level=" +
             c.level + "\n[file1]\nname=x\n");
        fresh.PrepareComponentsPage();
        ASSERT_EQ(fresh.State().TypeEntries, std::vector<std::string>{"Custom"});
        // Ending on false makes the click an uncheck, which is the case where the level decides.
        fresh.State().ComponentSelected[0] = true;
        fresh.State().ComponentSelected[0] = false;
        fresh.lstcomps_Click(0);
        EXPECT_EQ(fresh.State().ComponentSelected[0], c.mustInstall);
        if (c.mustInstall || c.recommended) {
            ASSERT_EQ(run.ui.questions.size(), 1u);
            EXPECT_EQ(run.ui.questions[0].icon,
                      c.mustInstall ? PromptIcon::Exclamation : PromptIcon::Information);
            // The texts are compared verbatim, spelling included.
            EXPECT_EQ(run.ui.questions[0].text,
                      c.mustInstall ? "This Demo component must be install."
                                    : "It's recommended to install this component.\r\n\r\nIt "
                                      "maybe that Demo will not work properly without this "
                                      "component.");
        } else {
            EXPECT_TRUE(run.ui.questions.empty());
        }
    }
}

// Component 1 gives files 1 and 4 and component 3 gives files 3 and 4. Each component's files come
// out in file number order, not in the order of its set line. d.lib appears twice because
// duplicates across components are kept.
TEST_F(SelectionPagesTest, FilesOfTheSelectionInComponentOrder) {
    Load(Script("set=yes\nprop=3"));
    pages.PrepareComponentsPage();
    ClickComponent(0, true);
    ClickComponent(2, true);
    pages.collect_files();
    // Component 1 gives files 1 and 4, component 3 files 3 and 4 (file number order).
    EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"a.bin", "d.lib", "c.dat", "d.lib"}));
    // Item 4 is the hidden record. Its contain string holds the zero-based indices of the checked
    // components, 0 and 2, each wrapped in commas.
    EXPECT_EQ(run.state.TypeList.Item(4)->strContain(), ",0,2,");
    // The path stays unexpanded, as $appdir$.
    EXPECT_EQ(run.state.SelectedFiles.Item(1)->strPath(), "$appdir$");

    // Custom with nothing selected installs nothing; the required one can not be dropped
    // but an optional set can be emptied, so start from a script without a required one.
    Load("[Gantry]\nName=Demo\n[Step5]\nset=yes\n[component1]\nlevel=no\nset=1\n"
         "[file1]\nname=x\n");
    // Built after the Load, so it reads the one-component script. There are no types, so Custom is
    // the only entry and nothing is checked.
    installer::SelectionPages fresh(run.context);
    fresh.PrepareComponentsPage();
    fresh.collect_files();
    EXPECT_EQ(run.state.SelectedFiles.Count(), 0u);
    // With nothing checked, the hidden record's contain string is a lone comma.
    EXPECT_EQ(run.state.TypeList.Item(2)->strContain(), ",");
}

TEST_F(SelectionPagesTest, SelectionWhenTheComponentsPageWasNotShown) {
    // Types but the page never prepared: the preset type's files, not nothing.
    Load(Script("prop=2"));
    // collect_files without PrepareComponentsPage still resolves prop=2 to Lean (index 1), so
    // component 2 gives b.txt.
    pages.collect_files();
    EXPECT_EQ(pages.State().SelectedType, 1);
    EXPECT_EQ(SelectedNames(), std::vector<std::string>{"b.txt"});

    // Neither types nor Custom: every file of the script.
    installer::SelectionPages bare(run.context);
    Load("[Gantry]\nName=Demo\n[component1]\nset=1\n[file1]\nname=x\n[file2]\nname=y\n");
    bare.PrepareComponentsPage();
    // Without types and without Custom no entry is selected, shown as -1.
    EXPECT_EQ(bare.State().SelectedType, -1);
    bare.collect_files();
    // With SelectedType -1, every file of the script is taken in file order.
    EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"x", "y"}));
}

TEST_F(SelectionPagesTest, ShortcutsFromTheShortcutSection) {
    // file6 has path $appdir$bin and destname prog.exe, so its shortcut target is bin/prog.exe
    // relative to the application folder. set2=-1 stands for the uninstaller and drops path2.
    // icon5 is not taken, since only three shortcuts result with no icon4 before it.
    Load(Script("", "[step6]\nprop=links\nset=$appname$ Tools\n"
                    "[file6]\nname=prog\npath=$appdir$bin\ndestname=prog.exe\n"
                    "[file7]\nname=lonely\n"
                    "[links]\nicon1=Run $appname$\nset1=6\npath1=sub\\dir\n"
                    "icon2=Remove\nset2=-1\npath2=ignored\nicon3=Lonely\nset3=7\n"
                    "icon5=Never\nset5=1\n"));
    // AppDir is taken from the Destination field with a trailing slash added.
    run.fields.Destination = Path("apps/Demo");
    pages.PrepareIconGroupPage();
    EXPECT_EQ(run.state.AppDir, Path("apps/Demo") + "/");
    EXPECT_EQ(run.state.IconList.strName(), "Demo");
    ASSERT_EQ(run.state.IconList.Count(), 3u);
    const installer::IconClass* prog = run.state.IconList.Item(1);
    EXPECT_EQ(prog->strTitle(), "Run Demo");
    EXPECT_EQ(prog->strFile(), "bin/prog.exe");
    // Backslashes in path1 become forward slashes.
    EXPECT_EQ(prog->strPath(), "sub/dir");
    const installer::IconClass* remove = run.state.IconList.Item(2);
    EXPECT_EQ(remove->strFile(), "$uninstalling$");
    EXPECT_EQ(remove->strPath(), "");
    EXPECT_EQ(run.state.IconList.Item(3)->strFile(), "lonely");
    EXPECT_EQ(run.fields.GroupName, "Demo Tools");

    // A changed folder is taken into account the next time the page is prepared.
    run.fields.Destination = Path("other");
    pages.PrepareIconGroupPage();
    EXPECT_EQ(run.state.AppDir, Path("other") + "/");
    EXPECT_EQ(run.state.IconList.Item(1)->strFile(), "bin/prog.exe");
}

// visible=no turns the group list off while it is still filled.
TEST_F(SelectionPagesTest, GroupListAndDefaultName) {
    Load(Script("", "[step6]\nvisible=no\n"));
    // Index 2 of GetSpecialPath is the folder whose subfolders become the group entries. It ends
    // with a separator, since names are appended directly.
    const std::string programs = run.state.IO.GetSpecialPath(2);
    ASSERT_FALSE(programs.empty());
    for (const char* name : {"zeta", "Alpha", "mid"})
        std::filesystem::create_directories(programs + name);
    // WriteFile takes a path relative to the sandbox root, so the root and its slash are cut off.
    // This regular file must not show up as a group.
    WriteFile(programs.substr(Box().Root().size() + 1) + "file.desktop", "x");

    pages.PrepareIconGroupPage();
    // "(Default)" comes first, and the folders follow case-insensitively sorted.
    EXPECT_EQ(pages.State().GroupEntries,
              (std::vector<std::string>{"(Default)", "Alpha", "mid", "zeta"}));
    EXPECT_FALSE(pages.State().GroupEnabled);
    // With no set in step6, the default group name is the application name.
    EXPECT_EQ(run.fields.GroupName, "Demo");

    pages.lstgroup_Click(3);
    EXPECT_EQ(run.fields.GroupName, "zeta");
    pages.lstgroup_Click(0);
    // Entry 0, the default, brings back the application name.
    EXPECT_EQ(run.fields.GroupName, "Demo");
    // A typed name survives the page being prepared again.
    run.fields.GroupName = "Mine";
    pages.PrepareIconGroupPage();
    EXPECT_EQ(run.fields.GroupName, "Mine");
    // Preparing the page again does not add the entries a second time.
    EXPECT_EQ(pages.State().GroupEntries.size(), 4u);
}

} // namespace
