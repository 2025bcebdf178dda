/*
 * Runs the reg command-line tool (KV_REG_PATH) through a shell inside the sandbox and checks its
 * output, error text and exit status, and through RegistryStore::ForUser also what it stored. Exit
 * status 0 means success, 1 a failed operation and 2 a usage error, and errors go to stderr
 * starting with "ERROR: ". With stdin not a terminal, overwriting or deleting needs /f; the
 * terminal test covers the questions asked otherwise. Keys and value names match in any case but
 * keep their first spelling. The store lives under the sandbox HOME, so each test starts with an
 * empty registry.
 */
#include "RegistryStore.h"

#include "Sandbox.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

using platform::Hive;
using platform::RegistryStore;
using platform::RegType;

namespace {

// Like CommandResult, plus what reg wrote to stderr.
struct RegResult {
    int status = -1;
    std::string out;
    std::string err;
};

class RegTest : public kvtest::SandboxTest {
protected:
    // Runs reg with the given (shell-quoted) arguments, stdin not a terminal.
    RegResult Reg(const std::string& args, const std::string& prefix = "") {
        // stderr goes to a file in the sandbox's TMPDIR folder, overwritten on each call; the
        // shell's 2> creates it even when reg prints nothing.
        const std::string errFile = Path("tmp/reg-stderr");
        // prefix goes before the program so a wrapper such as setpriv can run it. Reading stdin
        // from /dev/null means reg never sees a terminal and never waits for an answer.
        const auto r = kvtest::RunCommand(prefix + kvtest::ShellQuote(KV_REG_PATH) + " " + args +
                                          " 2>" + kvtest::ShellQuote(errFile) + " </dev/null");
        return RegResult{r.status, r.out, ReadFile(errFile)};
    }

    void Add(const std::string& args) {
        // /f so an existing value is replaced without a question; success prints exactly one line.
        const auto r = Reg("add " + args + " /f");
        ASSERT_EQ(r.status, 0) << args << ": " << r.err;
        ASSERT_EQ(r.out, "The operation completed successfully.\n");
    }

    // Paths hold backslashes, spaces and quotes, which the shell must pass through unchanged.
    static std::string Q(const std::string& text) { return kvtest::ShellQuote(text); }

    std::string DbPath() const { return RegistryStore::UserDatabasePath(); }
};

TEST_F(RegTest, AddedValueIsFoundWhateverTheCase) {
    Add(Q("HKCU\\Software\\Test") + " /v Name /d " + Q("a value"));
    const auto r = Reg("query " + Q("hkcu\\software\\TEST") + " /v name");
    EXPECT_EQ(r.status, 0) << r.err;
    // Query output: a blank line, then the key with the hive's long name and the case first used.
    // Each value follows on its own line, indented four spaces, with four spaces between name,
    // type and data, and a blank line ends the block.
    EXPECT_EQ(r.out, "\nHKEY_CURRENT_USER\\Software\\Test\n    Name    REG_SZ    a value\n\n");

    // Long hive names in any case, and the value in the store itself.
    const auto longName = Reg("query " + Q("Hkey_Current_User\\SOFTWARE\\test") + " /v NAME");
    EXPECT_EQ(longName.out, r.out);
    // The store holds the data as given, found under the spelling it was added with.
    const auto value =
        RegistryStore::ForUser().GetValue(Hive::CurrentUser, "Software\\Test", "Name");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->data, "a value");
}

