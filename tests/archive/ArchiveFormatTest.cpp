// The archive format's building blocks: header layout, chunk-size rule, cipher runs,
// key table and password test, single-byte texts and the directory collection.
#include "AnsiCodec.h"
#include "ArchiveCipher.h"
#include "ArchiveHeader.h"
#include "KeyTable.h"
#include "LEArchive.h"
#include "LatchServ.h"

#include "EngineTestSupport.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

namespace {

using namespace enginetest;

class ArchiveFormatTest : public kvtest::SandboxTest {
protected:
    // Creates an archive through the engine with the given comment, chunk size and password, and
    // returns its path; it uses EXPECT because gtest allows ASSERT only in functions that return
    // void.
    std::string Create(const std::string& name, const std::string& comment, std::int32_t chunk,
                       const std::string& password = "pw") {
        LatchServ engine;
        engine.SetArchive(Path(name));
        engine.SetPassword(password);
        engine.SetComment(comment);
        engine.SetChunkSize(chunk);
        EXPECT_EQ(engine.CreateArchive(), 33);
        return Path(name);
    }
};

// Layout checked: the magic at 0, the chunk size at 4, the comment length at 8, the 128-byte
// comment field at 12, the checksum at 140, the 256-byte masked key table at 144 and a last 32-bit
// field at 400, 404 bytes in all.
TEST_F(ArchiveFormatTest, HeaderLayoutByteForByte) {
    const std::string path = Create("a.tva", "hello", 32768, "pw");
    const std::string bytes = ReadFile(path);
    ASSERT_EQ(bytes.size(), 404u);
    EXPECT_EQ(bytes.substr(0, 4), "TVA1");
    EXPECT_EQ(I32At(bytes, 4), 0); // 32768 is stored as 0
    EXPECT_EQ(I32At(bytes, 8), 5);
    EXPECT_EQ(bytes.substr(12, 5), "hello");
    EXPECT_EQ(bytes.substr(17, 123), std::string(123, ' '));
    EXPECT_EQ(I32At(bytes, 400), 2);
    // The checksum is the byte sum of the table that the password unmasks.
    std::int32_t sum = 0;
    // Unmasking XORs byte i with password byte i % 2: bytes 0, 2, 4… with 'p', and bytes 1, 3, 5…
    // with 'w'.
    for (std::size_t i = 0; i < 256; ++i) {
        sum += static_cast<unsigned char>(bytes[144 + i]) ^ static_cast<unsigned char>("pw"[i % 2]);
    }
    EXPECT_EQ(I32At(bytes, 140), sum);
    // 256 bytes of at most 255 each give a sum from 0 to 65280, which fits a non-negative int32.
    EXPECT_GE(sum, 0);
    EXPECT_LE(sum, 65280);
}

// The comment is stored after encoding to single bytes, cut to 128 bytes and padded with spaces;
// the length field counts stored bytes, so the UTF-8 "café" (5 bytes) is stored as 4.
TEST_F(ArchiveFormatTest, CommentFieldPadding) {
    const struct {
        std::string comment;
        std::int32_t storedLength;
        std::string field;
    } cases[] = {
        {"", 0, std::string(128, ' ')},
        {std::string(128, 'c'), 128, std::string(128, 'c')},
        {std::string(140, 'd'), 128, std::string(128, 'd')},
        {"caf\xC3\xA9", 4, "caf\xE9" + std::string(124, ' ')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.comment);
        const std::string bytes = ReadFile(Create("c.tva", c.comment, 32768));
        ASSERT_EQ(bytes.size(), 404u);
        EXPECT_EQ(I32At(bytes, 8), c.storedLength);
        EXPECT_EQ(bytes.substr(12, 128), c.field);
    }
}

// On writing, only sizes from 512 to 2048000 are stored as given, while the default 32768 and any
// value outside that range are stored as 0. On reading, 0, out-of-range and negative fields all
// come back as 32768.
TEST_F(ArchiveFormatTest, ChunkSizeWrittenAndReadBack) {
    const struct {
        std::int32_t set;
        std::int32_t stored;
    } written[] = {{32768, 0},         {1000, 1000}, {512, 512},
                   {2048000, 2048000}, {511, 0},     {2048001, 0}};
    for (const auto& c : written) {
        SCOPED_TRACE(c.set);
        EXPECT_EQ(I32At(ReadFile(Create("w.tva", "", c.set)), 4), c.stored);
    }
    const struct {
        std::int32_t stored;
        std::int32_t read;
    } read[] = {{0, 32768},         {511, 32768}, {2048001, 32768},
                {2048000, 2048000}, {512, 512},   {-7, 32768}};
    for (const auto& c : read) {
        SCOPED_TRACE(c.stored);
        // Each read case starts from a valid archive and patches only the chunk-size field at
        // offset 4, so opening is expected to succeed with just that field different.
        const std::string path = Create("r.tva", "", 32768);
        std::string bytes = ReadFile(path);
        PutI32At(bytes, 4, c.stored);
        WriteFile("r.tva", bytes);
        LatchServ engine;
        engine.SetArchive(path);
        engine.SetPassword("pw");
        ASSERT_EQ(engine.OpenArchive(), 9);
        EXPECT_EQ(engine.ChunkSize(), c.read);
        EXPECT_EQ(engine.CloseArchive(), 17);
    }
}

// Run starts at table index 1, not 0, so a 3-byte zero run takes table[1..3]; with XOR, a second
// Run undoes the first, and an empty string is left as it is.
TEST(ArchiveCipherTest, RunEdgeCases) {
    KeyTable::Bytes table{};
    table[1] = 0x10;
    table[2] = 0x20;
    table[3] = 0x30;
    const ArchiveCipher cipher(table, 512);
    std::string data(3, '\0');
    cipher.Run(data);
    EXPECT_EQ(data, std::string("\x10\x20\x30"));
    cipher.Run(data);
    EXPECT_EQ(data, std::string(3, '\0'));
    std::string empty;
    cipher.Run(empty);
    EXPECT_TRUE(empty.empty());
}

TEST(ArchiveCipherTest, LongRunIndexOrderAndChunkBoundary) {
    KeyTable::Bytes table{};
    std::iota(table.begin(), table.end(), std::uint8_t{0});
    const ArchiveCipher cipher(table, 512);
    // 300 bytes go past the 256 mark, so the wrap of the index is exercised.
    std::string run(300, '\0');
    cipher.Run(run);
    for (std::size_t k = 0; k < 300; ++k) {
        // indexes 1..255, then 0, then 1..44
        EXPECT_EQ(static_cast<unsigned char>(run[k]), (k + 1) % 256) << k;
    }
    // The expected byte at position k is ((k % 512) + 1) % 256, with the index counted from the
    // start of each 512-byte chunk; sizes 512, 513 and 1030 cover an exact chunk, a 1-byte tail,
    // and a 6-byte tail after two chunks.
    for (const std::size_t size : {std::size_t{512}, std::size_t{513}, std::size_t{1030}}) {
        std::vector<std::uint8_t> chunks(size, 0);
        cipher.ApplyChunks(chunks.data(), chunks.size());
        for (std::size_t k = 0; k < size; ++k) {
            ASSERT_EQ(chunks[k], ((k % 512) + 1) % 256) << size << " at " << k;
        }
    }
}

// Mask XORs the table with the password stream repeated over its 256 bytes, so masking twice gives
// the table back.
TEST(KeyTableTest, PasswordTest) {
    KeyTable::Bytes table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    // The checksum is taken from the unmasked table, as in the header.
    const std::int32_t checksum = KeyTable::FromBytes(table).Checksum();
    const std::string stream = AnsiCodec::Utf16LowBytes("secret");
    const auto masked = KeyTable::Mask(table, stream);
    EXPECT_EQ(KeyTable::Mask(masked, stream), table);
    // TestPassword succeeds only with the same stream and 6 as its third argument; 7, or a stream
    // that differs in the case of one letter, fails.
    EXPECT_TRUE(KeyTable::TestPassword(masked, checksum, 6, stream));
    EXPECT_FALSE(KeyTable::TestPassword(masked, checksum, 7, stream));
    EXPECT_FALSE(KeyTable::TestPassword(masked, checksum, 6, AnsiCodec::Utf16LowBytes("secreT")));
    // A one-character password masks every byte with the same byte.
    const auto one = KeyTable::Mask(table, "A");
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(one[i], table[i] ^ 'A');
    }
}

