// Tampering with a strong archive: every change to its committed bytes is reported, when
// it is opened or when the entry concerned is extracted, and no entry ever comes back
// with data other than what was added.
#include "StrongArchive.h"

#include "Sandbox.h"
#include "StrongTestSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>

namespace {

using namespace strongtest;

// Builds a three-entry strong archive for each cipher, changes its bytes, and checks that every
// change is reported either on open or on extraction. It also checks that no entry ever extracts
// with data other than what was added. Make records where each entry starts, how long it is and
// where its first chunk begins, and ChunkAt turns that into chunk offsets for aiming changes.
// Check writes the changed bytes to t.tva, and CheckFile opens it read-only and extracts every
// listed entry into an Outcome. One test runs a named table of changes; the other changes every
// byte in turn.
struct Layout {
    std::uint64_t offset = 0;
    // offset + length is where the entry ends, which the cut cases below rely on.
    std::uint64_t length = 0;
    std::uint64_t data = 0; // first byte of the first chunk
};

// What opening a changed archive and extracting all it lists came to.
struct Outcome {
    StrongStatus open = StrongStatus::Ok;
    std::string openWhat;
    std::vector<std::string> listed;
    std::map<std::string, StrongResult> extracted; // by stored name
    // Set when a listed name is unknown, or when an extraction succeeds with bytes other than
    // those added.
    bool wrongData = false;

