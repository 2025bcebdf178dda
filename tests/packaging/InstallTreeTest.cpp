// The suite installed into a scratch prefix: the programs run from there, the desktop's
// files validate and agree with each other and with what keepvault registers at run
// time, the manual pages render, and tva's completion completes.
#include "ArchiveAssociation.h"
#include "AssociationMirror.h"
#include "HelpFile.h"
#include "InstalledTree.h"

#include <QDir>
#include <QString>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;
using kvtest::CommandResult;
using kvtest::Env;
using kvtest::RunCommand;
using kvtest::ShellQuote;

namespace {

// Both strings are macros fixed at build time; kAppId is the base name shared by the menu entry,
// the metainfo and the icons, and kMimeType is the type that the package and the per-user
// registration must both name.
const std::string kAppId = KV_APP_ID;
const std::string kMimeType = KV_ARCHIVE_MIME_TYPE;
// The bin folder must hold exactly these programs, and each one must have a manual page, so a new
// program has to be added here.
const std::vector<std::string> kPrograms = {"keepvault", "Hoist1", "tva", "reg"};
// Every size at which both the application icon and the archive-type icon must exist as square
// PNGs under hicolor.
const int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Only the exit status counts, because the output is discarded; tests that need an outside tool
// assert this first, so a missing tool fails with a hint instead of with puzzling command errors.
bool Have(const std::string& tool) {
    return RunCommand("command -v " + tool + " >/dev/null 2>&1").status == 0;
}

// The value of "Key=" in a desktop entry, or "<none>".
std::string DesktopValue(const std::string& entry, const std::string& key) {
    // The first line that starts with "Key=" wins. Key "Name" matches "Name=Tessellar" but not
    // "GenericName=…" or "Name[de]=…", because the key must start the line and be followed
    // directly by "=".
    std::istringstream lines(entry);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    // The sentinel lets tests check for absence, as with NoDisplay, or for presence with
    // EXPECT_NE.
    return "<none>";
}

// The first capture of pattern in text, or "".
std::string Find(const std::string& text, const std::string& pattern) {
    std::smatch match;
    // The pattern must hold one capture group; with no match the result is empty, so EXPECT_EQ
    // shows the expected value against "".
    return std::regex_search(text, match, std::regex(pattern)) ? match[1].str() : std::string();
}

// Width and height from a PNG file's header; {0, 0} when it is no PNG.
std::pair<int, int> PngSize(const std::string& bytes) {
    // A PNG begins with its 8-byte signature, a 4-byte chunk length, "IHDR" at offset 12, then
    // width at 16 and height at 20, so 24 bytes are needed; anything else gives {0, 0}, which
    // matches no expected size.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    // Reads four bytes big-endian, as PNG stores them: bytes 00 00 01 00 give 256. The unsigned
    // char cast stops bytes above 0x7F from sign-extending into the result.
    auto at = [&](std::size_t offset) {
        int value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
        return value;
    };
    return {at(16), at(20)};
}

class InstallTreeTest : public kvtest::SandboxTest {
protected:
    // Each test installs afresh into its own sandbox, so a test that moves or deletes parts of the
    // prefix cannot disturb another; a failed install stops the test and prints the install log.
    void SetUp() override {
        SandboxTest::SetUp();
        prefix_ = Path("prefix");
        std::string log;
        ASSERT_TRUE(kvtest::InstallInto(prefix_, &log)) << log;
    }

    std::string Installed(const std::string& relative) const { return prefix_ + "/" + relative; }
    std::string Share() const { return Installed("share"); }

    // The content type GLib's database gives a file, with the installed tree as the
    // system's data folder.
    std::string ContentType(const std::string& file) const {
        // XDG_DATA_DIRS names only the prefix's share folder, so gio reads the MIME database built
        // there. The user's own data folder is still read, and the last step of the archive-type
        // test relies on that.
        const CommandResult info =
            RunCommand(Env("XDG_DATA_DIRS", Share()) + "gio info -a standard::content-type " +
                       ShellQuote(file) + " 2>&1");
        // Merging stderr means a failed gio call finds no "standard::content-type:" line and
        // returns "", not an error text.
        return Find(info.out, "standard::content-type: (\\S+)");
    }

