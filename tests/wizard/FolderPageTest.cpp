// Page rules without widgets: the step search, captions and page texts, the Information
// fields, the installation folder's default, check and creation.
#include "installer/pages/FolderPage.h"
#include "Sandbox.h"
#include "WizardTestUi.h"
#include "installer/pages/InfoPage.h"
#include "installer/pages/ReadyPage.h"
#include "installer/pages/StepTitles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using installer::FolderPage;
using installer::PromptAnswer;
using installer::StepTitles;

// Members initialise in declaration order, so run must stay first: the four page objects are built
// on run.context and read whatever script the last Load brought in.
class FolderPageTest : public kvtest::SandboxTest {
protected:
    kvtest::RunFixture run;
    StepTitles titles{run.context};
    installer::InfoPage info{run.context};
    FolderPage page{run.context};
    installer::ReadyPage ready{run.context};

    // Writes the script into the sandbox as setup/setup.ini before loading it; tests call this
    // more than once, and the page objects are not rebuilt between calls.
    void Load(const std::string& script, bool uninstall = false) {
        run.Load(WriteFile("setup/setup.ini", script), uninstall);
    }
    static bool IsDir(const std::string& path) { return std::filesystem::is_directory(path); }
};

TEST_F(FolderPageTest, StepSearchOverStepLists) {
    // Each case gives the '#'-separated step list, the step to start from, the direction, and the
    // step expected back.
    struct Case {
        std::string steps;
        int from;
        bool forward;
        int shown;
    } cases[] = {
        {"#0#1#4#7#8#9#", 2, true, 4}, {"#0#1#4#7#8#9#", 3, false, 1},
        {"#0#1#4#7#8#9#", 4, true, 4}, {"#0#8#", 1, true, 8},
        {"#0#8#", 10, true, 8},        {"#0#8#9#", 10, true, 9},
        {"#0#8#", -1, false, 0},       {"#2#8#", 1, false, 2},
        {"#3#8#", 0, true, 3},         {"#7##8#", 1, false, 7},
        {"#8#", 7, false, 8},          {"", 3, true, 8},
    };
    // In the first list a forward search from 2 lands on 4, one from 4 stays on 4, and a backward
    // search from 3 lands on 1; the other cases fix what comes back when no listed step lies that
    // way, such as 8 for an empty list.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps + " from " + std::to_string(c.from));
        EXPECT_EQ(StepTitles::StepSearch(c.steps, c.from, c.forward), c.shown);
    }
}

// The count covers the listed steps before 8: with 0, 1, 4 and 7 listed, step 4 is the third, so
// "Step 3 of 4"; steps 8 and 9 get no count, and neither does step 0 of "#0#8#".
TEST_F(FolderPageTest, CaptionCountsListedSteps) {
    Load("[Gantry]\nName=Demo\n");
    struct Case {
        std::string steps;
        int step;
        std::string caption;
    } cases[] = {
        {"#0#1#4#7#8#9#", 0, "Demo Installation Wizard - Step 1 of 4"},
        {"#0#1#4#7#8#9#", 4, "Demo Installation Wizard - Step 3 of 4"},
        {"#0#1#4#7#8#9#", 7, "Demo Installation Wizard - Step 4 of 4"},
        {"#0#1#4#7#8#9#", 8, "Demo Installation Wizard"},
        {"#0#1#4#7#8#9#", 9, "Demo Installation Wizard"},
        {"#0#8#", 0, "Demo Installation Wizard"},
    };
    for (const Case& c : cases) {
        // Set straight on the run state after Load, so the caption reads this list rather than any
        // from the script.
        run.state.StepList = c.steps;
        EXPECT_EQ(titles.WizardCaption(c.step), c.caption) << c.steps << " " << c.step;
    }
}