TEST_F(RegTest, TypesAreStoredAndShown) {
    struct Case {
        std::string addArgs;
        std::string name;
        std::string line;
        RegType type;
        std::string data;
    };
    // All cases write to one key, and each query asks for a single value with /v or /ve, so
    // earlier values stay out of the output. DWORD data is four bytes, lowest first: 42 is 2a 00
    // 00 00, shown as 0x2a, and type names match in any case. Binary hex 01ab00 becomes three
    // bytes, shown in upper case. /ve writes the unnamed value, shown as (Default), and /v without
    // /d stores an empty string.
    const std::vector<Case> cases = {
        {"/v Count /t REG_DWORD /d 42", "Count", "    Count    REG_DWORD    0x2a", RegType::Dword,
         std::string("\x2a\0\0\0", 4)},
        {"/v Max /t reg_dword /d 0xFFFFFFFF", "Max", "    Max    REG_DWORD    0xffffffff",
         RegType::Dword, "\xff\xff\xff\xff"},
        {"/v Bin /t REG_BINARY /d 01ab00", "Bin", "    Bin    REG_BINARY    01AB00",
         RegType::Binary, std::string("\x01\xab\x00", 3)},
        {"/v Path /t REG_EXPAND_SZ /d " + Q("%HOME%\\bin"), "Path",
         "    Path    REG_EXPAND_SZ    %HOME%\\bin", RegType::ExpandSz, "%HOME%\\bin"},
        {"/ve /d " + Q("default text"), "", "    (Default)    REG_SZ    default text", RegType::Sz,
         "default text"},
        {"/v Empty", "Empty", "    Empty    REG_SZ    ", RegType::Sz, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.addArgs);
        Add(Q("HKLM\\Software\\Types") + " " + c.addArgs);
        const auto r = Reg("query " + Q("HKLM\\Software\\Types") +
                           (c.name.empty() ? " /ve" : " /v " + c.name));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "\nHKEY_LOCAL_MACHINE\\Software\\Types\n" + c.line + "\n\n");
        const auto value =
            RegistryStore::ForUser().GetValue(Hive::LocalMachine, "Software\\Types", c.name);
        ASSERT_TRUE(value);
        EXPECT_EQ(value->type, c.type);
        EXPECT_EQ(value->data, c.data);
    }
}

TEST_F(RegTest, QueryListsValuesAndSubkeys) {
    Add(Q("HKCU\\Software\\Q") + " /v First /d 1");
    Add(Q("HKCU\\Software\\Q") + " /v Second /t REG_DWORD /d 2");
    Add(Q("HKCU\\Software\\Q\\Beta") + " /v Deep /d 3");
    Add(Q("HKCU\\Software\\Q\\alpha"));

    const auto flat = Reg("query " + Q("HKCU\\Software\\Q"));
    EXPECT_EQ(flat.status, 0);
    // Values come first, then a blank line, then the direct subkeys by full path. Subkeys sort
    // regardless of case: alpha comes before Beta, although 'B' sorts before 'a' in plain byte
    // order.
    EXPECT_EQ(flat.out, "\nHKEY_CURRENT_USER\\Software\\Q\n"
                        "    First    REG_SZ    1\n"
                        "    Second    REG_DWORD    0x2\n"
                        "\n"
                        "HKEY_CURRENT_USER\\Software\\Q\\alpha\n"
                        "HKEY_CURRENT_USER\\Software\\Q\\Beta\n");

    const auto deep = Reg("query " + Q("HKCU\\Software\\Q") + " /s");
    EXPECT_EQ(deep.status, 0);
    // With /s each subkey gets a block of its own with its values and a trailing blank line, even
    // alpha, which has none.
    EXPECT_EQ(deep.out, "\nHKEY_CURRENT_USER\\Software\\Q\n"
                        "    First    REG_SZ    1\n"
                        "    Second    REG_DWORD    0x2\n"
                        "\n"
                        "HKEY_CURRENT_USER\\Software\\Q\\alpha\n"
                        "\n"
                        "HKEY_CURRENT_USER\\Software\\Q\\Beta\n"
                        "    Deep    REG_SZ    3\n"
                        "\n");
}