    std::string prefix_;
};

TEST_F(InstallTreeTest, TheProgramsRunFromThePrefix) {
    std::set<std::string> binaries;
    // A set compares the bin folder's contents regardless of order and catches both extra and
    // missing programs.
    for (const auto& entry : fs::directory_iterator(Installed("bin")))
        binaries.insert(entry.path().filename().string());
    EXPECT_EQ(binaries, std::set<std::string>(kPrograms.begin(), kPrograms.end()));

    // Each case is a command run from the prefix's bin folder, its expected exit status, and the
    // text stdout must begin with.
    const struct {
        const char* command;
        int status;
        const char* says;
    } cases[] = {
        {"keepvault --version", 0, "keepvault " KV_PROJECT_VERSION " (Tessellar 2.0)\n"},
        {"Hoist1 --version", 0, "Hoist1 (Gantrix 1.0) " KV_PROJECT_VERSION "\n"},
        {"tva --version", 0, "tva (keepvault) " KV_PROJECT_VERSION "\n"},
        {"reg --version", 0, "reg (keepvault) " KV_PROJECT_VERSION "\n"},
        {"tva --help", 0, "Usage:\n  tva create"},
        {"tva frobnicate", 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // stderr is discarded, so only stdout is compared; programs run by absolute path, never
        // through PATH.
        const CommandResult run =
            RunCommand(ShellQuote(Installed("bin")) + "/" + c.command + " 2>/dev/null");
        EXPECT_EQ(run.status, c.status);
        // Only a prefix of stdout is compared, so "tva --help" need only start with its usage
        // line; an empty "says" checks just the status, as for the unknown subcommand that must
        // exit with 2.
        EXPECT_EQ(run.out.substr(0, std::string(c.says).size()), c.says);
    }

    // Real work from there: an archive made, filled and listed, a registry value kept.
    const std::string tva = ShellQuote(Installed("bin/tva"));
    const std::string archive = ShellQuote(Path("work/a.tva"));
    WriteFile("work/docs/note.txt", "kept");
    // The steps are joined with &&, so the first failure ends the chain with a nonzero status;
    // each step gets the password from TVA_PASSWORD, and the add output is dropped so only the
    // listing remains in out.
    const CommandResult made =
        RunCommand(Env("TVA_PASSWORD", "pw") + tva + " create " + archive + " && " +
                   Env("TVA_PASSWORD", "pw") + tva + " add " + archive + " " +
                   ShellQuote(Path("work/docs/note.txt")) + " >/dev/null && " +
                   Env("TVA_PASSWORD", "pw") + tva + " list --tsv " + archive);
    EXPECT_EQ(made.status, 0);
    // The first TSV row starts with folder, tab, name, tab: "docs" (4) + tab + "note.txt" (8) +
    // tab = 14 characters. The stored folder is the file's parent "docs", not the full sandbox
    // path.
    EXPECT_EQ(made.out.substr(0, 14), "docs\tnote.txt\t");
    const std::string reg = ShellQuote(Installed("bin/reg"));
    // Each "\\\\" in C++ is two backslashes for the shell, which turns them into one, so reg
    // receives HKCU\Software\Test.
    const CommandResult stored =
        RunCommand(reg + " add HKCU\\\\Software\\\\Test /v Name /d here /f >/dev/null && " + reg +
                   " query HKCU\\\\Software\\\\Test /v Name");
    EXPECT_EQ(stored.status, 0);
    EXPECT_TRUE(Contains(stored.out, "here")) << stored.out;
}

TEST_F(InstallTreeTest, EveryPartLandsWhereTheDesktopLooks) {
    std::vector<std::string> expected = {
        "share/applications/" + kAppId + ".desktop",
        "share/metainfo/" + kAppId + ".metainfo.xml",
        "share/mime/packages/keepvault.xml",
        "share/icons/hicolor/scalable/apps/" + kAppId + ".svg",
        "share/icons/hicolor/scalable/mimetypes/application-x-kv-tvafile.svg",
        "share/bash-completion/completions/tva",
        "share/doc/keepvault/README.md",
    };
    // Manual pages are installed gzipped, one per program in section 1.
    for (const std::string& program : kPrograms)
        expected.push_back("share/man/man1/" + program + ".1.gz");
    for (const std::string& file : expected)
        EXPECT_TRUE(fs::is_regular_file(Installed(file))) << file;

    // For size 48 the folder is share/icons/hicolor/48x48, and both icons there must read 48 by 48
    // from their PNG header, not merely exist.
    for (int size : kIconSizes) {
        const std::string folder =
            "share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size);
        for (const std::string& icon : {folder + "/apps/" + kAppId + ".png",
                                        folder + "/mimetypes/application-x-kv-tvafile.png"})
            EXPECT_EQ(PngSize(ReadFile(Installed(icon))), std::make_pair(size, size)) << icon;
    }

    // The help pages, every one as in the tree; the folder's notes for developers stay.
    const std::string help = Installed("share/keepvault/help");
    std::size_t pages = 0;
    // The source help folder is the reference: each page in it must be installed byte for byte.
    for (const auto& entry : fs::directory_iterator(KV_SOURCE_DIR "/help")) {
        const std::string name = entry.path().filename().string();
        // README.md there is for developers and must not be installed.
        if (name == "README.md") {
            EXPECT_FALSE(fs::exists(help + "/" + name));
            continue;
        }
        ++pages;
        EXPECT_EQ(ReadFile(help + "/" + name), ReadFile(entry.path().string())) << name;
    }
    // At least eight pages must have been compared, so an empty source folder cannot pass
    // unnoticed.
    EXPECT_GE(pages, 8u);
}

// keepvault looks for its help beside itself (the build tree), else where the
// installation put it, from wherever the prefix was moved to.
TEST_F(InstallTreeTest, TheHelpIsFoundFromTheProgramsFolder) {
    const QString bin = QString::fromStdString(Installed("bin"));
    const QString installed = QString::fromStdString(Installed("share/keepvault/help/index.htm"));
    EXPECT_EQ(manager::HelpIndexPathFrom(bin), installed);

    // Moving the prefix proves the help path is derived from the bin folder passed in, not from a
    // path fixed at install time.
    fs::rename(prefix_, Path("moved"));
    EXPECT_EQ(manager::HelpIndexPathFrom(QString::fromStdString(Path("moved/bin"))),
              QString::fromStdString(Path("moved/share/keepvault/help/index.htm")));

    // Pages beside the program win (a build tree); with none anywhere, the message names
    // the installed place.
    WriteFile("moved/bin/help/index.htm", "<title>beside</title>");
    // Once bin/help/index.htm exists beside the program, it is chosen over the installed copy.
    EXPECT_EQ(manager::HelpIndexPathFrom(QString::fromStdString(Path("moved/bin"))),
              QString::fromStdString(Path("moved/bin/help/index.htm")));
    fs::create_directories(Path("bare/bin"));
    // With pages nowhere, the result is still ../share/keepvault/help/index.htm relative to bin.
    EXPECT_EQ(manager::HelpIndexPathFrom(QString::fromStdString(Path("bare/bin"))),
              QString::fromStdString(Path("bare/share/keepvault/help/index.htm")));
}

TEST_F(InstallTreeTest, TheMenuEntryAndTheMetainfoValidate) {
    // These are assertions, so a missing validator stops the test before the checks that depend on
    // it.
    ASSERT_TRUE(Have("desktop-file-validate")) << "scripts/install-deps.sh installs it";
    ASSERT_TRUE(Have("appstreamcli")) << "scripts/install-deps.sh installs it";
    const std::string desktopPath = Installed("share/applications/" + kAppId + ".desktop");
    const CommandResult valid =
        RunCommand("desktop-file-validate " + ShellQuote(desktopPath) + " 2>&1");
    EXPECT_EQ(valid.status, 0) << valid.out;
    // Empty output is required as well as status 0, so warnings fail the test too, not only
    // errors.
    EXPECT_EQ(valid.out, "");

    const std::string entry = ReadFile(desktopPath);
    EXPECT_EQ(DesktopValue(entry, "Type"), "Application");
    EXPECT_EQ(DesktopValue(entry, "Name"), "Tessellar");
    EXPECT_NE(DesktopValue(entry, "GenericName"), "<none>");
    EXPECT_NE(DesktopValue(entry, "Comment"), "<none>");
    // %f passes one file path to keepvault.
    EXPECT_EQ(DesktopValue(entry, "Exec"), "keepvault %f");
    EXPECT_EQ(DesktopValue(entry, "Icon"), kAppId);
    // MimeType is a list value, so it ends with ";".
    EXPECT_EQ(DesktopValue(entry, "MimeType"), kMimeType + ";");
    EXPECT_TRUE(Contains(DesktopValue(entry, "Categories"), "Utility;"));
    EXPECT_EQ(DesktopValue(entry, "NoDisplay"), "<none>"); // it shows in the menu

    const std::string metainfoPath = Installed("share/metainfo/" + kAppId + ".metainfo.xml");
    const CommandResult checked =
        RunCommand("appstreamcli validate --no-net " + ShellQuote(metainfoPath) + " 2>&1");
    EXPECT_EQ(checked.status, 0) << checked.out;
    const std::string metainfo = ReadFile(metainfoPath);
    EXPECT_EQ(Find(metainfo, "<id>([^<]*)</id>"), kAppId);
    EXPECT_EQ(Find(metainfo, "<launchable type=\"desktop-id\">([^<]*)<"), kAppId + ".desktop");
    EXPECT_EQ(Find(metainfo, "<mediatype>([^<]*)<"), kMimeType);
    // Find returns the first match, so the first release listed must be this build's version.
    EXPECT_EQ(Find(metainfo, "<release version=\"([^\"]*)\""), KV_PROJECT_VERSION)
        << "the newest release comes first and is this version";
    EXPECT_TRUE(Contains(metainfo, "<content_rating type=\"oars-1.1\""));
    // Every screenshot shown is one of the project's own.
    const std::regex image("<image>[^<]*/([^/<]+)</image>");
    int shots = 0;
    for (auto it = std::sregex_iterator(metainfo.begin(), metainfo.end(), image);
         it != std::sregex_iterator(); ++it, ++shots)
        EXPECT_TRUE(fs::is_regular_file(KV_SOURCE_DIR "/docs/screenshots/" + (*it)[1].str()))
            << (*it)[1].str();
    // At least one screenshot must be listed.
    EXPECT_GE(shots, 1);
}

// ".tva" is one type, whether the system package says so (glob and magic) or keepvault's
// own registration at its first start (the per-user mirror), and a file manager offers
// Tessellar for it.
TEST_F(InstallTreeTest, TheArchiveTypeIsOneTypeWithOrWithoutThePackage) {
    for (const char* tool : {"gio", "update-mime-database", "update-desktop-database"})
        ASSERT_TRUE(Have(tool)) << tool << ": scripts/install-deps.sh installs it";
    const std::string package = ReadFile(Installed("share/mime/packages/keepvault.xml"));
    EXPECT_EQ(Find(package, "<mime-type type=\"([^\"]*)\""), kMimeType);
    // The per-user registration names the type through MirrorName, so this ties the package's type
    // to the one keepvault registers itself.
    EXPECT_EQ(kMimeType, "application/x-" + platform::AssociationMirror::MirrorName("tvafile"));
    EXPECT_TRUE(Contains(package, "<glob pattern=\"*.tva\"/>"));
    EXPECT_TRUE(Contains(package, "<match type=\"string\" offset=\"0\" value=\"TVA1\"/>"));

    // gio reads the compiled MIME database and the desktop cache, not the XML, so both are built
    // first; the assertions stop the test if either build fails.
    ASSERT_EQ(RunCommand("update-mime-database " + ShellQuote(Share() + "/mime")).status, 0);
    ASSERT_EQ(RunCommand("update-desktop-database " + ShellQuote(Share() + "/applications")).status,
              0);
    // Three probes: a .tva name with wrong content (typed by its glob), the right signature under
    // another extension (typed by magic), and a near-miss signature that must not be typed.
    const std::string named = WriteFile("files/letter.tva", "not an archive at all");
    const std::string renamed = WriteFile("files/renamed.bin", "TVA1" + std::string(400, '\0'));
    const std::string other = WriteFile("files/renamed.dat", "TVB1" + std::string(400, '\0'));
    EXPECT_EQ(ContentType(named), kMimeType);
    EXPECT_EQ(ContentType(renamed), kMimeType); // by its signature
    EXPECT_NE(ContentType(other), kMimeType);

    // The entry is offered where its program is on the search path (TryExec).
    const char* path = std::getenv("PATH");
    // The prefix's bin comes first so TryExec finds keepvault; an unset PATH leaves only that
    // folder.
    const std::string searchPath = Installed("bin") + ":" + (path ? path : "");
    // A lambda, because the offers are queried again after the user's registration changes them.
    auto offered = [&] {
        return RunCommand(Env("XDG_DATA_DIRS", Share()) + Env("PATH", searchPath) + "gio mime " +
                          kMimeType + " 2>&1")
            .out;
    };
    EXPECT_TRUE(Contains(offered(), kAppId + ".desktop")) << offered();

    // keepvault's first start registers the type for the user, as the installed program.
    manager::AssociateArchiveType(false, QString::fromStdString(Installed("bin/keepvault")));
    // The mirror writes its type and its handler into the user's folders, under the name
    // kv-tvafile.
    const std::string mirrored =
        ReadFile(platform::AssociationMirror::PackagesFolder() + "/kv-tvafile.xml");
    EXPECT_EQ(Find(mirrored, "<mime-type type=\"([^\"]*)\""), kMimeType);
    const std::string handler =
        ReadFile(platform::AssociationMirror::ApplicationsFolder() + "/kv-tvafile.desktop");
    EXPECT_TRUE(Contains(handler, "Exec=" + Installed("bin/keepvault") + " %f")) << handler;
    // With both the package and the user's registration present, both files keep the same type.
    EXPECT_EQ(ContentType(named), kMimeType);
    EXPECT_EQ(ContentType(renamed), kMimeType);
    const std::string apps = offered();
    EXPECT_TRUE(Contains(apps, kAppId + ".desktop")) << apps;
    EXPECT_TRUE(Contains(apps, "kv-tvafile.desktop")) << apps;

    // Without the package the user's registration alone still types the files.
    fs::remove_all(Share() + "/mime");
    // Only the named file is checked here; the type now comes from the user's registration alone.
    EXPECT_EQ(ContentType(named), kMimeType);
}

TEST_F(InstallTreeTest, TheManualPagesRender) {
    ASSERT_TRUE(Have("man")) << "scripts/install-deps.sh installs man-db";
    for (const std::string& program : kPrograms) {
        SCOPED_TRACE(program);
        const std::string page = Installed("share/man/man1/" + program + ".1.gz");
        // Redirection order matters: "2>&1 >/dev/null" sends stderr to the captured pipe and then
        // drops stdout, so out holds only the warnings.
        const CommandResult warnings = RunCommand("MANWIDTH=80 man --warnings -E UTF-8 -l " +
                                                  ShellQuote(page) + " 2>&1 >/dev/null");
        EXPECT_EQ(warnings.out, "");
        const CommandResult shown =
            RunCommand("MANWIDTH=80 man -E UTF-8 -l " + ShellQuote(page) + " 2>/dev/null");
        EXPECT_EQ(shown.status, 0);
        // A fixed MANWIDTH keeps the layout stable: NAME is followed by a line indented seven
        // spaces that gives the program and " - ".
        EXPECT_TRUE(Contains(shown.out, "NAME\n       " + program + " - ")) << shown.out;
        EXPECT_TRUE(Contains(shown.out, "SYNOPSIS")) << shown.out;
    }
    // Man finds them by name through the prefix.
    const CommandResult found = RunCommand("MANWIDTH=80 man -E UTF-8 -M " +
                                           ShellQuote(Installed("share/man")) + " 1 tva 2>&1");
    EXPECT_TRUE(Contains(found.out, "tva create")) << found.out;
}

TEST_F(InstallTreeTest, TvaCompletesCommandsOptionsAndArchives) {
    const std::string folder = Path("cwd");
    // The files cover an upper-case extension, a file that is not an archive and an archive inside
    // a subfolder.
    for (const char* file : {"a.tva", "B.TVA", "notes.txt", "sub/inner.tva"})
        WriteFile(std::string("cwd/") + file, "x");
    const std::string script = Installed("share/bash-completion/completions/tva");
    const struct {
        std::vector<std::string> words; // the last one is being typed
        std::string offered;            // sorted, one space between
    } cases[] = {
        {{"tva", ""}, "--help --version add comment create delete extract help list test"},
        {{"tva", "ex"}, "extract"},
        {{"tva", "list", "--"}, "--help --password-file --tsv"},
        {{"tva", "extract", "--o"}, "--output --overwrite"},
        {{"tva", "create", "--c"}, "--chunk-size --comment"},
        {{"tva", "list", ""}, "B.TVA a.tva sub/"},
        {{"tva", "add", "--recursive", "a"}, "a.tva"},
        {{"tva", "add", "a.tva", ""}, "B.TVA a.tva notes.txt sub/"},
        {{"tva", "extract", "-o", ""}, "sub/"},
        {{"tva", "extract", "-o", "sub", ""}, "B.TVA a.tva sub/"},
        {{"tva", "extract", "-o", "sub", "a.tva", ""}, ""}, // entries need the password
        {{"tva", "list", "--password-file", "n"}, "notes.txt"},
        {{"tva", "create", "--comment", ""}, ""},
        {{"tva", "list", "sub/"}, "sub/inner.tva"},
        {{"tva", "frobnicate", ""}, ""},
    };
    for (const auto& c : cases) {
        std::string words;
        for (const std::string& word : c.words)
            words += ShellQuote(word) + " ";
        SCOPED_TRACE(words);
        // The line sources the script, checks that tva has a completion, sets COMP_WORDS and
        // COMP_CWORD (the index of the last word), and calls _tva. It prints COMPREPLY one item
        // per line and sorts in the C locale, so "B.TVA" comes before "a.tva" because upper case
        // sorts first by byte.
        const std::string line =
            "source " + ShellQuote(script) + " && complete -p tva >/dev/null && COMP_WORDS=(" +
            words + ") && COMP_CWORD=" + std::to_string(c.words.size() - 1) +
            " && _tva && printf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort | paste -sd ' '";
        // --norc and --noprofile keep the user's shell setup out; running in cwd makes file
        // completions relative to the sample files.
        const CommandResult run = RunCommand("cd " + ShellQuote(folder) +
                                             " && bash --norc --noprofile -c " + ShellQuote(line));
        EXPECT_EQ(run.status, 0);
        std::string offered = run.out;
        // With no reply, printf still prints one empty line; trimming the newline turns that into
        // "".
        while (!offered.empty() && offered.back() == '\n')
            offered.pop_back();
        EXPECT_EQ(offered, c.offered);
    }
}

} // namespace