TEST_F(FolderPageTest, PageTextsFollowTheRun) {
    Load("[Gantry]\nName=Demo\n");
    EXPECT_EQ(titles.PageTitle(0), "Welcome");
    EXPECT_EQ(titles.PageDescription(0),
              "Welcome to the Demo installation wizard\r\nTo begin click the Next button.");
    EXPECT_EQ(titles.PageTitle(8), "Installation Process");
    // Flags are set directly on the state; a failed run switches page 9 to the error title and
    // text.
    run.state.RunSucceeded = false;
    EXPECT_EQ(titles.PageTitle(9), "Error During Installation");
    EXPECT_EQ(titles.PageDescription(9), "Demo installation was not successfully completed.\r\n"
                                         "To close Gantrix 1.0 click on the Close button.");
    // Resource texts come back raw, with '@' between title and description and the $wact2$
    // placeholder left in; an unknown number gives an empty string.
    EXPECT_EQ(StepTitles::ResourceText(301),
              "License Agreement@Read the License Agreement carefuly before continue $wact2$.");
    EXPECT_EQ(StepTitles::ResourceText(298), "");

    // All three flags together give the repair wording on the welcome page.
    run.state.UninstallMode = true;
    run.state.RepairOffered = true;
    run.state.RepairChosen = true;
    EXPECT_EQ(titles.PageDescription(0),
              "Welcome to the Demo repairation wizard\r\nTo begin click the Next button.");
    const std::string welcome = titles.WelcomeText();
    EXPECT_EQ(welcome.rfind("Gantrix 1.0 helps you step-by-step to repairing 'Demo'", 0), 0u);
    const std::string tail =
        "\r\n\r\nYou can change wizard to repair Demo links and icons using above option.";
    // Guards the substr below: if the text were shorter than the tail, the unsigned subtraction
    // would wrap and substr would throw.
    ASSERT_GE(welcome.size(), tail.size());
    EXPECT_EQ(welcome.substr(welcome.size() - tail.size()), tail);
}

// Each Step3 key takes comma-separated values, one per field: hiding the first field relabels the
// second "Na&me:", and set replaces the first label.
TEST_F(FolderPageTest, InformationFieldLabelsAndRequiredFields) {
    struct Case {
        std::string step3;
        std::string label1, label2;
        bool visible1, visible2;
    } cases[] = {
        {"", "&First Name:", "&Last Name:", true, true},
        {"visible=no,yes", "&First Name:", "Na&me:", false, true},
        {"visible=yes,no\nset=Your &nick:", "Your &nick:", "&Last Name:", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step3);
        Load("[Gantry]\nName=Demo\n[Step3]\n" + c.step3 + "\n");
        std::array<installer::InfoField, 2> fields;
        info.PrepareInfoFields(fields);
        EXPECT_EQ(fields[0].Label, c.label1);
        EXPECT_EQ(fields[1].Label, c.label2);
        EXPECT_EQ(fields[0].Visible, c.visible1);
        EXPECT_EQ(fields[1].Visible, c.visible2);
    }

    // level marks the fields, default2 prefills the second, and prop=8,x gives the first field a
    // length limit of 8 and the second none (0).
    Load("[Gantry]\nName=Demo\n[Step3]\nlevel=hard,check\ndefault2=Doe\nprop=8,x\n");
    std::array<installer::InfoField, 2> fields;
    info.PrepareInfoFields(fields);
    EXPECT_EQ(fields[1].Text, "Doe");
    EXPECT_EQ(fields[0].MaxLength, 8);
    EXPECT_EQ(fields[1].MaxLength, 0);
    // The empty first field fails the check with a single prompt naming it under the wizard title,
    // and nothing is captured: LastName stays empty.
    EXPECT_FALSE(info.check_info(fields));
    ASSERT_EQ(run.ui.questions.size(), 1u);
    EXPECT_EQ(run.ui.questions[0].text, "Please fill in the 'First Name' field.");
    EXPECT_EQ(run.ui.questions[0].caption, run.state.WizardTitle);
    EXPECT_EQ(run.state.LastName, "");

    // Once the first field is filled both fields pass and both are captured into the run state.
    fields[0].Text = "Jane";
    EXPECT_TRUE(info.check_info(fields));
    EXPECT_EQ(run.state.FirstName, "Jane");
    EXPECT_EQ(run.state.LastName, "Doe");

    // Any other "check" succeeds without capturing.
    Load("[Gantry]\nName=Demo\n[Step3]\nlevel=hard,hard\ncheck=none\n");
    // The fields from the previous prepare are reused; after the check, LastName still holds "Doe"
    // from the earlier capture rather than "Changed".
    fields[0].Text = "";
    fields[1].Text = "Changed";
    EXPECT_TRUE(info.check_info(fields));
    EXPECT_EQ(run.state.LastName, "Doe");
}