TEST_F(RegTest, MissingKeysAndValuesFail) {
    Add(Q("HKCU\\Software\\Here") + " /v v /d 1");
    // Each of these names a key or value that does not exist; /ve fails because no default value
    // was set.
    for (const std::string& args : std::vector<std::string>{
             "query " + Q("HKCU\\Software\\Nowhere"),
             "query " + Q("HKCU\\Software\\Here") + " /v w",
             "query " + Q("HKCU\\Software\\Here") + " /ve",
             "delete " + Q("HKCU\\Software\\Nowhere") + " /f",
             "delete " + Q("HKCU\\Software\\Here") + " /v w /f",
             "export " + Q("HKCU\\Software\\Nowhere") + " " + Q(Path("out.reg"))}) {
        const auto r = Reg(args);
        EXPECT_EQ(r.status, 1) << args;
        // rfind with start 0 can only match at the very beginning, so this checks a prefix.
        EXPECT_EQ(r.err.rfind("ERROR: ", 0), 0u) << args << ": " << r.err;
    }
}

TEST_F(RegTest, OverwritingNeedsForceWithoutATerminal) {
    Add(Q("HKCU\\Software\\Keep") + " /v Name /d old");
    // Without /f and without a terminal an existing value is not replaced, even when the name
    // differs only in case.
    const auto refused = Reg("add " + Q("HKCU\\Software\\Keep") + " /v NAME /d new");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err.rfind("ERROR: ", 0), 0u) << refused.err;
    EXPECT_EQ(RegistryStore::ForUser().GetValue(Hive::CurrentUser, "Software\\Keep", "Name")->data,
              "old");

    Add(Q("HKCU\\Software\\Keep") + " /v NAME /d new");
    const auto value =
        RegistryStore::ForUser().GetValue(Hive::CurrentUser, "Software\\Keep", "Name");
    EXPECT_EQ(value->data, "new");
    EXPECT_EQ(value->name, "Name"); // first spelling kept
}

