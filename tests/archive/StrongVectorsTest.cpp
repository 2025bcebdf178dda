// The test vectors of docs/strong-format.md are made here, with a predictable random
// source, and compared with the document, so that the document cannot drift from the
// code. Run with KV_UPDATE_VECTORS=1 to write them into the document instead.
#include "StrongArchive.h"
#include "StrongChunkSealer.h"
#include "StrongKeys.h"

#include "Sandbox.h"
#include "StrongTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

namespace {

using namespace strongtest;

// The path is built from KV_SOURCE_DIR, so the tests read and, when updating, rewrite the document
// in the source tree.
const std::string DocPath = std::string(KV_SOURCE_DIR) + "/docs/strong-format.md";

// Lowercase, two digits per byte, high nibble first: byte 0x3f gives "3f", and an empty span gives
// "".
std::string Hex(ByteSpan bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Returns first, first+1, and so on. The unsigned char wraps around, so Counting(0xfe, 4) gives fe
// ff 00 01.
std::vector<unsigned char> Counting(unsigned char first, std::size_t size) {
    std::vector<unsigned char> out(size);
    for (std::size_t i = 0; i < size; ++i) {
        out[i] = static_cast<unsigned char>(first + i);
    }
    return out;
}

// Copies plain bytes into a SecureBytes of the same size, for calls that take key material.
SecureBytes Secure(const std::vector<unsigned char>& bytes) {
    SecureBytes out(bytes.size());
    std::copy(bytes.begin(), bytes.end(), out.Data());
    return out;
}

// Random bytes that are a running count 00 01 02 ... ff 00 ...
StrongRandom CountingRandom() {
    // The counter is held in a shared_ptr so it persists between calls and is shared by copies of
    // the function. A first draw of 3 bytes gives 00 01 02, the next draw of 2 gives 03 04, and
    // after ff it wraps to 00.
    auto next = std::make_shared<unsigned char>(0);
    return [next](unsigned char* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            data[i] = (*next)++;
        }
    };
}

std::string KeysVector() {
    std::ostringstream out;
    const auto salt = Counting(0x00, 16);
    // These values must match the "opslimit 2" and "memlimit 65536" lines below, which are literal
    // text and not derived from kdf.
    const StrongKdfParams kdf{2, 65536};
    const SecureBytes passwordKey = StrongKeys::PasswordKey("password", salt, kdf);
    const SecureBytes master = Secure(Counting(0x00, 32));
    const auto archiveId = Counting(0x10, 16);
    const auto entrySalt = Counting(0x20, 16);
    // The data key is computed once because it is printed and also serves as input to EntryKey,
    // together with archive id, entry id 1 and entry salt.
    const SecureBytes dataKey = StrongKeys::DataKey(master);
    out << "password          \"password\"\n"
        << "salt              " << Hex(salt) << "\n"
        << "opslimit          2\n"
        << "memlimit          65536\n"
        << "password key      " << Hex(passwordKey.View()) << "\n"
        << "master key        " << Hex(master.View()) << "\n"
        << "directory key     " << Hex(StrongKeys::DirectoryKey(master).View()) << "\n"
        << "data key          " << Hex(dataKey.View()) << "\n"
        << "archive id        " << Hex(archiveId) << "\n"
        << "entry id          1\n"
        << "entry salt        " << Hex(entrySalt) << "\n"
        << "entry key         "
        << Hex(StrongKeys::EntryKey(dataKey, archiveId, 1, entrySalt).View()) << "\n";
    return out.str();
}

std::string ChunksVector(strong::CipherId cipher) {
    std::ostringstream out;
    const auto archiveId = Counting(0x10, 16);
    const SecureBytes key = Secure(Counting(0x40, 32));
    // Entry id 7 and chunk count 2 must agree with the literal "entry id 7, chunks 2" line printed
    // below.
    const StrongChunkSealer sealer(cipher, key, archiveId, 7, 2);
    out << "cipher            " << StrongCipher::Name(cipher) << "\n"
        << "entry key         " << Hex(key.View()) << "\n"
        << "archive id        " << Hex(archiveId) << "\n"
        << "entry id          7, chunks 2\n";
    const std::string texts[] = {"first chunk", "last"};
    for (std::uint64_t i = 0; i < 2; ++i) {
        std::vector<unsigned char> data(texts[i].begin(), texts[i].end());
        std::array<unsigned char, strong::TagSize> tag{};
        // Seal encrypts in place, so data holds the ciphertext afterwards, which is why Hex(data)
        // below prints the ciphertext.
        sealer.Seal(i, data.data(), data.size(), tag.data());
        const auto nonce = StrongChunkSealer::NonceFor(i);
        out << "chunk " << i << " data      \"" << texts[i] << "\"\n"
            << "  nonce           " << Hex(ByteSpan(nonce.data(), StrongCipher::NonceSize(cipher)))
            << "\n"
            << "  associated data " << Hex(sealer.AdFor(i)) << "\n"
            << "  ciphertext      " << Hex(data) << "\n"
            << "  tag             " << Hex(tag) << "\n";
    }
    return out.str();
}

struct VectorEntry {
    std::string path;
    std::string name;
    std::string data;
    std::uint32_t attributes;
    std::int64_t seconds;
    std::uint32_t nanoseconds;
};

// The second entry is 600 bytes counting 00..ff and starting over. That is more than the 512-byte
// chunk size set in MakeVectorArchive, so it needs two chunks, 512 and 88 bytes. The open test
// expects ids 1 and 2 in this list's order.
std::vector<VectorEntry> VectorEntries() {
    std::string counting(600, '\0');
    for (std::size_t i = 0; i < counting.size(); ++i) {
        counting[i] = static_cast<char>(i & 0xFF);
    }
    return {{"docs", "hello.txt", "Hello, strong archive!\n", 32, 1078839425, 0},
            {"", "data.bin", counting, 33, 1700000000, 123456789}};
}

std::string MakeVectorArchive(const std::string& path) {
    StrongOpenOptions open;
    // The archive bytes are compared byte for byte with the document, so every input is fixed: the
    // counting random source, one thread, and the same kdf parameters as the keys vector.
    open.random = CountingRandom();
    open.threads = 1;
    StrongCreateOptions create;
    create.cipher = strong::CipherId::XChaCha20Poly1305;
    create.chunkSize = 512;
    create.kdf = {2, 65536};
    create.comment = "test vector";
    StrongArchive archive;
    // EXPECT rather than ASSERT, since Google Test's ASSERT macros cannot be used in a function
    // that returns a value.
    EXPECT_TRUE(archive.Create(path, "password", create, open).Ok());
    for (const VectorEntry& v : VectorEntries()) {
        StrongEntry meta = Meta(v.path, v.name, v.data.size());
        meta.attributes = v.attributes;
        meta.modifiedSeconds = v.seconds;
        meta.modifiedNanoseconds = v.nanoseconds;
        StringSource source(v.data);
        EXPECT_TRUE(archive.Add(meta, source).Ok());
    }
    // The file is read only after Close, once the archive is finished with it.
    archive.Close();
    return ReadAll(path);
}

// Rows of 16 bytes, offset first; rows of zeros are left out.
std::string ArchiveVector(const std::string& bytes) {
    std::ostringstream out;
    out << "length " << bytes.size() << " bytes\n";
    for (std::size_t at = 0; at < bytes.size(); at += 16) {
        const std::string row = bytes.substr(at, 16);
        // Skipping all-zero rows keeps the block short. ParseArchiveVector restores them from the
        // declared length and its zero-filled buffer.
        if (row.find_first_not_of('\0') == std::string::npos) {
            continue;
        }
        char offset[32];
        // Six lowercase hex digits and a space; each byte then adds " %02x", so the row at offset
        // 16 starts "000010  ".
        std::snprintf(offset, sizeof offset, "%06zx ", at);
        out << offset;
        for (const char c : row) {
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02x", static_cast<unsigned char>(c));
            out << hex;
        }
        out << "\n";
    }
    return out.str();
}

std::string ParseArchiveVector(const std::string& text) {
    std::istringstream in(text);
    std::string word;
    // The first line, "length N bytes", is read as word, number, word, and only N is kept.
    std::size_t length = 0;
    in >> word >> length >> word;
    // Starting zero-filled is what brings back the rows that ArchiveVector left out.
    std::string bytes(length, '\0');
    std::string line;
    // Reads the rest of the length line, so the loop starts at the first row.
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::string offset;
        row >> offset;
        std::size_t at = std::stoul(offset, nullptr, 16);
        std::string hex;
        // Bytes past the declared length are dropped instead of writing beyond the buffer.
        while (row >> hex && at < bytes.size()) {
            bytes[at++] = static_cast<char>(std::stoul(hex, nullptr, 16));
        }
    }
    return bytes;
}

