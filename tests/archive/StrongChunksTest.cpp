// The chunk layer of strong archives: what each chunk is bound to, and the pipeline that
// seals and opens chunks on several threads in order.
#include "ChunkPipeline.h"
#include "StrongChunkSealer.h"
#include "StrongEntryRecord.h"
#include "StrongKeys.h"

#include "Sandbox.h"
#include "StrongTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace strongtest;

// Checks, for each available cipher, three things about chunks. A sealed chunk opens only with the
// sealer settings it was sealed with. Sealing through a worker pool writes the same bytes as
// sealing on one thread. Opening stops at the first batch that holds a bad chunk. Key fills
// strong::KeySize bytes with one value, so keys built from different fills differ. Sealers are
// then driven directly or through ChunkPipeline over an ArchiveFile, a StringSource and a
// StringSink.
SecureBytes Key(unsigned char fill) {
    SecureBytes key(strong::KeySize);
    std::fill_n(key.Data(), key.Size(), fill);
    return key;
}

class StrongChunksTest : public kvtest::SandboxTest,
                         public ::testing::WithParamInterface<strong::CipherId> {
protected:
    void SetUp() override {
        kvtest::SandboxTest::SetUp();
        // Skipping after the sandbox is set up reports the case as skipped, not failed, where this
        // cipher is missing.
        if (!StrongCipher::Available(GetParam())) {
            GTEST_SKIP() << StrongCipher::Name(GetParam()) << " is not available here";
        }
    }
};

TEST_P(StrongChunksTest, AChunkOpensOnlyWhereItWasSealed) {
    const std::array<unsigned char, 16> archive{1, 2, 3};
    const std::array<unsigned char, 16> otherArchive{1, 2, 4};
    const SecureBytes key = Key(7);
    // Sealed with 5 and 3 at index 1, this is a middle chunk; each case below changes exactly one
    // of these inputs, the key or the index.
    const StrongChunkSealer sealer(GetParam(), key, archive, 5, 3);
    std::string chunk = "the middle chunk";
    std::array<unsigned char, strong::TagSize> tag{};
    auto* data = reinterpret_cast<unsigned char*>(chunk.data());
    // Seal encrypts in place and writes the tag into its own buffer; the assertion confirms the
    // plaintext is gone.
    sealer.Seal(1, data, chunk.size(), tag.data());
    ASSERT_NE(chunk, "the middle chunk");

    const struct {
        const char* change;
        StrongChunkSealer opener;
        std::uint64_t index;
    } cases[] = {
        {"another archive", {GetParam(), key, otherArchive, 5, 3}, 1},
        {"another entry", {GetParam(), key, archive, 6, 3}, 1},
        {"another place", {GetParam(), key, archive, 5, 3}, 0},
        {"made the last chunk", {GetParam(), key, archive, 5, 2}, 1},
        {"another entry key", {GetParam(), Key(8), archive, 5, 3}, 1},
    };
    for (const auto& c : cases) {
        // Each opener works on a fresh copy, so whatever a failed attempt does to its buffer
        // cannot reach the next case or the final open.
        std::string copy = chunk;
        EXPECT_FALSE(c.opener.Open(c.index, reinterpret_cast<unsigned char*>(copy.data()),
                                   copy.size(), tag.data()))
            << c.change;
    }
    // The original sealer still opens the untouched bytes in place, so the failures above came
    // from the one changed input.
    ASSERT_TRUE(sealer.Open(1, data, chunk.size(), tag.data()));
    EXPECT_EQ(chunk, "the middle chunk");
}

TEST_P(StrongChunksTest, WorkersSealExactlyWhatOneThreadSeals) {
    // 3 MiB plus 1234 bytes is 768 full chunks of 4096 and a short last one of 1234, so 769
    // chunks.
    const std::string data = Data((3u << 20) + 1234, 4);
    const std::array<unsigned char, 16> archive{9};
    const SecureBytes key = Key(3);
    const std::uint32_t chunk = 4096;
    const StrongChunkSealer sealer(GetParam(), key, archive, 1,
                                   StrongEntryRecord::ChunkCount(data.size(), chunk));
    WorkerPool pool(3);
    std::string sealed[2];
    for (int i = 0; i < 2; ++i) {
        const std::string path = Path("sealed" + std::to_string(i));
        ArchiveFile out;
        ASSERT_TRUE(out.Open(path, ArchiveFile::Mode::CreateTruncate));
        StringSource source(data);
        // Pass 0 seals on the calling thread, pass 1 on the three-worker pool; both start writing
        // at byte 100 of a new file.
        ChunkPipeline pipeline(i == 0 ? nullptr : &pool, chunk);
        EXPECT_EQ(pipeline.Seal(sealer, data.size(), source, out, 100, {}).kind,
                  ChunkPipeline::Outcome::Kind::Done);
        out.Close();
        sealed[i] = ReadAll(path);
    }
    // Each chunk adds a 16-byte tag: 100 + 3146962 + 16 × 769 = 3159366 bytes.
    EXPECT_EQ(sealed[0].size(), 100 + data.size() + 16 * ((data.size() + chunk - 1) / chunk));
    // Identical files show that threading changes neither the order nor the content of what is
    // written.
    EXPECT_TRUE(sealed[0] == sealed[1]);

    ArchiveFile in;
    ASSERT_TRUE(in.Open(Path("sealed1"), ArchiveFile::Mode::ReadOnly));
    StringSink sink;
    ChunkPipeline pipeline(&pool, chunk);
    EXPECT_EQ(pipeline.Open(sealer, data.size(), in, 100, &sink, {}).kind,
              ChunkPipeline::Outcome::Kind::Done);
    EXPECT_TRUE(sink.data == data);
}

