// Stored paths for added files, safe extraction targets and entry names typed by users.
#include "ArchivePaths.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ArchivePathsTest : public kvtest::SandboxTest {};

// Without a base, the stored path is the file's own folder name; with a base, it is the base
// folder's name followed by each sub-folder down to the file, joined by backslashes. A file at the
// root stores an empty path.
TEST_F(ArchivePathsTest, ArchivePathOfFollowsTheAddRules) {
    struct Case {
        const char* file;
        const char* base;
        const char* stored;
    };
    // Runs of slashes count as one separator, in both the file and the base.
    const Case cases[] = {
        {"/home/me/docs/a.txt", "", "docs"},
        {"/work/data/a.txt", "/work/data/", "data"},
        {"/work/data/sub/b.txt", "/work/data/", "data\\sub"},
        {"/work/data/sub/deep/c.txt", "/work/data/", "data\\sub\\deep"},
        {"/work/data/sub/b.txt", "/work/data", "data\\sub"}, // base without trailing "/"
        {"/a.txt", "", ""},
        {"/a.txt", "/", ""},
        {"/sub/b.txt", "/", "sub"},
        {"//work//data//sub//b.txt", "/work/data/", "data\\sub"},
        {"/my files/über/x y.txt", "/my files/", "my files\\über"},
        // A file outside the chosen folder never gets a rooted path.
        {"/elsewhere/deep/z.txt", "/work/data/", "deep"},
        {"/work/a.txt", "/work/data/", "work"},
        // A folder whose name only starts like the base is not inside it.
        {"/work/database/x/a.txt", "/work/data/", "x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ArchivePaths::ArchivePathOf(c.file, c.base), c.stored)
            << c.file << " with base '" << c.base << "'";
    }
}

// Only the stored folders and the file name are checked for a backslash, which would read back as
// a separator; the folders above them are dropped and may hold one.
TEST_F(ArchivePathsTest, AddTargetsRefuseABackslashInWhatIsStored) {
    struct Case {
        const char* file;
        const char* base;
        bool ok;
        const char* stored; // when ok; else a text the reason contains
    };
    const Case cases[] = {
        {"/home/me/docs/a.txt", "", true, "docs"},
        {"/work/data/sub/b.txt", "/work/data", true, "data\\sub"},
        {"/a.txt", "", true, ""},
        // Host folders above what is stored may hold anything.
        {"/home/a\\b/docs/a.txt", "", true, "docs"},
        {"/x\\y/data/sub/a.txt", "/x\\y/data/", true, "data\\sub"},
        // The file's own folder, the chosen folder's name, a sub-folder, the name.
        {"/home/a\\b/a.txt", "", false, "folder 'a\\b'"},
        {"/work/a\\b/sub/a.txt", "/work/a\\b/", false, "folder 'a\\b'"},
        {"/work/data/s\\t/deep/a.txt", "/work/data/", false, "folder 's\\t'"},
        {"/work/data/sub\\/a.txt", "/work/data/", false, "folder 'sub\\'"},
        {"/else\\where/a.txt", "/work/data/", false, "folder 'else\\where'"},
        {"/work/data/x\\y.txt", "/work/data/", false, "name"},
        {"/work/data/", "/work/data/", false, "no file name"},
    };
    for (const Case& c : cases) {
        // A successful target must agree with ArchivePathOf, carry the last host component as its
        // name and have an empty reason; a refusal is checked only for the offending part
        // appearing in its reason.
        const AddTarget t = ArchivePaths::SafeAddTarget(c.file, c.base);
        EXPECT_EQ(t.ok, c.ok) << c.file << " with base '" << c.base << "': " << t.reason;
        if (c.ok) {
            EXPECT_EQ(t.path, c.stored) << c.file;
            EXPECT_EQ(t.path, ArchivePaths::ArchivePathOf(c.file, c.base)) << c.file;
            EXPECT_EQ(t.name, std::string(c.file).substr(std::string(c.file).rfind('/') + 1));
            EXPECT_TRUE(t.reason.empty());
        } else {
            EXPECT_NE(t.reason.find(c.stored), std::string::npos) << c.file << ": " << t.reason;
        }
    }
}

// Trailing slashes on the destination are trimmed, both kinds of slash in the stored path split
// folders, empty components are dropped, and the file is joined to the folder with "/"; a root
// destination gives "/x", not "//x".
TEST_F(ArchivePathsTest, SafeTargetsStayBelowTheDestination) {
    struct Case {
        const char* destination;
        const char* path;
        const char* name;
        const char* folder;
        const char* file;
    };
    const Case cases[] = {
        {"/out", "", "a.txt", "/out", "/out/a.txt"},
        {"/out/", "docs", "a.txt", "/out/docs", "/out/docs/a.txt"},
        {"/out//", "docs\\\\sub\\", "a b.txt", "/out/docs/sub", "/out/docs/sub/a b.txt"},
        {"/out", "docs/sub", "é.txt", "/out/docs/sub", "/out/docs/sub/é.txt"},
        {"/", "x", "y", "/x", "/x/y"},
        {"/out", "a..b", "..c", "/out/a..b", "/out/a..b/..c"}, // dots inside names are fine
        {"/out", "C", "a:b", "/out/C", "/out/C/a:b"},
    };
    for (const Case& c : cases) {
        const ExtractTarget t = ArchivePaths::SafeExtractTarget(c.destination, c.path, c.name);
        ASSERT_TRUE(t.ok) << c.path << " | " << c.name << ": " << t.reason;
        EXPECT_EQ(t.folder, c.folder);
        EXPECT_EQ(t.file, c.file);
    }
}

// Refused: any "." or ".." component, absolute or UNC paths, a drive prefix in the path (even
// "C:evil" without a separator), a name that is empty, "." or ".." or holds a separator, and an
// embedded NUL in either part.
TEST_F(ArchivePathsTest, UnsafePathsAndNamesAreRefused) {
    struct Case {
        std::string path;
        std::string name;
    };
    const Case cases[] = {
        {"..", "evil"},
        {"..\\..\\etc", "passwd"},
        {"docs\\..\\..", "x"},
        {"docs/../..", "x"},
        {".", "x"},
        {"docs\\.\\sub", "x"},
        {"\\abs", "x"},
        {"/abs", "x"},
        {"\\\\server\\share", "x"},
        {"C:", "x"},
        {"c:\\windows", "x"},
        {"C:evil", "x"},
        {"", "../evil"},
        {"", "..\\evil"},
        {"", "a/b"},
        {"docs", "a\\b"},
        {"", ".."},
        {"", "."},
        {"", ""},
        {"docs", std::string("a\0b", 3)},
        {std::string("do\0cs", 5), "a"},
    };
    for (const Case& c : cases) {
        // Each refusal must leave file empty and give a reason, so no target is handed out.
        const ExtractTarget t = ArchivePaths::SafeExtractTarget(Path("out"), c.path, c.name);
        EXPECT_FALSE(t.ok) << "'" << c.path << "' | '" << c.name << "'";
        EXPECT_FALSE(t.reason.empty());
        EXPECT_TRUE(t.file.empty());
    }
    // An empty destination is refused even with a plain path and name.
    EXPECT_FALSE(ArchivePaths::SafeExtractTarget("", "docs", "a").ok);
}

// Either slash separates, leading and doubled separators are dropped, and the path is rebuilt with
// single backslashes; an entry ending in a separator has no name and is refused. JoinEntry is
// checked as the inverse, leaving out the backslash when the path is empty.
TEST_F(ArchivePathsTest, EntryNamesSplitIntoPathAndName) {
    struct Case {
        const char* entry;
        bool ok;
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"docs\\a.txt", true, "docs", "a.txt"},
        {"docs/a.txt", true, "docs", "a.txt"},
        {"a.txt", true, "", "a.txt"},
        {"data/sub\\b c.txt", true, "data\\sub", "b c.txt"},
        {"\\docs\\\\a.txt", true, "docs", "a.txt"},
        {"docs\\", false, "", ""},
        {"", false, "", ""},
        {"/", false, "", ""},
    };
    for (const Case& c : cases) {
        const EntryName e = ArchivePaths::ParseEntryName(c.entry);
        EXPECT_EQ(e.ok, c.ok) << c.entry;
        if (c.ok) {
            EXPECT_EQ(e.path, c.path) << c.entry;
            EXPECT_EQ(e.name, c.name) << c.entry;
            EXPECT_EQ(ArchivePaths::JoinEntry(e.path, e.name),
                      std::string(c.path).empty() ? std::string(c.name)
                                                  : std::string(c.path) + "\\" + c.name);
        }
    }
}

// Backslashes become "/", a doubled one collapsing to a single "/", and a trailing one is kept as
// a trailing "/".
TEST_F(ArchivePathsTest, StoredPathsBecomeHostPaths) {
    EXPECT_EQ(ArchivePaths::StoredToHost("docs\\sub"), "docs/sub");
    EXPECT_EQ(ArchivePaths::StoredToHost("docs\\\\sub\\"), "docs/sub/");
    EXPECT_EQ(ArchivePaths::StoredToHost(""), "");
}

} // namespace