TEST_F(RegTest, QuestionsOnATerminal) {
    if (access("/usr/bin/script", X_OK) != 0) {
        GTEST_SKIP() << "needs script(1) to give reg a terminal";
    }
    Add(Q("HKCU\\Software\\Ask") + " /v a /d 1");
    Add(Q("HKCU\\Software\\Ask\\Sub"));
    // script -qec runs the command on a pseudo-terminal and feeds it the piped answer. Its
    // typescript goes to /dev/null, and the prompt shows up in stdout.
    const auto onTerminal = [this](const std::string& answer, const std::string& args) {
        const std::string command = std::string(KV_REG_PATH) + " " + args;
        return kvtest::RunCommand("printf " + Q(answer + "\n") + " | script -qec " + Q(command) +
                                  " /dev/null");
    };
    auto& store = RegistryStore::ForUser();

    // Answering no keeps the old data and exits with 1.
    auto r = onTerminal("no", "add " + Q("HKCU\\Software\\Ask") + " /v a /d 2");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Value a exists, overwrite(Yes/No)?"), std::string::npos) << r.out;
    EXPECT_EQ(store.GetValue(Hive::CurrentUser, "Software\\Ask", "a")->data, "1");

    r = onTerminal("yes", "add " + Q("HKCU\\Software\\Ask") + " /v a /d 2");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(store.GetValue(Hive::CurrentUser, "Software\\Ask", "a")->data, "2");

    // delete without /f asks before removing a key: n leaves the key and its subkey in place, and
    // y removes both.
    r = onTerminal("n", "delete " + Q("HKCU\\Software\\Ask"));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(store.KeyExists(Hive::CurrentUser, "Software\\Ask\\Sub"));
    r = onTerminal("y", "delete " + Q("HKCU\\Software\\Ask"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(store.KeyExists(Hive::CurrentUser, "Software\\Ask"));
}

TEST_F(RegTest, DeletingAKeyRemovesItsSubkeys) {
    Add(Q("HKCU\\Software\\App\\A\\B") + " /v deep /d 1");
    Add(Q("HKCU\\Software\\App") + " /v top /d 2");
    Add(Q("HKCU\\Software\\App2") + " /v sibling /d 3");

    // delete without /f is refused when there is no terminal, and nothing is removed.
    const auto refused = Reg("delete " + Q("HKCU\\Software\\App"));
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(Reg("query " + Q("HKCU\\Software\\App\\A\\B")).status, 0);

    const auto r = Reg("delete " + Q("hkcu\\software\\app") + " /f");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "The operation completed successfully.\n");
    for (const char* key : {"HKCU\\Software\\App", "HKCU\\Software\\App\\A\\B"}) {
        EXPECT_EQ(Reg(std::string("query ") + Q(key)).status, 1) << key;
    }
    EXPECT_EQ(Reg("query " + Q("HKCU\\Software\\App2") + " /v sibling").status, 0);
    // A whole hive is never deleted.
    EXPECT_EQ(Reg("delete HKCU /f").status, 1);
    // The sibling also survives the refused hive delete.
    EXPECT_EQ(Reg("query " + Q("HKCU\\Software\\App2")).status, 0);
}

TEST_F(RegTest, DeletingValues) {
    Add(Q("HKCU\\Software\\V") + " /v a /d 1");
    Add(Q("HKCU\\Software\\V") + " /v b /d 2");
    Add(Q("HKCU\\Software\\V") + " /ve /d 3");
    Add(Q("HKCU\\Software\\V\\Sub") + " /v c /d 4");
    auto& store = RegistryStore::ForUser();

    EXPECT_EQ(Reg("delete " + Q("HKCU\\Software\\V") + " /v A").status, 1); // no /f, no terminal
    // Value names match in any case, so /v A removes a.
    EXPECT_EQ(Reg("delete " + Q("HKCU\\Software\\V") + " /v A /f").status, 0);
    EXPECT_FALSE(store.GetValue(Hive::CurrentUser, "Software\\V", "a"));
    EXPECT_EQ(Reg("delete " + Q("HKCU\\Software\\V") + " /ve /f").status, 0);
    EXPECT_FALSE(store.GetValue(Hive::CurrentUser, "Software\\V", ""));
    EXPECT_TRUE(store.GetValue(Hive::CurrentUser, "Software\\V", "b"));
    // /va removes every value of the key, but the values of its subkeys stay.
    EXPECT_EQ(Reg("delete " + Q("HKCU\\Software\\V") + " /va /f").status, 0);
    EXPECT_TRUE(store.Values(Hive::CurrentUser, "Software\\V").empty());
    EXPECT_TRUE(store.GetValue(Hive::CurrentUser, "Software\\V\\Sub", "c"));
}

TEST_F(RegTest, ExportWritesRegText) {
    // The default value holds quotes and a backslash, which export has to escape.
    Add(Q("HKCU\\Software\\Exp") + " /ve /d " + Q("say \"hi\" in C:\\dir"));
    Add(Q("HKCU\\Software\\Exp") + " /v Count /t REG_DWORD /d 0x2a");
    Add(Q("HKCU\\Software\\Exp") + " /v Bytes /t REG_BINARY /d 00ff10");
    Add(Q("HKCU\\Software\\Exp") + " /v Expand /t REG_EXPAND_SZ /d %A%");
    Add(Q("HKCU\\Software\\Exp\\Sub") + " /v " + Q("quote\"name") + " /d x");
    Add(Q("HKCU\\Software\\Exp\\Sub\\Empty"));
    Add(Q("HKCU\\Software\\Exported too?") + " /v no /d no"); // a sibling, not exported

    const std::string file = Path("out/exp.reg");
    ::mkdir(Path("out").c_str(), 0755);
    const auto r = Reg("export " + Q("hkcu\\software\\exp") + " " + Q(file));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(file), "Windows Registry Editor Version 5.00\n"
                              "\n"
                              "[HKEY_CURRENT_USER\\Software\\Exp]\n"
                              "@=\"say \\\"hi\\\" in C:\\\\dir\"\n"
                              "\"Count\"=dword:0000002a\n"
                              "\"Bytes\"=hex:00,ff,10\n"
                              "\"Expand\"=hex(2):25,00,41,00,25,00,00,00\n"
                              "\n"
                              "[HKEY_CURRENT_USER\\Software\\Exp\\Sub]\n"
                              "\"quote\\\"name\"=\"x\"\n"
                              "\n"
                              "[HKEY_CURRENT_USER\\Software\\Exp\\Sub\\Empty]\n"
                              "\n");

    // An existing file is replaced only with /y.
    WriteFile("out/exp.reg", "keep me");
    // Without /y the existing file is refused with exit 1 and left as it was.
    EXPECT_EQ(Reg("export " + Q("HKCU\\Software\\Exp\\Sub\\Empty") + " " + Q(file)).status, 1);
    EXPECT_EQ(ReadFile(file), "keep me");
    EXPECT_EQ(Reg("export " + Q("HKCU\\Software\\Exp\\Sub\\Empty") + " " + Q(file) + " /y").status,
              0);
    EXPECT_EQ(ReadFile(file), "Windows Registry Editor Version 5.00\n\n"
                              "[HKEY_CURRENT_USER\\Software\\Exp\\Sub\\Empty]\n\n");
}

