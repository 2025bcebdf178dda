/*
 * Checks how FileAttributes maps POSIX files onto Windows-style attribute bits. Get yields Archive
 * for regular files, Directory for folders, Hidden from a leading dot, ReadOnly when write
 * permission is missing, Normal for other file kinds and -1 for missing or empty paths. Set only
 * changes the write permission. Each test builds its files inside the sandbox and compares whole
 * bit sets.
 */
#include "FileAttributes.h"

#include "Sandbox.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

using platform::FileAttributes;

namespace {

class FileAttributesTest : public kvtest::SandboxTest {
protected:
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type. The
    // stat result is ignored, so a missing path gives 0.
    static mode_t Mode(const std::string& path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_mode & 07777;
    }
};

TEST_F(FileAttributesTest, BitsFromTypeNameAndPermission) {
    const std::string plain = WriteFile("plain.txt", "x");
    const std::string hidden = WriteFile(".hidden", "x");
    const std::string folder = Path("folder");
    const std::string hiddenFolder = Path(".folder");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(hiddenFolder.c_str(), 0755), 0);
    const std::string readOnly = WriteFile("ro.txt", "x");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    const std::string fifo = Path("pipe");
    // A fifo is neither a regular file nor a folder, so Get reports it as Normal and not as
    // Archive.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);

    const struct {
        std::string path;
        std::int32_t expected;
    } cases[] = {
        {plain, FileAttributes::Archive},
        {hidden, FileAttributes::Archive | FileAttributes::Hidden},
        {folder, FileAttributes::Directory},
        {folder + "/", FileAttributes::Directory},
        {hiddenFolder + "/", FileAttributes::Directory | FileAttributes::Hidden},
        {readOnly, FileAttributes::Archive | FileAttributes::ReadOnly},
        {fifo, FileAttributes::Normal},
        {Path("folder/.."), FileAttributes::Directory},
        {Path("missing"), -1},
        {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileAttributes::Get(c.path), c.expected) << c.path;
}

TEST_F(FileAttributesTest, SetChangesOnlyTheWritePermission) {
    const std::string file = WriteFile("doc.txt", "x");
    ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
    // Hidden is not applied because the name has no leading dot. ReadOnly clears every write bit,
    // turning 0664 into 0444.
    ASSERT_TRUE(FileAttributes::Set(file, FileAttributes::ReadOnly | FileAttributes::Hidden));
    EXPECT_EQ(Mode(file), 0444u);
    EXPECT_EQ(FileAttributes::Get(file), FileAttributes::Archive | FileAttributes::ReadOnly);

    // Normal gives write permission back to the owner only, so 0444 becomes 0644 and the group
    // write bit from 0664 does not return.
    ASSERT_TRUE(FileAttributes::Set(file, FileAttributes::Normal));
    EXPECT_EQ(Mode(file), 0644u); // writable again for the owner only
    EXPECT_EQ(FileAttributes::Get(file), FileAttributes::Archive);

    EXPECT_FALSE(FileAttributes::Set(Path("missing"), FileAttributes::Normal));
    EXPECT_FALSE(FileAttributes::Set(file, -1));
}

TEST_F(FileAttributesTest, NamesWithSpacesQuotesAndNonAscii) {
    // The name has spaces, both kinds of quote and a non-ASCII letter, which checks that paths are
    // passed through unaltered.
    const std::string file = WriteFile("a \"quoted\" näme 'x'.txt", "x");
    EXPECT_EQ(FileAttributes::Get(file), FileAttributes::Archive);
    ASSERT_TRUE(FileAttributes::Set(file, FileAttributes::ReadOnly));
    EXPECT_EQ(FileAttributes::Get(file), FileAttributes::Archive | FileAttributes::ReadOnly);
}

} // namespace
