/*
 * Checks SetupScript, a reader of INI-style setup scripts, against tables of inputs and expected
 * outputs. The static helpers for word classes, list fields, leading numbers and step-list
 * membership are called directly. The reading tests write a script into the sandbox through the
 * fixture and then query it. The cases fix case-insensitive section and key lookup, comment and
 * tab handling, the 255-character cut, per-entry defaults from ScriptDefaults, and the install and
 * uninstall step lists. Damaged, missing, binary, BOM and CRLF files must read like plain or empty
 * scripts.
 */
#include "installer/script/SetupScript.h"

#include "Sandbox.h"
#include "installer/script/ScriptDefaults.h"

#include <string>

using installer::ScriptDefaults;
using installer::SetupScript;

namespace {

class SetupScriptTest : public kvtest::SandboxTest {
protected:
    // Every call writes the same sandbox file name, setup.ini, and opens a SetupScript on it.
    SetupScript Script(const std::string& text) {
        return SetupScript(WriteFile("setup.ini", text));
    }
};

// Yes words give -1, hard and check give 3, none, normal and no words give 0, and soft or anything
// unknown gives 2. Case and surrounding spaces or tabs are ignored, but the whole word must match,
// so "yes,no", "y" and "-1" fall to 2. The empty word gives 2, which is why IsNoWord("") is false.
TEST_F(SetupScriptTest, WordValueClassifiesEveryWord) {
    const struct {
        const char* word;
        int value;
    } cases[] = {
        {"yes", -1},    {"true", -1}, {"1", -1},     {"enable", -1}, {"  YES  ", -1},
        {"\tTrue", -1}, {"hard", 3},  {"Check", 3},  {"soft", 2},    {"none", 0},
        {"normal", 0},  {"no", 0},    {"FALSE", 0},  {"0", 0},       {"disable", 0},
        {"", 2},        {"maybe", 2}, {"yes,no", 2}, {"y", 2},       {"-1", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SetupScript::WordValue(c.word), c.value) << "word '" << c.word << "'";
    EXPECT_TRUE(SetupScript::IsYesWord(" Enable "));
    EXPECT_FALSE(SetupScript::IsYesWord("soft"));
    EXPECT_TRUE(SetupScript::IsNoWord("Disable"));
    EXPECT_FALSE(SetupScript::IsNoWord(""));
}

// Index 0 is the first field. Out-of-range and negative indexes give "", and empty fields count as
// fields ("a,,c" index 1 is ""). With drop false, a field keeps the delimiter before it, so index
// 1 of "a,b,c" is ",b" while index 0 stays "a". Delimiters may be several characters long. An
// empty delimiter makes the whole text field 0.
TEST_F(SetupScriptTest, ListFieldCases) {
    const struct {
        const char* text;
        int index;
        const char* delimiter;
        bool drop;
        const char* field;
    } cases[] = {
        {"a,b,c", 0, ",", true, "a"},    {"a,b,c", 1, ",", true, "b"},
        {"a,b,c", 2, ",", true, "c"},    {"a,b,c", 3, ",", true, ""},
        {"a,b,c", 1, ",", false, ",b"},  {"a,b,c", 0, ",", false, "a"},
        {"abc", 0, ",", true, "abc"},    {"abc", 1, ",", true, ""},
        {"", 0, ",", true, ""},          {",x", 0, ",", true, ""},
        {",x", 1, ",", true, "x"},       {"a,,c", 1, ",", true, ""},
        {"a,,c", 2, ",", true, "c"},     {"a#b#c", 2, "#", true, "c"},
        {"a::b::c", 1, "::", true, "b"}, {"a::b::c", 1, "::", false, "::b"},
        {"a,b", -1, ",", true, ""},      {"a,b", 0, "", true, "a,b"},
        {"a,b", 1, "", true, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SetupScript::ListField(c.text, c.index, c.delimiter, c.drop), c.field)
            << "'" << c.text << "' index " << c.index << " delimiter '" << c.delimiter << "'";
}

// Leading spaces and one sign are accepted before decimal digits, and reading stops at the first
// other character. So " 12abc" gives 12, "0x10" gives 0 and "- 1" gives 0. Values past the 32-bit
// range clamp to INT32_MAX or INT32_MIN.
TEST_F(SetupScriptTest, NumberValueUsesTheLeadingNumber) {
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"3", 3},
        {" 12abc", 12},
        {"-1", -1},
        {"+7", 7},
        {"abc", 0},
        {"", 0},
        {"- 1", 0},
        {"0x10", 0},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SetupScript::NumberValue(c.text), c.value) << "'" << c.text << "'";
}

// The section "gantry" finds [Gantry] and the key NAME finds Name. Entry 0 is the whole value and
// entry n is the nth comma field, so list entry 3 is "three" and entry 4 is "". A ';' ends the
// value but keeps the space before it ("yes "). A tab survives alone but is removed when a comment
// follows ("ab"). A missing key gives the default for entry 0, and "" for entry 2 because "dflt"
// has one field.
TEST_F(SetupScriptTest, ReadScriptValueEntriesCommentsAndTabs) {
    const SetupScript script = Script("[Gantry]\n"
                                      "Name=My App\n"
                                      "list=one,two,three\n"
                                      "commented=yes ;the comment\n"
                                      "tabbed=a\tb\n"
                                      "tabcomment=a\tb;more\n"
                                      "url=example.org;x\n");
    const struct {
        const char* key;
        int entry;
        const char* value;
    } cases[] = {
        {"Name", 0, "My App"},     {"list", 0, "one,two,three"},
        {"list", 1, "one"},        {"list", 3, "three"},
        {"list", 4, ""},           {"commented", 0, "yes "},
        {"tabbed", 0, "a\tb"},     {"tabcomment", 0, "ab"},
        {"url", 0, "example.org"}, {"NAME", 0, "My App"},
        {"missing", 0, "dflt"},    {"missing", 2, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            script.ReadScriptValue("gantry", c.key, static_cast<std::int16_t>(c.entry), "dflt"),
            c.value)
            << c.key << " entry " << c.entry;
    // "yes " with its trailing space still classifies as a yes word because WordValue trims.
    EXPECT_EQ(SetupScript::WordValue(script.ReadScriptValue("Gantry", "commented", 0, "")),
              SetupScript::kYesWord);
    // A default with several entries gives each entry its own default.
    EXPECT_EQ(script.ReadScriptValue("Step3", "visible", 2, "yes,yes"), "yes");
}

// A 1000-character value comes back as its first 255 characters.
TEST_F(SetupScriptTest, LongValuesAreCutTo255) {
    const SetupScript script = Script("[Gantry]\nName=" + std::string(1000, 'x') + "\n");
    EXPECT_EQ(script.ReadScriptValue("Gantry", "Name", 0, ""), std::string(255, 'x'));
}

// A list starts with '#' and puts '#' after each shown step. Steps 0 and 8 are present by default,
// and other steps appear only when show is a yes word in any case. "yes,no" counts as shown,
// "maybe" does not, and section names ignore case ("step4"). Step 0 can be hidden, but step 8
// stays even with show=no. Step 9 lands before 8 only when Step8 says no.
TEST_F(SetupScriptTest, InstallStepList) {
    const struct {
        const char* script;
        const char* list;
    } cases[] = {
        {"", "#0#8#"},
        {"[Step2]\nshow=yes,no\n", "#0#2#8#"},
        {"[Step3]\nshow=TRUE\n[step4]\nshow=1\n", "#0#3#4#8#"},
        {"[Step0]\nshow=no\n[Step8]\nshow=no\n", "#8#"},
        {"[Step1]\nshow=maybe\n[Step9]\nshow=enable ;comment\n", "#0#8#9#"},
        {"[Step8]\nshow=no\n[Step9]\nshow=yes\n", "#0#9#8#"},
    };
    for (const auto& c : cases) {
        const SetupScript script = Script(c.script);
        const std::string list = script.InstallStepList();
        EXPECT_EQ(list, c.list) << c.script;
        EXPECT_TRUE(SetupScript::StepShown(list, 8));
    }
}

// Without a Steps key, and for a missing file, the list is "#0#7#8#". A Steps value gets one '#'
// added on each side as written, so "#0#8#" becomes "##0#8##".
TEST_F(SetupScriptTest, UninstallStepList) {
    EXPECT_EQ(Script("[Gantry]\nName=x\n").UninstallStepList(), "#0#7#8#");
    EXPECT_EQ(Script("[Gantry]\nSteps=0#4#8\n").UninstallStepList(), "#0#4#8#");
    EXPECT_EQ(Script("[Gantry]\nSteps=#0#8#\n").UninstallStepList(), "##0#8##");
    EXPECT_EQ(SetupScript(Path("missing.exu")).UninstallStepList(), "#0#7#8#");
}

// A step counts as shown only when "#n#" appears, so "#38#" does not match 3. Text outside the
// hashes does not matter, and -1 is not found even though "#-1#" is present.
TEST_F(SetupScriptTest, StepShownNeedsBothHashes) {
    EXPECT_TRUE(SetupScript::StepShown("#0#3#8#", 3));
    EXPECT_FALSE(SetupScript::StepShown("#0#38#", 3));
    EXPECT_FALSE(SetupScript::StepShown("#0#8#", 10));
    EXPECT_FALSE(SetupScript::StepShown("#-1#", -1));
    EXPECT_TRUE(SetupScript::StepShown("x#5#y", 5));
}

// Keys missing from the script come from ScriptDefaults. The entry picks a field of the default,
// e.g. Step7 prop entry 3 is "no". Lookup ignores case in both section and key ("step9",
// "VISIBLE"). Of gives "" for an unknown section or key.
TEST_F(SetupScriptTest, DefaultsOfTheKeys) {
    const SetupScript script = Script("[Other]\nx=1\n");
    const struct {
        const char* section;
        const char* key;
        int entry;
        const char* value;
    } cases[] = {
        {"Gantry", "Name", 0, "Application"},
        {"Gantry", "Company", 0, ""},
        {"Gantry", "Background", 0, "no"},
        {"Gantry", "BgColor", 0, "0"},
        {"Gantry", "Cabinet", 0, "no"},
        {"Gantry", "Encrypt", 0, "no"},
        {"Gantry", "URL", 0, ""},
        {"Step0", "show", 1, "yes"},
        {"Step8", "show", 1, "yes"},
        {"Step5", "show", 1, "no"},
        {"Step1", "set", 0, "&I accept the terms of License Agreement."},
        {"Step3", "check", 0, "selfcheck"},
        {"Step3", "visible", 2, "yes"},
        {"Step3", "level", 2, "none"},
        {"Step4", "set", 0, "$commonprogfiles$"},
        {"Step4", "default", 0, "\\$appname$"},
        {"Step6", "set", 0, "$appname$"},
        {"Step6", "visible", 1, "yes"},
        {"Step7", "prop", 3, "no"},
        {"Step7", "visible", 2, "no"},
        {"Step7", "set", 1, ""},
        {"Step9", "visible", 1, "no"},
        {"step9", "VISIBLE", 1, "no"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(script.ReadSetting(c.section, c.key, static_cast<std::int16_t>(c.entry)), c.value)
            << c.section << "/" << c.key << " entry " << c.entry;
    EXPECT_EQ(ScriptDefaults::Of("Step10", "show"), "");
    EXPECT_EQ(ScriptDefaults::Of("Nowhere", "Name"), "");
}

// Every case must read like an empty script: Name is "Application", the install list is "#0#8#"
// and the uninstall list is "#0#7#8#". Keys before any section or in other sections never count as
// [Gantry] keys, and an unclosed "[Gantry" header opens no section.
TEST_F(SetupScriptTest, DamagedScriptsGiveTheDefaults) {
    std::string junk;
    for (int i = 0; i < 70000; ++i)
        junk += static_cast<char>((i * 131 + 7) % 256);
    const struct {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"binary junk", junk},
        {"junk with NULs then a section", std::string("\0\0\xff[", 4) + junk},
        {"100 000-character line", std::string(100000, 'q') + "\n[Step3]\nshow=no\n"},
        {"no [Gantry]", "Name=Orphan\nSteps=1#2\n[Other]\nName=Else\n"},
        {"empty file", ""},
        {"unclosed section", "[Gantry\n"},
        {"directory", ""},
    };
    for (const auto& c : cases) {
        std::string path = WriteFile("damaged.ini", c.bytes);
        // This case opens the sandbox root folder instead of the written file.
        if (std::string(c.label) == "directory")
            path = Path("");
        const SetupScript script(path);
        EXPECT_EQ(script.ReadSetting("Gantry", "Name", 0), "Application") << c.label;
        EXPECT_EQ(script.InstallStepList(), "#0#8#") << c.label;
        EXPECT_EQ(script.UninstallStepList(), "#0#7#8#") << c.label;
    }
    // A long line in a section holds only the cut value.
    const SetupScript longLine =
        Script("[Gantry]\nName=" + std::string(100000, 'n') + "\nCompany=Co\n");
    // The 100000-character line keeps only 255 characters, and the following Company line is still
    // read on its own.
    EXPECT_EQ(longLine.ReadScriptValue("Gantry", "Name", 0, "").size(), 255u);
    EXPECT_EQ(longLine.ReadScriptValue("Gantry", "Company", 0, ""), "Co");
}

// A UTF-8 BOM before the first header and the CR of each CRLF are both dropped, so Name has no
// trailing CR and Step3's show=yes adds step 3.
TEST_F(SetupScriptTest, BomAndCrlfReadLikePlainText) {
    const struct {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"BOM", "\xEF\xBB\xBF[Gantry]\nName=Bom App\n[Step3]\nshow=yes\n"},
        {"CRLF", "[Gantry]\r\nName=Bom App\r\n[Step3]\r\nshow=yes\r\n"},
        {"BOM+CRLF", "\xEF\xBB\xBF[Gantry]\r\nName=Bom App\r\n[Step3]\r\nshow=yes\r\n"},
    };
    for (const auto& c : cases) {
        const SetupScript script = Script(c.bytes);
        EXPECT_EQ(script.ReadSetting("Gantry", "Name", 0), "Bom App") << c.label;
        EXPECT_EQ(script.InstallStepList(), "#0#3#8#") << c.label;
    }
}

} // namespace
