/*
 * Tests the path helpers of wbxIOHandler against files made in a per-test sandbox: cutting strings
 * at a NUL, adding the trailing separator, checking whether a path is acceptable, checking whether
 * folders and files exist, creating nested folders, and listing files by pattern with symlinks
 * taken into account. Each test gets its own handler through the fixture. The listing tests share
 * one tree that SetUp builds. Expected lists are built with Under and compared as ordered vectors,
 * so each list must give the paths in the exact order GetAllFiles returns them.
 */
#include "wbxIOHandler.h"

#include "Sandbox.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class wbxIOHandlerPathsTest : public kvtest::SandboxTest {
protected:
    // Google Test creates a new fixture object for each test, so no handler state carries over
    // from one test to the next.
    wbxIOHandler io;
    // stat follows symlinks, so a link that points to a folder also counts as a folder here.
    static bool IsDir(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    // Puts base and a "/" in front of every name, so Under("/t", {"a", "b/c"}) gives {"/t/a",
    // "/t/b/c"}; an empty names list gives an empty vector.
    static std::vector<std::string> Under(const std::string& base,
                                          const std::vector<std::string>& names) {
        std::vector<std::string> out;
        for (const std::string& name : names)
            out.push_back(base + "/" + name);
        return out;
    }
};

TEST_F(wbxIOHandlerPathsTest, CleanStringStopsAtTheFirstNul) {
    // The string is built with an explicit length so that the NUL and the text after it stay in
    // the std::string; a bare literal would end at the NUL before CleanString ever saw it.
    EXPECT_EQ(io.CleanString(std::string("abc\0def", 7)), "abc");
    EXPECT_EQ(io.CleanString("plain"), "plain");
    EXPECT_EQ(io.CleanString(std::string("\0x", 2)), "");
}

// A "/" is added only when the path does not already end with one; "" stays empty, and "/" stays
// as it is.
TEST_F(wbxIOHandlerPathsTest, Diriz) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""}, {"/data", "/data/"}, {"/data/", "/data/"}, {"/", "/"}, {"rel", "rel/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(io.Diriz(c.in), c.out) << c.in;
}