    // True when opening gave any status other than Ok, or when any listed entry failed to extract.
    bool Reported() const {
        if (open != StrongStatus::Ok) {
            return true;
        }
        for (const auto& [name, result] : extracted) {
            if (!result.Ok()) {
                return true;
            }
        }
        return false;
    }
};

class StrongTamperTest : public kvtest::SandboxTest,
                         public ::testing::WithParamInterface<strong::CipherId> {
protected:
    void SetUp() override {
        kvtest::SandboxTest::SetUp();
        if (!StrongCipher::Available(GetParam())) {
            GTEST_SKIP() << StrongCipher::Name(GetParam()) << " is not available here";
        }
        original_ = Make("a.tva", layout_);
        // Make must have recorded all three entries under their stored names.
        ASSERT_EQ(layout_.size(), 3u);
    }

    // Three entries of 6, 3 and 3 chunks of 512 bytes; b.bin and c.bin take the same room.
    std::string Make(const std::string& name, std::map<std::string, Layout>& layout) {
        StrongArchive archive;
        EXPECT_TRUE(archive.Create(Path(name), "pw", Cheap(GetParam())).Ok());
        for (const auto& [path, stem] : Contents()) {
            AddBytes(archive, path.first, path.second, stem);
        }
        for (const StrongEntry& e : archive.Entries()) {
            // info is the name record's size: its fixed part plus the path and name bytes. The
            // first chunk follows the head block, this record and its tag.
            const std::uint64_t info = strong::InfoFixedSize + e.path.size() + e.name.size();
            layout[e.StoredName()] = {e.offset, e.length,
                                      e.offset + strong::HeadBlockSize + info + strong::TagSize};
        }
        archive.Close();
        return ReadAll(Path(name));
    }

    static std::vector<std::pair<std::pair<std::string, std::string>, std::string>> Contents() {
        return {{{"docs", "a.txt"}, Data(3000, 1)},
                {{"", "b.bin"}, Data(1500, 2)},
                {{"", "c.bin"}, Data(1500, 3)}};
    }

    Outcome Check(const std::string& bytes) {
        // A new file each time: ext4 flushes a file cut to 0 and written again when it
        // is closed, which would make thousands of checks wait for the disk.
        std::remove(Path("t.tva").c_str());
        WriteAll(Path("t.tva"), bytes);
        return CheckFile();
    }

    Outcome CheckFile() {
        Outcome outcome;
        StrongArchive archive;
        StrongOpenOptions options;
        options.writable = false;
        const StrongResult opened = archive.Open(Path("t.tva"), "pw", options);
        outcome.open = opened.status;
        outcome.openWhat = opened.what;
        std::map<std::string, std::string> expected;
        for (const auto& [path, data] : Contents()) {
            // Stored names join path and name with a backslash, or are the bare name when the path
            // is empty.
            expected[path.first.empty() ? path.second : path.first + "\\" + path.second] = data;
        }
        for (const StrongEntry& e : archive.Entries()) {
            outcome.listed.push_back(e.StoredName());
            std::string out;
            const StrongResult result = ExtractBytes(archive, e.id, out);
            outcome.extracted[e.StoredName()] = result;
            const auto it = expected.find(e.StoredName());
            // A failed extraction is never wrong data; only an unknown name or a successful
            // extraction with different bytes is.
            if (it == expected.end() || (result.Ok() && out != it->second)) {
                outcome.wrongData = true;
            }
        }
        return outcome;
    }

    std::uint64_t ChunkAt(const std::string& entry, std::uint64_t chunk) const {
        // Chunks lie back to back at 512 data bytes plus a tag each, so chunk n starts n strides
        // after the entry's data offset.
        return layout_.at(entry).data + chunk * (512 + strong::TagSize);
    }

    std::string original_;
    std::map<std::string, Layout> layout_;
};

TEST_P(StrongTamperTest, EveryChangeIsReportedAndNoneIsExtractedAsGood) {
    // A second archive made with the same password and contents supplies foreign header, chunk and
    // entry bytes; its layout map is discarded.
    const std::string other = Make("other.tva", *std::make_unique<std::map<std::string, Layout>>());
    const Layout a = layout_.at("docs\\a.txt");
    const Layout b = layout_.at("b.bin");
    const Layout c = layout_.at("c.bin");
    const std::uint64_t stride = 512 + strong::TagSize;
    auto flip = [](std::uint64_t at) {
        // flip(at) toggles bit 4 of one byte; cut(length) shortens the file to length bytes.
        return [at](std::string& s) { s[at] = static_cast<char>(s[at] ^ 0x10); };
    };
    auto cut = [](std::uint64_t length) { return [length](std::string& s) { s.resize(length); }; };
    const std::vector<std::string> all = {"docs\\a.txt", "b.bin", "c.bin"};
    const std::vector<std::string> none;

    // Messages number chunks from 1, so index 1 is reported as chunk 2 of 6. A damaged newest
    // commit record falls back to the older one and lists two entries. A removed middle entry
    // still lets c.bin be listed. Bytes appended past the committed end open Ok and are ignored.
    const struct Case {
        std::string name;
        std::function<void(std::string&)> change;
        StrongStatus open;
        std::string openWhat; // part of the open message
        std::vector<std::string> listed;
        // An empty failing requires every listed entry to extract, and an empty openWhat matches
        // any message.
        std::string failing = {}; // the entry whose extraction reports
        std::string chunk = {};   // part of its message
    } cases[] = {
        {"signature", flip(1), StrongStatus::NotStrongArchive, "not a strong archive", none},
        {"chunk size in the header", flip(20), StrongStatus::Damaged, "header is damaged", none},
        {"archive id", flip(30), StrongStatus::Damaged, "header is damaged", none},
        {"the key's salt", flip(strong::KeySlotOffset[0] + 30), StrongStatus::Damaged, "key slot",
         none},
        {"the wrapped key", flip(strong::KeySlotOffset[0] + 70), StrongStatus::Damaged, "key slot",
         none},
        {"the empty key slot", flip(strong::KeySlotOffset[1] + 5), StrongStatus::Damaged,
         "Key slot 1", all},
        {"unused header bytes", flip(3500), StrongStatus::Damaged, "unused bytes", none},
        // Four commits were made (create and three additions): slot 1 holds the newest.
        {"the newest commit record",
         flip(strong::CommitSlotOffset[1] + 100),
         StrongStatus::Damaged,
         "Commit record 1",
         {"docs\\a.txt", "b.bin"}},
        {"the older commit record", flip(strong::CommitSlotOffset[0] + 100), StrongStatus::Damaged,
         "Commit record 0", all},
        {"an entry's head",
         flip(b.offset + 40),
         StrongStatus::Damaged,
         "head of the entry after 'docs\\a.txt'",
         {"docs\\a.txt"}},
        {"an entry's name record",
         flip(b.offset + strong::HeadBlockSize + 3),
         StrongStatus::Damaged,
         "name record of the entry after 'docs\\a.txt'",
         {"docs\\a.txt"}},
        {"a chunk's data", flip(ChunkAt("docs\\a.txt", 1) + 10), StrongStatus::Ok, "", all,
         "docs\\a.txt", "chunk 2 of 6"},
        {"a chunk's tag", flip(ChunkAt("docs\\a.txt", 1) + 512 + 3), StrongStatus::Ok, "", all,
         "docs\\a.txt", "chunk 2 of 6"},
        {"the last chunk", flip(ChunkAt("docs\\a.txt", 5) + 7), StrongStatus::Ok, "", all,
         "docs\\a.txt", "chunk 6 of 6"},
        {"a cut inside the last entry",
         cut(c.offset + c.length - 10),
         StrongStatus::Damaged,
         "cut short: 10 bytes",
         {"docs\\a.txt", "b.bin"}},
        {"the last committed entry cut away",
         cut(c.offset),
         StrongStatus::Damaged,
         "cut short: " + std::to_string(c.length) + " bytes",
         {"docs\\a.txt", "b.bin"}},
        {"two chunks swapped",
         [&](std::string& s) {
             // Swaps chunks 1 and 2 of a.txt, each with its tag, so both are whole chunks in the
             // wrong place.
             const std::uint64_t first = ChunkAt("docs\\a.txt", 1);
             const std::string one = s.substr(first, stride);
             s.replace(first, stride, s.substr(first + stride, stride));
             s.replace(first + stride, stride, one);
         },
         StrongStatus::Ok, "", all, "docs\\a.txt", "chunk 2 of 6"},
        {"a chunk from another archive with the same password",
         [&](std::string& s) {
             // Takes the bytes at the same offset in the other archive, which was built with the
             // same contents.
             const std::uint64_t at = ChunkAt("docs\\a.txt", 1);
             s.replace(at, stride, other.substr(at, stride));
         },
         StrongStatus::Ok, "", all, "docs\\a.txt", "chunk 2 of 6"},
        {"a chunk moved to another entry",
         [&](std::string& s) {
             // Copies a.txt's first stored chunk over b.bin's first; b.bin then fails at chunk 1
             // of 3 while a.txt stays good.
             s.replace(ChunkAt("b.bin", 0), stride, s.substr(ChunkAt("docs\\a.txt", 0), stride));
         },
         StrongStatus::Ok, "", all, "b.bin", "chunk 1 of 3"},
        {"an entry's last chunk dropped",
         [&](std::string& s) { s.erase(ChunkAt("docs\\a.txt", 5), 3000 - 5 * 512 + 16); },
         StrongStatus::Damaged,
         "head of the entry after 'docs\\a.txt'",
         {"docs\\a.txt"},
         "docs\\a.txt",
         "chunk 6 of 6"},
        {"a whole entry taken out of the middle",
         [&](std::string& s) { s.erase(b.offset, b.length); },
         StrongStatus::Damaged,
         "",
         {"docs\\a.txt", "c.bin"}},
        {"two entries swapped",
         [&](std::string& s) {
             // b.bin and c.bin are the same size, so swapping them keeps every other offset in
             // place.
             const std::string first = s.substr(b.offset, b.length);
             s.replace(b.offset, b.length, s.substr(c.offset, c.length));
             s.replace(c.offset, c.length, first);
         },
         StrongStatus::Damaged,
         "out of order at the entry after 'c.bin'",
         {"docs\\a.txt", "c.bin"}},
        {"an entry written twice",
         [&](std::string& s) { s.replace(c.offset, c.length, s.substr(b.offset, b.length)); },
         StrongStatus::Damaged,
         "out of order at the entry after 'b.bin'",
         {"docs\\a.txt", "b.bin"}},
        {"the header of another archive with the same password",
         [&](std::string& s) {
             // With the other archive's header, opening gets as far as the first entry's head,
             // reports it damaged and lists nothing.
             s.replace(0, strong::HeaderSize, other.substr(0, strong::HeaderSize));
         },
         StrongStatus::Damaged, "head of the first entry", none},
        {"an entry added from another archive",
         [&](std::string& s) { s += other.substr(a.offset, a.length); }, StrongStatus::Ok, "", all},
    };
    // Each case starts from the untouched original_ bytes.
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        std::string bytes = original_;
        t.change(bytes);
        const Outcome outcome = Check(bytes);
        EXPECT_FALSE(outcome.wrongData);
        EXPECT_EQ(outcome.open, t.open) << outcome.openWhat;
        EXPECT_NE(outcome.openWhat.find(t.openWhat), std::string::npos) << outcome.openWhat;
        EXPECT_EQ(outcome.listed, t.listed);
        // Only the entry named in failing may fail, and it must fail as Damaged, name itself and
        // name the chunk; every other listed entry must extract.
        for (const auto& [entry, result] : outcome.extracted) {
            if (entry == t.failing) {
                EXPECT_EQ(result.status, StrongStatus::Damaged) << entry;
                EXPECT_EQ(result.entry, entry);
                EXPECT_NE(result.what.find(t.chunk), std::string::npos) << result.what;
            } else {
                EXPECT_TRUE(result.Ok()) << entry << ": " << result.what;
            }
        }
    }
}