// Two generated tables must differ, and more than 100 distinct values out of 256 excludes a table
// that is one repeated or nearly constant byte.
TEST(KeyTableTest, TablesAreNotNearlyConstant) {
    const KeyTable a = KeyTable::Make();
    const KeyTable b = KeyTable::Make();
    EXPECT_NE(a.bytes(), b.bytes());
    std::size_t distinct = 0;
    std::array<bool, 256> seen{};
    for (auto v : a.bytes()) {
        distinct += seen[v] ? 0 : 1;
        seen[v] = true;
    }
    EXPECT_GT(distinct, 100u); // 256 uniform draws give about 162 distinct values
}

// Each case must convert both ways: Encode maps UTF-8 to the single byte, and Decode maps it back
// to the same UTF-8.
TEST(AnsiCodecTest, TableOfConversions) {
    const AnsiCodec codec;
    const struct {
        std::string utf8;
        std::string bytes;
    } cases[] = {
        {"plain.txt", "plain.txt"}, {"caf\xC3\xA9", "caf\xE9"},
        {"\xE2\x82\xAC", "\x80"}, // euro sign
        {"\xC5\xA0", "\x8A"},     // S with caron
        {"\xC2\x81", "\x81"},     // undefined byte round-trips through U+0081
        {"\xC3\xBF", "\xFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(codec.Encode(c.utf8), c.bytes);
        EXPECT_EQ(codec.Decode(c.bytes), c.utf8);
    }
    // A character with no single byte, CJK text, a cut sequence and an overlong form all give an
    // empty optional rather than a lossy result.
    EXPECT_FALSE(codec.Encode("\xCE\xA9").has_value()); // Greek omega
    EXPECT_FALSE(codec.Encode("\xE6\x97\xA5\xE6\x9C\xAC").has_value());
    EXPECT_FALSE(codec.Encode("bad\xC3").has_value());  // cut UTF-8
    EXPECT_FALSE(codec.Encode("\xC0\xAF").has_value()); // overlong
}

// Only the low byte of each UTF-16 unit is kept, so U+0141 and 'A' give the same byte, and a
// character outside the BMP gives two bytes, one per surrogate.
TEST(AnsiCodecTest, PasswordStreamIsUtf16LowBytes) {
    EXPECT_EQ(AnsiCodec::Utf16LowBytes("Ab"), "Ab");
    EXPECT_EQ(AnsiCodec::Utf16LowBytes("\xC5\x81"), "A");               // U+0141 -> 0x41
    EXPECT_EQ(AnsiCodec::Utf16LowBytes("\xF0\x9F\x98\x80").size(), 2u); // surrogate pair
}

// Find matches name and folder without regard to case, including accented Latin letters, and takes
// the first record in insertion order unless a size is given; Item takes a 1-based position or a
// key.
TEST(LEArchiveTest, IndexedLookupsAndOrder) {
    LEArchive files;
    files.Add("A.TXT", "DOCS", 5, 0, 0, 100, 5, 0, "");
    files.Add("b.txt", "", 6, 0, 0, 200, 6, 0, "key-b");
    files.Add("a.txt", "docs", 7, 0, 0, 300, 7, 0, "");
    files.Add("\xC3\x89t\xC3\xA9.txt", "x", 8, 0, 0, 400, 8, 0, "");
    ASSERT_EQ(files.Count(), 4u);
    // "A.TXT" in "DOCS" was added first, so it is found before "a.txt" in "docs".
    EXPECT_EQ(files.Find("a.txt", "docs")->lngSize, 5);    // first in order
    EXPECT_EQ(files.Find("a.txt", "Docs", 7)->lngSize, 7); // size decides
    EXPECT_EQ(files.Find("a.txt", "docs", 9), nullptr);
    EXPECT_EQ(files.Find("\xC3\xA9T\xC3\x89.TXT", "X")->lngSize, 8); // Latin-1 letters fold
    EXPECT_EQ(files.Item("key-b")->strName, "b.txt");
    // With 4 records, positions 0 and 5 both lie outside 1..4.
    EXPECT_EQ(files.Item(0), nullptr);
    EXPECT_EQ(files.Item(5), nullptr);
    // Removing position 1 drops the size-5 record, so the same lookup now finds the size-7 one.
    EXPECT_TRUE(files.Remove(1));
    EXPECT_EQ(files.Find("a.txt", "docs")->lngSize, 7);
    EXPECT_TRUE(files.Remove("key-b"));
    EXPECT_EQ(files.Item("key-b"), nullptr);
    EXPECT_EQ(files.Count(), 2u);
    // After both removals two records are left and the positions close up: position 1 is now the
    // size-7 record.
    EXPECT_EQ(files.Item(1)->lngSize, 7);
    // A record renamed by the host is not found under a stale key.
    files.Item(1)->strName = "renamed.txt";
    EXPECT_EQ(files.Find("a.txt", "docs"), nullptr);
}

} // namespace