// A path passes only if it starts with "/" exactly when relative is false. Empty paths, doubled
// slashes, any of ? * " | < > :, a backslash, or an embedded NUL make it fail. Spaces, non-ASCII
// letters, apostrophes and a trailing "/" are accepted.
TEST_F(wbxIOHandlerPathsTest, Dirable) {
    const struct {
        std::string path;
        bool relative;
        bool expected;
    } cases[] = {
        {"/data/new", false, true},
        {"data/new", false, false},
        {"data/new", true, true},
        {"/data/new", true, false},
        {"/", false, true},
        {"/data//new", false, false},
        {"data//new", true, false},
        {"/data/new/", false, true},
        {"/My Files/ü and 'apostrophe'", false, true},
        {"", false, false},
        {"", true, false},
        {"/a?b", false, false},
        {"/a*b", false, false},
        {"/a\"b", false, false},
        {"/a|b", false, false},
        {"/a<b", false, false},
        {"/a>b", false, false},
        {"/a:b", false, false},
        {"a\\b", true, false},
        {std::string("/a\0b", 4), false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(io.Dirable(c.path, c.relative), c.expected)
            << "'" << c.path << "' relative=" << c.relative;
}

TEST_F(wbxIOHandlerPathsTest, DirExistFileExistDriveExist) {
    // A quote, a space and a non-ASCII letter in the folder name show that the checks pass the
    // name through unchanged.
    const std::string file = WriteFile("dir \"x\" ü/file.txt", "x");
    const std::string dir = Path("dir \"x\" ü");
    const std::string link = Path("link");
    ASSERT_EQ(::symlink(dir.c_str(), link.c_str()), 0);
    const std::string dangling = Path("dangling");
    ASSERT_EQ(::symlink("nowhere", dangling.c_str()), 0);
    // A file with "/" added counts as neither a file nor a folder. The link to a folder counts as
    // a folder, while the dangling link, a missing path, and empty or blank strings count as
    // neither.
    const struct {
        std::string path;
        bool dirExists;
        bool fileExists;
    } cases[] = {
        {dir, true, false},
        {dir + "/", true, false},
        {file, false, true},
        {file + "/", false, false},
        {link, true, false},
        {dangling, false, false},
        {Path("missing"), false, false},
        {"", false, false},
        {"   ", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(io.DirExist(c.path), c.dirExists) << c.path;
        EXPECT_EQ(io.FileExist(c.path), c.fileExists) << c.path;
    }
    // Only existing absolute folders count as drives; a drive-letter name and an empty string do
    // not.
    EXPECT_TRUE(io.DriveExist("/"));
    EXPECT_TRUE(io.DriveExist("/home"));
    EXPECT_FALSE(io.DriveExist("C:"));
    EXPECT_FALSE(io.DriveExist(""));
}

TEST_F(wbxIOHandlerPathsTest, MkCascadeDirMakesEveryMissingParent) {
    const std::string deep = Path("a b/\"quoted\"/ü/deeper");
    ASSERT_TRUE(io.MkCascadeDir(deep));
    EXPECT_TRUE(IsDir(deep));
    EXPECT_TRUE(io.MkCascadeDir(deep + "/")); // already there
    // A doubled separator is accepted here, even though Dirable rejects it, and it creates x/y.
    EXPECT_TRUE(io.MkCascadeDir(Path("x//y")));
    EXPECT_TRUE(IsDir(Path("x/y")));

    // A regular file blocks creation both when it is a parent of the target and when it is the
    // target itself.
    const std::string file = WriteFile("blocker", "x");
    EXPECT_FALSE(io.MkCascadeDir(file + "/below"));
    EXPECT_FALSE(io.MkCascadeDir(file));
    EXPECT_FALSE(io.MkCascadeDir(""));
    EXPECT_FALSE(io.MkCascadeDir("   "));

    if (::geteuid() != 0) { // root may write anywhere
        const std::string locked = Path("locked");
        ASSERT_TRUE(io.MkCascadeDir(locked));
        // Mode 0555 takes away write permission, so creating a child inside must fail for a user
        // who is not root.
        ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
        EXPECT_FALSE(io.MkCascadeDir(locked + "/new"));
    }
}

// Builds a tree with mixed-case extensions, a name that is nothing but the extension, nested
// folders, a FIFO and a dangling link, so that matching and skipping can be checked against it.
class wbxIOHandlerListTest : public wbxIOHandlerPathsTest {
protected:
    void SetUp() override {
        wbxIOHandlerPathsTest::SetUp();
        WriteFile("tree/b.TXT", "");
        WriteFile("tree/a.txt", "");
        WriteFile("tree/.txt", ""); // not longer than the pattern
        WriteFile("tree/notes.md", "");
        WriteFile("tree/sub one/c.txt", "");
        WriteFile("tree/sub one/deep/d.TxT", "");
        WriteFile("tree/sub one/deep/e.bin", "");
        WriteFile("tree/zz/f ü \"q\".txt", "");
        ::mkfifo(Path("tree/pipe.txt").c_str(), 0644); // no file to read
        ::symlink("nowhere", Path("tree/dangling.txt").c_str());
        // The root has no trailing "/"; the Patterns test passes root + "/" and expects the same
        // paths, so both forms must produce identical results.
        root = Path("tree");
    }
    std::string root;
};

TEST_F(wbxIOHandlerListTest, TopFolderOnly) {
    // folders starts with a stale value to show that GetAllFiles replaces the list instead of
    // adding to it; result receives the number of files found.
    std::vector<std::string> folders{"stale"};
    std::int32_t result = 0;
    // Without recursion the subfolders are still reported in folders, but nothing inside them is
    // listed. The FIFO and the dangling link match "*" but are still left out.
    const auto files = io.GetAllFiles(root, false, "*", folders, result);
    EXPECT_EQ(files, Under(root, {".txt", "a.txt", "b.TXT", "notes.md"}));
    EXPECT_EQ(folders, Under(root, {"sub one", "zz"}));
    EXPECT_EQ(result, 4);
}

// "" and "*.*" match every file. Extension matching ignores case. A bare "txt" also matches
// ".txt", which "*.txt" does not, because that name is no longer than the pattern.
TEST_F(wbxIOHandlerListTest, Patterns) {
    const struct {
        const char* pattern;
        std::vector<std::string> expected;
    } cases[] = {
        {"",
         {".txt", "a.txt", "b.TXT", "notes.md", "sub one/c.txt", "sub one/deep/d.TxT",
          "sub one/deep/e.bin", "zz/f ü \"q\".txt"}},
        {"*.*",
         {".txt", "a.txt", "b.TXT", "notes.md", "sub one/c.txt", "sub one/deep/d.TxT",
          "sub one/deep/e.bin", "zz/f ü \"q\".txt"}},
        {"*.txt", {"a.txt", "b.TXT", "sub one/c.txt", "sub one/deep/d.TxT", "zz/f ü \"q\".txt"}},
        {"*.TXT", {"a.txt", "b.TXT", "sub one/c.txt", "sub one/deep/d.TxT", "zz/f ü \"q\".txt"}},
        {"txt",
         {".txt", "a.txt", "b.TXT", "sub one/c.txt", "sub one/deep/d.TxT", "zz/f ü \"q\".txt"}},
        {"*.bin", {"sub one/deep/e.bin"}},
        {"*.none", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> folders;
        std::int32_t result = 0;
        const auto files = io.GetAllFiles(root + "/", true, c.pattern, folders, result);
        EXPECT_EQ(files, Under(root, c.expected)) << c.pattern;
        EXPECT_EQ(result, static_cast<std::int32_t>(c.expected.size())) << c.pattern;
        EXPECT_EQ(folders, Under(root, {"sub one", "sub one/deep", "zz"})) << c.pattern;
        // The short overload, without the folders and result outputs, must give the same file
        // list.
        EXPECT_EQ(io.GetAllFiles(root, true, c.pattern), Under(root, c.expected)) << c.pattern;
    }
}

// A link back to the parent and a link back to the root would let a naive walk run forever. The
// single e.bin result shows that the walk ends and that no folder reached through a link adds its
// files again.
TEST_F(wbxIOHandlerListTest, LinkedFoldersNeverLoop) {
    ASSERT_EQ(::symlink("..", Path("tree/sub one/up").c_str()), 0);
    ASSERT_EQ(::symlink(Path("tree").c_str(), Path("tree/zz/again").c_str()), 0);
    std::vector<std::string> folders;
    std::int32_t result = 0;
    const auto files = io.GetAllFiles(root, true, "*.bin", folders, result);
    EXPECT_EQ(files, Under(root, {"sub one/deep/e.bin"}));
    EXPECT_EQ(result, 1);
}

// Links that resolve inside the root are followed and listed as files. Links that resolve outside
// it, whether to a file or to a folder, go into leaving instead. Without recursion, only the
// top-level link is checked. zz/out must never appear among the folders.
TEST_F(wbxIOHandlerListTest, LinksLeadingOutOfTheFolderAreNotFollowed) {
    WriteFile("outside/secret.txt", "");
    WriteFile("outside/deep/more.txt", "");
    ASSERT_EQ(::symlink(Path("outside").c_str(), Path("tree/zz/out").c_str()), 0);
    ASSERT_EQ(::symlink("../../outside/secret.txt", Path("tree/sub one/s.txt").c_str()), 0);
    ASSERT_EQ(::symlink("a.txt", Path("tree/inside.txt").c_str()), 0);
    ASSERT_EQ(::symlink(Path("outside/secret.txt").c_str(), Path("tree/top-out.txt").c_str()), 0);
    ASSERT_EQ(::symlink("../a.txt", Path("tree/zz/up.txt").c_str()), 0);
    for (const bool subfolders : {true, false}) {
        SCOPED_TRACE(subfolders);
        std::vector<std::string> folders;
        std::vector<std::string> leaving;
        std::int32_t result = 0;
        const auto files = io.GetAllFiles(root, subfolders, "*.txt", folders, result, leaving);
        if (subfolders) {
            EXPECT_EQ(files, Under(root, {"a.txt", "b.TXT", "inside.txt", "sub one/c.txt",
                                          "sub one/deep/d.TxT", "zz/f ü \"q\".txt", "zz/up.txt"}));
            EXPECT_EQ(leaving, Under(root, {"sub one/s.txt", "top-out.txt", "zz/out"}));
        } else {
            EXPECT_EQ(files, Under(root, {"a.txt", "b.TXT", "inside.txt"}));
            EXPECT_EQ(leaving, Under(root, {"top-out.txt"}));
        }
        EXPECT_EQ(std::find(folders.begin(), folders.end(), Path("tree/zz/out")), folders.end());
    }
}

// A missing path, or a file given as the root, sets result to -1 and clears folders. An empty
// folder sets result to 0, so callers can tell "nothing found" apart from "failed".
TEST_F(wbxIOHandlerListTest, MissingOrUnreadableFolder) {
    std::vector<std::string> folders{"stale"};
    std::int32_t result = 0;
    EXPECT_TRUE(io.GetAllFiles(Path("missing"), true, "*", folders, result).empty());
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(folders.empty());
    EXPECT_TRUE(io.GetAllFiles(root + "/a.txt", true, "*", folders, result).empty());
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(io.GetAllFiles("", true, "*").empty());

    const std::string empty = Path("empty");
    ASSERT_TRUE(io.MkCascadeDir(empty));
    EXPECT_TRUE(io.GetAllFiles(empty, true, "*", folders, result).empty());
    EXPECT_EQ(result, 0);
}

} // namespace