// The table above names the cases; this walks every byte of the committed archive.
TEST_P(StrongTamperTest, AChangedByteAnywhereInTheCommittedArchiveIsReported) {
    // The file is written once, then changed one byte at a time through the descriptor instead of
    // being rewritten for each byte.
    WriteAll(Path("t.tva"), original_);
    const int fd = ::open(Path("t.tva").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    for (std::size_t at = 0; at < original_.size(); ++at) {
        const auto offset = static_cast<off_t>(at);
        // The flipped bit follows the offset: byte 10 flips bit 2 (mask 4), byte 15 flips bit 7
        // (mask 128).
        const char changed = static_cast<char>(original_[at] ^ (1 << (at % 8)));
        ASSERT_EQ(::pwrite(fd, &changed, 1, offset), 1);
        const Outcome outcome = CheckFile();
        // Restoring the byte before the assertions keeps the file equal to original_ whenever
        // another byte is changed.
        ASSERT_EQ(::pwrite(fd, &original_[at], 1, offset), 1);
        ASSERT_FALSE(outcome.wrongData) << "byte " << at;
        ASSERT_TRUE(outcome.Reported()) << "byte " << at;
        // Damage anywhere, key slots included, must never come back as a wrong password.
        ASSERT_NE(outcome.open, StrongStatus::WrongPassword) << "byte " << at;
    }
    ::close(fd);
}

// Every case runs under both ciphers; SetUp skips any cipher that is unavailable.
INSTANTIATE_TEST_SUITE_P(Ciphers, StrongTamperTest,
                         ::testing::Values(strong::CipherId::XChaCha20Poly1305,
                                           strong::CipherId::Aes256Gcm),
                         CipherTestName);

} // namespace