TEST_F(FolderPageTest, DefaultAndBrowsedFolders) {
    Load("[Gantry]\nName=Demo\n");
    // The base path must end with a separator, since the default folder is the base with the name
    // appended directly.
    const std::string programFiles = run.state.IO.GetSpecialPath(0x10000);
    ASSERT_FALSE(programFiles.empty());
    EXPECT_EQ(page.DefaultFolder(), programFiles + "Demo");
    // A drive root chosen with Browse gives no doubled separator.
    EXPECT_EQ(page.BrowsedFolder("/", 4), "/Demo");
    // A drive-letter root gives the same result as "/".
    EXPECT_EQ(page.BrowsedFolder("C:\\", 4), "/Demo");
    EXPECT_EQ(page.BrowsedFolder(Path("x"), 4), Path("x") + "/Demo");

    // The default's leading backslash is dropped, the other backslashes become '/', and $app$
    // becomes the Name, so the folder is the personal folder plus "Apps/Demo"; visible=no locks
    // it.
    Load("[Gantry]\nName=Demo\n[Step4]\nset=$personaldir$\ndefault=\\Apps\\$app$\nvisible=no\n");
    EXPECT_EQ(page.DefaultFolder(), run.state.IO.GetSpecialPath(5) + "Apps/Demo");
    EXPECT_FALSE(page.FolderChangeable());
}

TEST_F(FolderPageTest, CreateFolderPathRecordsWhatItMade) {
    std::vector<std::string> made;
    ASSERT_TRUE(std::filesystem::create_directories(Path("base")));
    // Only folders it makes are recorded, parents first, each with a trailing '/'.
    EXPECT_TRUE(FolderPage::CreateFolderPath(made, Path("base/one/two"), run.state.IO));
    EXPECT_EQ(made, (std::vector<std::string>{Path("base/one/"), Path("base/one/two/")}));
    EXPECT_TRUE(IsDir(Path("base/one/two")));
    // An existing folder: nothing made, nothing recorded.
    EXPECT_TRUE(FolderPage::CreateFolderPath(made, Path("base/one"), run.state.IO));
    EXPECT_EQ(made.size(), 2u);

    // Refused: relative names, and a file standing where a folder should be. Folders
    // made before the failure stay recorded.
    std::vector<std::string> refused;
    // Relative and empty names are refused before anything is made or recorded.
    EXPECT_FALSE(FolderPage::CreateFolderPath(refused, "relative/dir", run.state.IO));
    EXPECT_FALSE(FolderPage::CreateFolderPath(refused, "", run.state.IO));
    WriteFile("base/new/file", "x");
    EXPECT_FALSE(FolderPage::CreateFolderPath(refused, Path("base/new/file/inner"), run.state.IO));
    // A name too long for the file system ends the walk after "two" was made.
    EXPECT_FALSE(FolderPage::CreateFolderPath(
        refused, Path("base/two/" + std::string(300, 'n') + "/three"), run.state.IO));
    // Of all the failed calls, only the long-name walk made a folder, so that is the single entry.
    EXPECT_EQ(refused, std::vector<std::string>{Path("base/two/")});

    // Removal: last first, only empty folders go.
    WriteFile("base/one/keep.txt", "x");
    // "two" is empty and goes; "one" holds keep.txt and stays.
    FolderPage::RemoveCreatedFolders(made);
    EXPECT_FALSE(IsDir(Path("base/one/two")));
    EXPECT_TRUE(IsDir(Path("base/one")));
}