// The text between "<!-- vector:NAME -->" + a code fence and the closing fence.
struct Block {
    std::size_t begin = std::string::npos;
    std::size_t end = std::string::npos;
};

Block FindBlock(const std::string& doc, const std::string& name) {
    Block b;
    // The marker, newline and fence must match exactly; any difference in whitespace or line
    // ending means the block is not found.
    const std::string open = "<!-- vector:" + name + " -->\n```\n";
    const auto at = doc.find(open);
    if (at == std::string::npos) {
        return b;
    }
    b.begin = at + open.size();
    // The block ends at the first closing fence, so a vector's text must not contain a "```" line.
    b.end = doc.find("```\n", b.begin);
    return b;
}

class StrongVectorsTest : public kvtest::SandboxTest {
protected:
    // The document is read on every call, so a second call in the same test sees what the first
    // one rewrote.
    void ExpectBlock(const std::string& name, const std::string& made) {
        std::string doc = ReadAll(DocPath);
        const Block b = FindBlock(doc, name);
        ASSERT_NE(b.begin, std::string::npos) << "no block " << name << " in " << DocPath;
        ASSERT_NE(b.end, std::string::npos);
        // Only the presence of the variable is checked, so any value, even 0, switches to update
        // mode, and the test then passes without comparing.
        if (std::getenv("KV_UPDATE_VECTORS") != nullptr) {
            doc.replace(b.begin, b.end - b.begin, made);
            WriteAll(DocPath, doc);
            return;
        }
        EXPECT_EQ(doc.substr(b.begin, b.end - b.begin), made)
            << "The vector '" << name << "' of " << DocPath
            << " differs from what the code makes (above); KV_UPDATE_VECTORS=1 writes it.";
    }
};

