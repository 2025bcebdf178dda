// Enciphered setup files. Expected files are built here from the byte layout (header,
// key XORed with the digits of its length, body XORed per 32 769-byte block), never with
// the code under test.
#include "Sandbox.h"
#include "installer/cipher/wbxCryptHandler.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// Cipher block length in bytes. The key index restarts at each block boundary, so byte i uses
// key[(i % kBlock) % key.size()].
constexpr std::size_t kBlock = 32769;

// Builds the expected key field: each key byte is XORed with a digit of the key's decimal length,
// cycling through the digits. For a 12-character key the digits are "12", so the bytes alternate
// between XOR '1' and XOR '2'.
std::string Scrambled(const std::string& key) {
    const std::string digits = std::to_string(key.size());
    std::string out;
    for (std::size_t i = 0; i < key.size(); ++i)
        out += static_cast<char>(key[i] ^ digits[i % digits.size()]);
    return out;
}

// Builds the expected body: each plain byte is XORed with the key byte at its offset within its
// block. With a 12-byte key, byte 32769 starts a new block and uses key[0], where a key that never
// restarted would give key[32769 % 12] = key[9].
std::string Body(const std::string& plain, const std::string& key) {
    std::string out = plain;
    for (std::size_t i = 0; i < plain.size(); ++i)
        out[i] = static_cast<char>(plain[i] ^ key[(i % kBlock) % key.size()]);
    return out;
}

// Builds the whole expected file: header, then the scrambled key, then the body, with no length
// field or padding between them.
std::string Layout(const std::string& header, const std::string& key, const std::string& plain) {
    return header + Scrambled(key) + Body(plain, key);
}

// Produces deterministic pseudo-random bytes from a fixed seed, so every run writes identical
// content that includes zero and high bytes. Each byte is the low 8 bits of the running state
// shifted right by 16.
std::string Pattern(std::size_t size) {
    std::string out(size, '\0');
    std::uint32_t x = 12345;
    for (auto& c : out) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return out;
}

// Returns the entry names in a folder, without . and ..; a folder that cannot be opened gives an
// empty set. The tests use it to show that no working file stays behind.
std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                names.insert(name);
        }
        ::closedir(dir);
    }
    return names;
}

// True when stat succeeds, for files and folders alike.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Records every progress percentage raised, one list per direction, so a test can check their
// order and their endpoints.
struct Recorder : installer::CryptListener {
    std::vector<int> encrypt;
    std::vector<int> decrypt;
    void EncryptProcess(std::int16_t& percent) override { encrypt.push_back(percent); }
    void DecryptProcess(std::int16_t& percent) override { decrypt.push_back(percent); }
};

class CryptHandlerTest : public kvtest::SandboxTest {
protected:
    // Each test gets a work folder and a handler whose header is the six bytes "Gantry", so every
    // enciphered file below is 6 + key length bytes longer than its plain text.
    void SetUp() override {
        SandboxTest::SetUp();
        ::mkdir(Path("work").c_str(), 0755);
        crypt.FileHeader("Gantry");
    }
    installer::wbxCryptHandler crypt;
    // The key is taken from the handler itself, so the tests follow whatever value it returns.
    const std::string key = installer::wbxCryptHandler::InstallerKey();
};