TEST_F(FolderPageTest, CheckFolderAsksBeforeMaking) {
    Load("[Gantry]\nName=Demo\n");
    const std::string folder = Path("target/Demo");
    run.fields.Destination = folder;

    // Quiet: nothing asked, nothing made, Next enabled, not passed.
    installer::FolderCheck check = page.check_folder(true, 4);
    EXPECT_FALSE(check.Ok);
    EXPECT_TRUE(check.NextEnabled);
    EXPECT_TRUE(run.ui.questions.empty());
    EXPECT_FALSE(IsDir(folder));

    // No: the advice, nothing made, the Next button left alone.
    run.ui.answers = {PromptAnswer::No};
    // One queued answer: the creation question takes No, and the advice follows as a second
    // prompt.
    check = page.check_folder(false, 5);
    EXPECT_FALSE(check.Ok);
    EXPECT_FALSE(check.SetsNext);
    ASSERT_EQ(run.ui.questions.size(), 2u);
    EXPECT_EQ(run.ui.questions[0].text,
              "'" + folder + "' does not exists.\r\nDo you want to create it?");
    EXPECT_EQ(run.ui.questions[1].text, "To continue, select another Installation Directory.");
    EXPECT_FALSE(IsDir(folder));

    // Yes: made and recorded.
    run.ui.answers = {PromptAnswer::Yes};
    check = page.check_folder(false, 5);
    EXPECT_TRUE(check.Ok);
    EXPECT_TRUE(check.FocusNext);
    EXPECT_TRUE(IsDir(folder));
    // Both levels were new, so both are recorded for later removal.
    EXPECT_EQ(run.fields.CreatedFolders,
              (std::vector<std::string>{Path("target/"), Path("target/Demo/")}));

    // From page 6 on, made without a question, and passed once it exists.
    run.ui.questions.clear();
    run.fields.Destination = Path("later/Demo");
    check = page.check_folder(false, 6);
    EXPECT_TRUE(check.Ok);
    EXPECT_TRUE(run.ui.questions.empty());
    EXPECT_TRUE(IsDir(Path("later/Demo")));

    // A folder that cannot be made fails after Yes.
    WriteFile("blocked", "x");
    run.fields.Destination = Path("blocked/Demo");
    run.ui.answers = {PromptAnswer::Yes};
    check = page.check_folder(false, 5);
    EXPECT_FALSE(check.Ok);
    EXPECT_FALSE(check.NextEnabled);
}

// prop=yes,no presets only the first option, the unset third defaults to off, and [step9]
// visible=yes shows the save button.
TEST_F(FolderPageTest, ReadyOptionsSaveButtonAndWebLink) {
    Load("[Gantry]\nName=Demo\nURL=  example.org/demo \n[step7]\nprop=yes,no\nvisible=no,yes,yes\n"
         "[step9]\nvisible=yes\n");
    const auto options = ready.ReadyOptions();
    EXPECT_TRUE(options[0].Preset);
    EXPECT_FALSE(options[1].Preset);
    EXPECT_FALSE(options[2].Preset);
    EXPECT_FALSE(options[0].Visible);
    EXPECT_TRUE(options[1].Visible);
    EXPECT_TRUE(options[2].Visible);
    EXPECT_TRUE(ready.SaveVisible());
    EXPECT_EQ(ready.WebLink(), "http://example.org/demo");
    Load("[Gantry]\nName=Demo\n");
    EXPECT_FALSE(ready.SaveVisible());
    EXPECT_EQ(ready.WebLink().rfind("http://", 0), 0u);
    EXPECT_GT(ready.WebLink().size(), 7u);
}

} // namespace