TEST_P(StrongChunksTest, NothingFromTheFailedBatchOnwardReachesTheSink) {
    const std::uint32_t chunk = 64 << 10; // 16 chunks to a batch
    const std::string data = Data(5u << 20, 6);
    const std::array<unsigned char, 16> archive{9};
    const SecureBytes key = Key(5);
    // 5 MiB in 64 KiB chunks is exactly 80 chunks, the count given to the sealer, so five batches
    // of 16.
    const StrongChunkSealer sealer(GetParam(), key, archive, 1, 80);
    ArchiveFile file;
    ASSERT_TRUE(file.Open(Path("sealed"), ArchiveFile::Mode::CreateTruncate));
    StringSource source(data);
    WorkerPool pool(2);
    ASSERT_EQ(ChunkPipeline(&pool, chunk).Seal(sealer, data.size(), source, file, 0, {}).kind,
              ChunkPipeline::Outcome::Kind::Done);
    // Chunk 40 lies in the third batch (chunks 32 to 47).
    const std::int64_t at = 40 * static_cast<std::int64_t>(chunk + strong::TagSize) + 99;
    unsigned char byte = 0;
    ASSERT_TRUE(file.ReadExact(&byte, 1, at));
    byte ^= 1;
    ASSERT_TRUE(file.WriteAt(&byte, 1, at));

    StringSink sink;
    std::vector<std::uint64_t> progress;
    const ChunkPipeline::Outcome outcome =
        ChunkPipeline(&pool, chunk)
            .Open(sealer, data.size(), file, 0, &sink, [&](std::uint64_t done) {
                progress.push_back(done);
                return true;
            });
    EXPECT_EQ(outcome.kind, ChunkPipeline::Outcome::Kind::ChunkFailed);
    EXPECT_EQ(outcome.chunk, 40u);
    // Chunks 32 to 39 are intact but share a batch with chunk 40, so only the two earlier batches,
    // 2097152 bytes, reach the sink.
    EXPECT_EQ(sink.data.size(), 32u * chunk);
    EXPECT_TRUE(sink.data == data.substr(0, 32u * chunk));
    // Progress comes once per delivered batch as a running byte total: 1048576, then 2097152, and
    // nothing for the failed batch.
    EXPECT_EQ(progress, (std::vector<std::uint64_t>{16u * chunk, 32u * chunk}));

    // Cut inside the entry's chunks: said so, with the chunk where the file ends.
    ASSERT_TRUE(file.Truncate(50 * static_cast<std::int64_t>(chunk + strong::TagSize) + 10));
    const ChunkPipeline::Outcome cut =
        ChunkPipeline(nullptr, chunk).Open(sealer, data.size(), file, 0, nullptr, {});
    EXPECT_EQ(cut.kind, ChunkPipeline::Outcome::Kind::ChunkFailed); // chunk 40 comes first
    // XOR with 1 again restores chunk 40, leaving the cut as the only damage.
    ASSERT_TRUE(file.WriteAt(&(byte ^= 1), 1, at));
    const ChunkPipeline::Outcome cutOnly =
        ChunkPipeline(nullptr, chunk).Open(sealer, data.size(), file, 0, nullptr, {});
    EXPECT_EQ(cutOnly.kind, ChunkPipeline::Outcome::Kind::ArchiveShort);
    EXPECT_EQ(cutOnly.chunk, 50u);
}

// Every test runs once per listed cipher, named by CipherTestName.
INSTANTIATE_TEST_SUITE_P(Ciphers, StrongChunksTest,
                         ::testing::Values(strong::CipherId::XChaCha20Poly1305,
                                           strong::CipherId::Aes256Gcm),
                         CipherTestName);

} // namespace