TEST_F(StrongVectorsTest, KeyDerivationVectorOfTheDocument) {
    ExpectBlock("keys", KeysVector());
}

TEST_F(StrongVectorsTest, ChunkVectorsOfTheDocument) {
    ExpectBlock("chunks-xchacha", ChunksVector(strong::CipherId::XChaCha20Poly1305));
    // The XChaCha block is always checked. GTEST_SKIP returns from the test, so the AES block is
    // checked only where that cipher is available.
    if (!StrongCipher::Available(strong::CipherId::Aes256Gcm)) {
        GTEST_SKIP() << "AES-256-GCM is not available here";
    }
    ExpectBlock("chunks-aesgcm", ChunksVector(strong::CipherId::Aes256Gcm));
}

TEST_F(StrongVectorsTest, ArchiveVectorOfTheDocument) {
    ExpectBlock("archive", ArchiveVector(MakeVectorArchive(Path("vector.tva"))));
}

// The archive written out in the document opens and holds what the document says.
TEST_F(StrongVectorsTest, TheDocumentsArchiveOpensWithItsPassword) {
    const std::string doc = ReadAll(DocPath);
    const Block b = FindBlock(doc, "archive");
    ASSERT_NE(b.end, std::string::npos);
    // The archive is rebuilt from the document's text, not from the code, so this checks the
    // document on its own terms.
    WriteAll(Path("doc.tva"), ParseArchiveVector(doc.substr(b.begin, b.end - b.begin)));
    StrongArchive archive;
    ASSERT_TRUE(archive.Open(Path("doc.tva"), "password").Ok());
    EXPECT_EQ(archive.Comment(), "test vector");
    const auto expected = VectorEntries();
    ASSERT_EQ(archive.Entries().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const StrongEntry& e = archive.Entries()[i];
        // Ids start at 1 and follow the order in which the entries were added.
        EXPECT_EQ(e.id, i + 1);
        EXPECT_EQ(e.path, expected[i].path);
        EXPECT_EQ(e.name, expected[i].name);
        EXPECT_EQ(e.attributes, expected[i].attributes);
        EXPECT_EQ(e.modifiedSeconds, expected[i].seconds);
        EXPECT_EQ(e.modifiedNanoseconds, expected[i].nanoseconds);
        std::string out;
        EXPECT_TRUE(ExtractBytes(archive, e.id, out).Ok());
        EXPECT_EQ(out, expected[i].data);
    }
}

} // namespace