TEST_F(RegTest, ExportReplacesOnlyARegularFile) {
    Add(Q("HKCU\\Software\\Exp") + " /v v /d x");
    ::mkdir(Path("out").c_str(), 0755);
    const std::string victim = WriteFile("victim.txt", "keep me");
    ASSERT_EQ(::symlink(victim.c_str(), Path("out/link.reg").c_str()), 0);
    ASSERT_EQ(::symlink(Path("nowhere").c_str(), Path("out/dangling.reg").c_str()), 0);
    ASSERT_EQ(::mkfifo(Path("out/pipe.reg").c_str(), 0644), 0);
    ::mkdir(Path("out/folder.reg").c_str(), 0755);
    // Even with /y, a link, a dangling link, a named pipe and a folder are each refused with the
    // same message instead of being written through or replaced.
    for (const char* name : {"link.reg", "dangling.reg", "pipe.reg", "folder.reg"}) {
        SCOPED_TRACE(name);
        const std::string file = Path(std::string("out/") + name);
        const auto r = Reg("export " + Q("HKCU\\Software\\Exp") + " " + Q(file) + " /y");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("is not a regular file and was not replaced"), std::string::npos)
            << r.err;
    }
    // Nothing was written through the links, none of the entries was replaced by a file, and the
    // dangling target was not created.
    EXPECT_EQ(ReadFile(victim), "keep me");
    EXPECT_TRUE(std::filesystem::is_symlink(Path("out/link.reg")));
    EXPECT_TRUE(std::filesystem::is_symlink(Path("out/dangling.reg")));
    EXPECT_FALSE(std::filesystem::exists(Path("nowhere")));
    EXPECT_TRUE(std::filesystem::is_fifo(Path("out/pipe.reg")));
}

TEST_F(RegTest, UsageErrors) {
    // Each must be rejected before any change to the store: no command, an unknown command, a
    // missing key, an unknown hive, a remote machine path, an option query does not take, or a
    // stray argument. So are /v without a name, /v with /ve, an unsupported type, and a DWORD that
    // is not a number or equals 4294967296 = 2^32, one past the largest. A bad hex digit, /v with
    // /va, and export without a file complete the list. In C++ "\\\\" is two backslashes, which
    // the unquoted shell turns into one.
    const std::vector<std::string> cases = {
        "",
        "frobnicate HKCU\\\\X",
        "query",
        "query " + Q("HKXX\\Software"),
        "query " + Q("\\\\machine\\HKLM\\Software"),
        "query HKCU /t REG_SZ",
        "query HKCU extra",
        "add " + Q("HKCU\\X") + " /v",
        "add " + Q("HKCU\\X") + " /v a /ve",
        "add " + Q("HKCU\\X") + " /v a /t REG_QWORD /d 1",
        "add " + Q("HKCU\\X") + " /v a /t REG_DWORD /d twelve",
        "add " + Q("HKCU\\X") + " /v a /t REG_DWORD /d 4294967296",
        "add " + Q("HKCU\\X") + " /v a /t REG_BINARY /d 0g",
        "delete " + Q("HKCU\\X") + " /v a /va",
        "export " + Q("HKCU\\X"),
    };
    for (const auto& args : cases) {
        const auto r = Reg(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.err.rfind("ERROR: ", 0), 0u) << args << ": " << r.err;
        EXPECT_NE(r.err.find("Usage:"), std::string::npos) << args;
    }
    // None of the add cases reached the store.
    EXPECT_FALSE(RegistryStore::ForUser().KeyExists(Hive::CurrentUser, "X"));
    // /? prints usage on stdout and succeeds.
    const auto help = Reg("/?");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage:"), std::string::npos);
}

