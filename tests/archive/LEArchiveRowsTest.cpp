// The directory at scale: entries kept as packed rows, records made on demand and still
// the entry while they live, and entries of one name told apart by the one the caller
// holds.
#include "LEArchive.h"
#include "LatchServ.h"

#include "EngineTestSupport.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace enginetest;

TEST(LEArchiveRowsTest, ARecordIsTheEntryWhileItLivesAndItsChangesStay) {
    LEArchive files;
    LEAFile values;
    values.strName = "a.txt";
    values.strPath = "docs";
    values.lngSize = 5;
    values.lngSegmentLength = 5;
    values.lngSegmentStart = 450;
    values.lngEntryStart = 420;
    files.Append(values);
    values.strName = "b.txt";
    values.lngSegmentStart = 500;
    values.lngEntryStart = 470;
    files.Append(values);

    LEArchive::Record first = files.Item(1);
    EXPECT_EQ(files.Item(1), first); // one record per entry while it lives
    EXPECT_EQ(first->lngEntryStart, 420);
    first->lngSign = 7;
    first->strName = "renamed.txt";
    EXPECT_EQ(files.At(1).lngSign, 7); // seen at once, without a new record
    EXPECT_EQ(files.At(1).strName, "renamed.txt");
    // Marks set through a record that was let go stay, as a host deleting a selection
    // relies on.
    files.Item(2)->lngSign = 1;
    EXPECT_EQ(files.At(2).lngSign, 1);
    files.SetSign(2, 0);
    EXPECT_EQ(files.Item(2)->lngSign, 0);

    // Not found under the old name; under the new one once the record is let go.
    EXPECT_EQ(files.Find("a.txt", "docs"), nullptr);
    first.reset();
    ASSERT_NE(files.Find("RENAMED.TXT", "DOCS"), nullptr);
    EXPECT_EQ(files.Find("RENAMED.TXT", "DOCS")->lngSign, 7);
    EXPECT_EQ(files.Find("renamed.txt", "docs", 5)->lngEntryStart, 420);

    // A record outliving its collection keeps its values and harms nothing.
    LEArchive::Record survivor;
    {
        LEArchive gone;
        gone.Append(values);
        survivor = gone.Item(1);
    }
    survivor->lngSign = 3;
    EXPECT_EQ(survivor->strName, "b.txt");
}

TEST(LEArchiveRowsTest, RecordsAddedAsObjectsStayThoseObjects) {
    LEArchive files;
    auto own = std::make_shared<LEAFile>();
    own->strName = "mine.txt";
    ASSERT_EQ(files.Add(own, "k"), own);
    own->lngSize = 42;
    EXPECT_EQ(files.Item("k"), own);
    EXPECT_EQ(files.At(1).lngSize, 42);
    EXPECT_EQ(files.Find("MINE.TXT", ""), own);
    EXPECT_TRUE(files.Remove("k"));
    EXPECT_EQ(files.Count(), 0u);
    EXPECT_EQ(own->lngSize, 42);
}

class LatchServDuplicatesTest : public kvtest::SandboxTest {};

TEST_F(LatchServDuplicatesTest, EntriesOfOneNameAreEachTheirOwn) {
    // Three entries of one name, path and size, as crafted or old archives hold them:
    // extracting or removing the one the host holds takes that one, not the first.
    const std::string archive = Path("a.tva");
    LatchServ engine;
    engine.SetArchive(archive);
    engine.SetPassword("pw");
    ASSERT_EQ(engine.CreateArchive(), 33);
    ASSERT_EQ(engine.OpenArchive(), 9);
    ASSERT_EQ(engine.AddFile(WriteFile("in/same.txt", "one"), "", false), 65);
    engine.CloseArchive();
    const std::string bytes = ReadFile(archive);
    std::string dup = bytes;
    for (const char* data : {"two", "six"}) {
        std::string entry = bytes.substr(404);
        // Same name and size; other data (one cipher run per chunk: xor in the difference).
        for (std::size_t k = 0; k < 3; ++k) {
            entry[entry.size() - 3 + k] =
                static_cast<char>(entry[entry.size() - 3 + k] ^ "one"[k] ^ data[k]);
        }
        dup += entry;
    }
    WriteFile("a.tva", dup);
    ASSERT_EQ(engine.OpenArchive(), 9);
    ASSERT_EQ(engine.Files()->Count(), 3u);
    const std::vector<std::string> expected = {"one", "two", "six"};
    for (std::size_t i = 1; i <= 3; ++i) {
        const std::string target = Path("out" + std::to_string(i));
        ASSERT_EQ(engine.ExtractFile(*engine.Files()->Item(i), target), 129);
        EXPECT_EQ(ReadFile(target), expected[i - 1]) << i;
    }
    ASSERT_EQ(engine.RemoveFile(*engine.Files()->Item(2), false), 513);
    ASSERT_EQ(engine.Files()->Count(), 2u);
    ASSERT_EQ(engine.ExtractFile(*engine.Files()->Item(2), Path("last")), 129);
    EXPECT_EQ(ReadFile(Path("last")), "six");
    // A record the host made itself still finds the first of that name and size.
    LEAFile made;
    made.strName = "SAME.TXT";
    made.lngSize = 3;
    ASSERT_EQ(engine.ExtractFile(made, Path("made")), 129);
    EXPECT_EQ(ReadFile(Path("made")), "one");
}

} // namespace