TEST_F(CryptHandlerTest, BytesAndBuffers) {
    // XOR with 0xFF flips every bit, turning 0x5A (01011010) into 0xA5 (10100101); a key byte of 0
    // leaves the byte as it is.
    EXPECT_EQ(installer::wbxCryptHandler::EncryptByte(0x5A, 0xFF), 0xA5);
    EXPECT_EQ(installer::wbxCryptHandler::DecryptByte(0xA5, 0xFF), 0x5A);
    EXPECT_EQ(installer::wbxCryptHandler::EncryptByte(7, 0), 7);

    const std::vector<std::uint8_t> plain = {0x00, 0x01, 0x02, 0xFF, 0x10};
    // The key "ab" cycles a, b, a, b, a over five bytes; a zero byte ciphers to the key byte
    // itself, as the first entry shows.
    const std::vector<std::uint8_t> ab = {'a', 'b' ^ 1, 'a' ^ 2, 'b' ^ 0xFF, 'a' ^ 0x10};
    EXPECT_EQ(installer::wbxCryptHandler::EncryptBuffer(plain, "ab"), ab);
    EXPECT_EQ(installer::wbxCryptHandler::DecryptBuffer(ab, "ab"), plain);
    // An empty key returns the buffer unchanged instead of failing, and an empty buffer stays
    // empty.
    EXPECT_EQ(installer::wbxCryptHandler::EncryptBuffer(plain, ""), plain);
    EXPECT_TRUE(installer::wbxCryptHandler::EncryptBuffer({}, "ab").empty());
    // A character beyond one byte counts with the low byte of its UTF-16 unit (U+20AC).
    EXPECT_EQ(installer::wbxCryptHandler::EncryptBuffer({0x00, 0x00}, "\xE2\x82\xAC"),
              (std::vector<std::uint8_t>{0xAC, 0xAC}));
    // The key written out twice, ciphered with itself, is all zero bytes.
    const std::string twice = key + key;
    // Each byte is XORed with itself, because key + key is far shorter than one block and offset i
    // uses key[i % size].
    const std::vector<std::uint8_t> zeros =
        installer::wbxCryptHandler::EncryptBuffer({twice.begin(), twice.end()}, key);
    EXPECT_TRUE(std::all_of(zeros.begin(), zeros.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(CryptHandlerTest, HeaderFieldAndTempNames) {
    installer::wbxCryptHandler fresh;
    // A handler on which FileHeader was never set reports this default header.
    EXPECT_EQ(fresh.FileHeader(), "ENC10");
    EXPECT_EQ(installer::wbxCryptHandler::InstallerKey(), "sealbound");
    // get_temp builds its names under TMPDIR. Trailing slashes are stripped here so that the
    // expected path matches, and the loop keeps a lone "/".
    const char* env = std::getenv("TMPDIR");
    ASSERT_NE(env, nullptr);
    std::string tmp = env;
    while (tmp.size() > 1 && tmp.back() == '/')
        tmp.pop_back();
    // Each call numbers the next temp file, counting up from 1, and creates it empty, as the two
    // checks below show.
    EXPECT_EQ(crypt.get_temp(), tmp + "/temp_1");
    EXPECT_EQ(crypt.get_temp(), tmp + "/temp_2");
    EXPECT_TRUE(Exists(tmp + "/temp_1"));
    EXPECT_EQ(ReadFile(tmp + "/temp_2"), "");
}

// Sizes around the block length and the 32-block read size: every byte, including a
// single last one, is ciphered with the key restarting at each block.
TEST_F(CryptHandlerTest, EncipherMatchesLayoutAndDeciphersBack) {
    const std::vector<std::size_t> sizes = {
        0, 1, 9, kBlock - 1, kBlock, kBlock + 1, 32 * kBlock, 32 * kBlock + 1, 70 * kBlock + 77};
    // The three keys have different lengths. The 12-character key has a two-digit length, and with
    // "x" every body byte meets the same key byte.
    const std::vector<std::string> keys = {key, "twelve chars", "x"};
    for (const std::string& k : keys) {
        for (std::size_t size : sizes) {
            SCOPED_TRACE(k + " / " + std::to_string(size));
            const std::string plain = Pattern(size);
            const std::string src = WriteFile("work/plain.bin", plain);
            const std::string enc = Path("work/enc.bin");
            // With the header check on and a separate target, EncryptFile returns the target path
            // and writes the header, the scrambled key and the body there.
            ASSERT_EQ(crypt.EncryptFile(src, k, true, enc), enc);
            const std::string cipher = ReadFile(enc);
            // 6 is the length of "Gantry".
            ASSERT_EQ(cipher.size(), 6 + k.size() + size);
            EXPECT_TRUE(cipher == Layout("Gantry", k, plain));
            // When a target is given, the source is left as it was.
            EXPECT_TRUE(ReadFile(src) == plain);

            const std::string dec = Path("work/dec.bin");
            ASSERT_EQ(crypt.DecryptFile(enc, k, true, dec), dec);
            EXPECT_TRUE(ReadFile(dec) == plain);
            // Only the three named files remain, so neither call leaves anything else in work.
            EXPECT_EQ(Names(Path("work")),
                      (std::set<std::string>{"plain.bin", "enc.bin", "dec.bin"}));
        }
    }
}

TEST_F(CryptHandlerTest, TwelveCharacterKeyIsScrambledWithOneTwo) {
    const std::string src = WriteFile("work/a", "");
    // An empty target means in place: the source is rewritten and its own path is returned.
    ASSERT_EQ(crypt.EncryptFile(src, "abcdefghijkl", true, ""), src);
    // Length 12 has the digits '1' and '2', so the key bytes alternate: a^'1', b^'2', c^'1',
    // d^'2'.
    const std::string expected = std::string("Gantry") + char('a' ^ '1') + char('b' ^ '2') +
                                 char('c' ^ '1') + char('d' ^ '2');
    EXPECT_EQ(ReadFile(src).substr(0, 10), expected);
}

// The header holds the key's Windows-1252 bytes, the body uses the low byte of each UTF-16
// unit: for U+20AC these are 0x80 and 0xAC.
TEST_F(CryptHandlerTest, KeyBeyondAsciiUsesAnsiInHeaderAndLowByteInBody) {
    // The three UTF-8 bytes after k decode to one character, so the key has two characters. Its
    // scramble digit is '2', and the body cycles two key bytes over the three zero bytes: k, 0xAC,
    // k.
    const std::string euroKey = "k\xE2\x82\xAC";
    const std::string src = WriteFile("work/a", std::string("\0\0\0", 3));
    ASSERT_EQ(crypt.EncryptFile(src, euroKey, true, ""), src);
    const std::string expected = std::string("Gantry") + char('k' ^ '2') + char(0x80 ^ '2') +
                                 char('k') + char(0xAC) + char('k');
    EXPECT_EQ(ReadFile(src), expected);
    // U+00AC has the same low byte but another ANSI byte: a different key.
    EXPECT_EQ(crypt.DecryptFile(src, "k\xC2\xAC", true, ""), "");
    ASSERT_EQ(crypt.DecryptFile(src, euroKey, true, ""), src);
    EXPECT_EQ(ReadFile(src), std::string("\0\0\0", 3));
}

TEST_F(CryptHandlerTest, WithoutHeaderKeyTwiceGivesZeros) {
    // Without the header check, the file is a bare XOR body: no header or key field is written or
    // expected.
    const std::string src = WriteFile("work/k", key + key);
    ASSERT_EQ(crypt.EncryptFile(src, key, false, ""), src);
    EXPECT_EQ(ReadFile(src), std::string(2 * key.size(), '\0'));
    ASSERT_EQ(crypt.DecryptFile(src, key, false, ""), src);
    EXPECT_EQ(ReadFile(src), key + key);
}

TEST_F(CryptHandlerTest, DeciphersFixtureInPlaceAndIntoTarget) {
    // Script-like text followed by one block plus 3 bytes, so that the decrypt crosses a block
    // boundary.
    const std::string plain = "[Gantry]\r\nTitle=Demo\r\n" + Pattern(kBlock + 3);
    const std::string fixture = Layout("Gantry", key, plain);
    const std::string src = WriteFile("work/setup.ens", fixture);
    const std::string out = Path("work/setup.ini");
    // The target already exists with other contents, which the decrypt must replace completely.
    WriteFile("work/setup.ini", "old contents");
    ASSERT_EQ(crypt.DecryptFile(src, key, true, out), out);
    EXPECT_TRUE(ReadFile(out) == plain);
    EXPECT_TRUE(ReadFile(src) == fixture);

    ::chmod(src.c_str(), 0640);
    ASSERT_EQ(crypt.DecryptFile(src, key, true, ""), src);
    EXPECT_TRUE(ReadFile(src) == plain);
    struct stat st {};
    ASSERT_EQ(::stat(src.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Names(Path("work")), (std::set<std::string>{"setup.ens", "setup.ini"}));
}

// Damaged or foreign files, wrong keys: "" and nothing changes, an existing target keeps
// its contents, no working file is left behind.
TEST_F(CryptHandlerTest, RefusedDeciphersChangeNothing) {
    // A valid enciphered file for the installer key; each case below changes either the bytes or
    // the key.
    const std::string good = Layout("Gantry", key, "plain text");
    struct Case {
        const char* name;
        std::string bytes;
        std::string key;
    };
    // The cases cover wrong keys of equal, shorter and longer length, a foreign header, files cut
    // off at or inside the key field, files with no header, an empty key, and a key without a
    // Windows-1252 form.
    const std::vector<Case> cases = {
        {"same length, other text", good, "sealboune"},
        {"shorter key", good, "sealboun"},
        {"longer key", good, "sealbounds"},
        {"other header", Layout("ENC10", key, "plain text"), key},
        {"header only", "Gantry", key},
        {"truncated key", good.substr(0, 6 + key.size() - 1), key},
        {"plain script", "[Gantry]\nTitle=x\n", key},
        {"binary junk", Pattern(5000), key},
        {"empty key", good, ""},
        {"key without ANSI form", Layout("Gantry", "k\xD0\xBB", "x"), "k\xD0\xBB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string src = WriteFile("work/in.bin", c.bytes);
        const std::string out = WriteFile("work/out.bin", "keep me");
        // The targeted call runs first. The in-place call then still finds the original source,
        // because the refusal wrote nothing.
        EXPECT_EQ(crypt.DecryptFile(src, c.key, true, out), "");
        EXPECT_EQ(crypt.DecryptFile(src, c.key, true, ""), "");
        EXPECT_TRUE(ReadFile(src) == c.bytes);
        EXPECT_EQ(ReadFile(out), "keep me");
        // Only the two files written for this case remain, so neither refused call left temp or
        // partial output in work.
        EXPECT_EQ(Names(Path("work")), (std::set<std::string>{"in.bin", "out.bin"}));
    }
}

TEST_F(CryptHandlerTest, EmptyFileEnciphersToHeaderAndKeyOnly) {
    const std::string src = WriteFile("work/empty", "");
    ASSERT_EQ(crypt.EncryptFile(src, key, true, ""), src);
    // An empty plain file yields the header plus the scrambled key and no body; decrypting it
    // gives back a zero-length file.
    EXPECT_EQ(ReadFile(src), "Gantry" + Scrambled(key));
    ASSERT_EQ(crypt.DecryptFile(src, key, true, ""), src);
    EXPECT_EQ(ReadFile(src), "");
}

TEST_F(CryptHandlerTest, AlreadyEncipheredIsNotEncipheredAgain) {
    const std::string fixture = Layout("Gantry", key, "abc");
    const std::string src = WriteFile("work/a", fixture);
    const std::string other = WriteFile("work/b", "keep me");
    // With the header check on, a source that already starts with this header and key is refused
    // with "".
    EXPECT_EQ(crypt.EncryptFile(src, key, true, ""), "");
    // An existing target is not deleted when nothing is done.
    EXPECT_EQ(crypt.EncryptFile(src, key, true, other), "");
    EXPECT_EQ(ReadFile(src), fixture);
    EXPECT_EQ(ReadFile(other), "keep me");
    EXPECT_EQ(Names(Path("work")), (std::set<std::string>{"a", "b"}));
    // Without the header check the same bytes are ciphered like any others.
    ASSERT_EQ(crypt.EncryptFile(src, key, false, ""), src);
    // With the check off, the whole file, header included, is XORed as body from offset 0.
    EXPECT_EQ(ReadFile(src), Body(fixture, key));
}

TEST_F(CryptHandlerTest, MissingSourcesAndTargetsFail) {
    const std::string src = WriteFile("work/a", "data");
    // A missing source, a folder as source and a target inside a missing folder all fail.
    EXPECT_EQ(crypt.EncryptFile(Path("work/none"), key, true, ""), "");
    EXPECT_EQ(crypt.DecryptFile(Path("work/none"), key, true, ""), "");
    EXPECT_EQ(crypt.EncryptFile(Path("work"), key, true, ""), "");
    EXPECT_EQ(crypt.EncryptFile(src, key, true, Path("nofolder/x")), "");
    // An empty key is refused for files, unlike EncryptBuffer, which returns the bytes unchanged.
    EXPECT_EQ(crypt.EncryptFile(src, "", false, ""), "");
    ::mkdir(Path("work/dir").c_str(), 0755);
    // A folder as target fails, and the folder stays empty.
    EXPECT_EQ(crypt.EncryptFile(src, key, true, Path("work/dir")), "");
    EXPECT_EQ(ReadFile(src), "data");
    EXPECT_EQ(Names(Path("work")), (std::set<std::string>{"a", "dir"}));
    EXPECT_TRUE(Names(Path("work/dir")).empty());
}

TEST_F(CryptHandlerTest, ProgressEventsRunToHundred) {
    Recorder events;
    crypt.SetListener(&events);
    // 100 blocks span several 32-block reads, so each direction raises progress more than twice.
    const std::string plain = Pattern(100 * kBlock);
    const std::string src = WriteFile("work/a", plain);
    ASSERT_EQ(crypt.EncryptFile(src, key, true, ""), src);
    ASSERT_EQ(crypt.DecryptFile(src, key, true, ""), src);
    EXPECT_TRUE(ReadFile(src) == plain);
    for (const auto* list : {&events.encrypt, &events.decrypt}) {
        ASSERT_GE(list->size(), 3u);
        EXPECT_EQ(list->front(), 0);
        EXPECT_EQ(list->back(), 100);
        // Percentages start at 0, end at 100 and never go down.
        EXPECT_TRUE(std::is_sorted(list->begin(), list->end()));
        EXPECT_GE(*std::min_element(list->begin(), list->end()), 0);
    }
    // A failed run raises nothing.
    events.encrypt.clear();
    events.decrypt.clear();
    EXPECT_EQ(crypt.DecryptFile(src, "wrong", true, ""), "");
    EXPECT_TRUE(events.decrypt.empty());
    // An empty file still completes.
    const std::string empty = WriteFile("work/e", "");
    ASSERT_EQ(crypt.EncryptFile(empty, key, false, ""), empty);
    // An empty file reports only the final 100, with no 0 before it.
    EXPECT_EQ(events.encrypt, std::vector<int>{100});
}

} // namespace