TEST_F(RegTest, DamagedDatabaseIsReportedAndKept) {
    // 4096 bytes of one repeated value, which is no valid database; the assertion that follows
    // confirms it sits where the store looks.
    const std::string garbage(4096, '\x5a');
    WriteFile("home/.local/share/keepvault/registry.sqlite3", garbage);
    ASSERT_EQ(DbPath(), Path("home/.local/share/keepvault/registry.sqlite3"));
    for (const std::string& args : std::vector<std::string>{
             "query HKCU", "query " + Q("HKCU\\Software") + " /v x",
             "add " + Q("HKCU\\Software\\X") + " /v x /d 1 /f",
             "delete " + Q("HKCU\\Software") + " /f", "export HKCU " + Q(Path("x.reg"))}) {
        const auto r = Reg(args);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_EQ(r.err.rfind("ERROR: ", 0), 0u) << args << ": " << r.err;
        EXPECT_NE(r.err.find("damaged"), std::string::npos) << r.err;
    }
    // No command rewrote or replaced the damaged file.
    EXPECT_EQ(ReadFile(DbPath()), garbage);
}

TEST_F(RegTest, ReadOnlyDatabaseIsReported) {
    Add(Q("HKCU\\Software\\RO") + " /v v /d 1");
    // The database file and this folder are both made read-only next, so reg can neither write the
    // file nor create new files beside it.
    const std::string folder = Path("home/.local/share/keepvault");
    ::chmod(DbPath().c_str(), 0444);
    ::chmod(folder.c_str(), 0555);
    // File modes do not stop root: run reg as an unprivileged user then.
    std::string prefix;
    // Root ignores these modes, so reg runs under an unprivileged uid and gid instead. The sandbox
    // root, which mkdtemp made 0700, is opened to 0755 so that user can reach the database.
    if (geteuid() == 0) {
        if (access("/usr/bin/setpriv", X_OK) != 0) {
            GTEST_SKIP() << "needs setpriv to drop root privileges";
        }
        ::chmod(Box().Root().c_str(), 0755);
        prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    const auto r = Reg("add " + Q("HKCU\\Software\\RO") + " /v w /d 2 /f", prefix);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("ERROR: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("read-only"), std::string::npos) << r.err;

    ::chmod(folder.c_str(), 0755);
    ::chmod(DbPath().c_str(), 0644);
    // With write access back, the original value is intact and no w value was added.
    const auto q = Reg("query " + Q("HKCU\\Software\\RO"));
    EXPECT_EQ(q.out, "\nHKEY_CURRENT_USER\\Software\\RO\n    v    REG_SZ    1\n\n");
}

TEST_F(RegTest, TwoRegProcessesAtOnceLoseNothing) {
    const std::string reg = Q(KV_REG_PATH);
    // Each loop adds 150 values with a prefix of its own, a1 to a150 or b1 to b150. A failing add
    // prints fail, which would leave stdout non-empty.
    const auto loop = [&](const std::string& prefix) {
        return "for i in $(seq 1 150); do " + reg + " add " + Q("HKCU\\Software\\Race") + " /v " +
               prefix + "$i /d $i /f >/dev/null || echo fail; done";
    };
    // Both loops run at once in background subshells, and wait joins them; 300 distinct values
    // afterwards means no add lost another's change to the database.
    const auto r = kvtest::RunCommand("(" + loop("a") + ") & (" + loop("b") + ") & wait");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    const auto values = RegistryStore::ForUser().Values(Hive::CurrentUser, "Software\\Race");
    EXPECT_EQ(values.size(), 300u);
}

} // namespace
