/*
 * Tests for ScriptSnapshot, which loads a script file once and answers section and key reads from
 * memory. The first test compares every read with wbxIOHandler::GetProfile on the same file,
 * across malformed and unusual inputs. The others cover paths that give no file, the length limit
 * on returned defaults, and a 5000-file script loaded through ScriptLoader.
 */
#include "installer/script/ScriptSnapshot.h"

#include "Sandbox.h"
#include "common/wbxIOHandler.h"
#include "installer/script/ScriptLoader.h"

#include <sys/stat.h>

#include <string>
#include <vector>

using installer::RunState;
using installer::ScriptLoader;
using installer::ScriptSnapshot;

namespace {

class ScriptSnapshotTest : public kvtest::SandboxTest {};

// Every read from memory must equal the profile reader's answer for the same file.
TEST_F(ScriptSnapshotTest, AnswersLikeTheProfileReader) {
    std::string junk;
    for (int i = 0; i < 4000; ++i)
        junk += static_cast<char>((i * 131 + 7) % 256);
    // Cases include duplicate keys and sections differing only in case, a byte-order mark with
    // padding and quotes, comment lines, '=' inside a value, keys before any section, empty and
    // unclosed headers, text after a header, long values, random bytes, one very long line, and an
    // empty file.
    const std::vector<std::string> files = {
        "[Gantry]\nName=App\nname=Second\n[gantry]\nCompany=Co\nName=Third\n",
        "\xEF\xBB\xBF[ Gantry ]\r\n  Name  =  \"Quoted App\"  \r\n;Company=x\r\nURL=a=b\r\n",
        "Name=NoSection\n[]\nName=Empty\n[Gantry\nName=Unclosed\n[Step1]show=yes\n",
        "[Gantry]\nName=a\0hidden\n=novalue\n\tCompany\t=\ttabbed\t\n[Step8]\nshow=no\n",
        "[Gantry]\nName=" + std::string(300, 'x') + "\nCompany=\xC3\xA9" + std::string(300, 'e') +
            "\n",
        junk + "\n[Gantry]\nName=AfterJunk\n",
        std::string(100000, 'L') + "\n[Step8]\nshow=no\n",
        "",
    };
    // Each read uses the default "dflt". The reads cover case-differing and padded names, an empty
    // section or key, and missing entries.
    const std::vector<std::pair<std::string, std::string>> reads = {
        {"Gantry", "Name"},    {"GANTRY", "company"}, {"Gantry", "URL"}, {" Gantry ", " Name "},
        {"Step1", "show"},     {"Step8", "show"},     {"Gantry", ""},    {"", "Name"},
        {"Gantry", "missing"}, {"Other", "Name"},
    };
    const wbxIOHandler io;
    for (std::size_t f = 0; f < files.size(); ++f) {
        const std::string path = WriteFile("script" + std::to_string(f) + ".ini", files[f]);
        const ScriptSnapshot snapshot = ScriptSnapshot::Load(path);
        for (const auto& [section, key] : reads) {
            EXPECT_EQ(snapshot.Read(section, key, "dflt"),
                      io.GetProfile(path, section, key, "dflt"))
                << "file " << f << " " << section << "/" << key;
        }
    }
}

TEST_F(ScriptSnapshotTest, NoFileGivesTheDefaults) {
    // A FIFO is a path that exists but is no regular file, and it must still give the defaults.
    const std::string fifo = Path("pipe.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {Path("missing.ini"), Path(""), fifo, std::string()}) {
        const ScriptSnapshot snapshot = ScriptSnapshot::Load(path);
        EXPECT_EQ(snapshot.Read("Gantry", "Name", "Application"), "Application") << path;
        // Defaults are capped: a 300-character default comes back as its first 255 characters.
        EXPECT_EQ(snapshot.Read("Gantry", "Name", std::string(300, 'd')), std::string(255, 'd'));
    }
}

TEST_F(ScriptSnapshotTest, ALargeScriptLoadsEveryFile) {
    std::string script = "[type1]\nset=1\n[component1]\nset=1\n";
    // Each of the 5000 file sections has a name, a path and a level, but no destname.
    for (int n = 1; n <= 5000; ++n) {
        const std::string number = std::to_string(n);
        script +=
            "[file" + number + "]\nname=f" + number + ".txt\npath=$appdir$\\sub\nlevel=soft\n";
    }
    RunState state;
    state.ScriptPath = WriteFile("big.ini", script);
    ScriptLoader::LoadSelection(state);
    ASSERT_EQ(state.FileList.Count(), 5000u);
    // The last record's destination name falls back to its name.
    EXPECT_EQ(state.FileList.Item(5000)->strDestName(), "f5000.txt");
    EXPECT_EQ(state.FileList.Item(1)->strPath(), "$appdir$\\sub");
}

} // namespace
