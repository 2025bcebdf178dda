// A kill at any moment of an addition to a strong archive leaves an archive that opens,
// without a word, with every entry whose addition had completed; a file cut inside its
// committed entries is reported as damaged.
#include "StrongArchive.h"

#include "Sandbox.h"
#include "StrongTestSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using namespace strongtest;

// Builds a two-entry strong archive and checks what survives an interrupted change. It covers an
// addition whose commit record was never written, leftover bytes of any length after the committed
// end, and a file cut before that end. It also kills forked children with SIGKILL in the middle of
// an addition or a removal. SetUp adds a.txt at the root and b.bin under docs, then keeps the
// committed bytes in before_. ExpectCommittedOnly is the shared check that the file on disk still
// opens and yields exactly those two entries intact.
class StrongKillSafetyTest : public kvtest::SandboxTest {
protected:
    void SetUp() override {
        kvtest::SandboxTest::SetUp();
        path_ = Path("a.tva");
        StrongArchive archive;
        ASSERT_TRUE(archive.Create(path_, "pw", Cheap()).Ok());
        AddBytes(archive, "", "a.txt", a_);
        AddBytes(archive, "docs", "b.bin", b_);
        archive.Close();
        before_ = ReadAll(path_);
    }

    // Opens the archive and checks that it holds exactly a.txt and b.bin, intact.
    void ExpectCommittedOnly(const std::string& context) {
        SCOPED_TRACE(context);
        StrongArchive archive;
        StrongOpenOptions options;
        options.writable = false;
        const StrongResult opened = archive.Open(path_, "pw", options);
        ASSERT_TRUE(opened.Ok()) << opened.what;
        // Entries come back in the order they were added: a.txt, then b.bin.
        ASSERT_EQ(archive.Entries().size(), 2u);
        std::string out;
        EXPECT_TRUE(ExtractBytes(archive, archive.Entries()[0].id, out).Ok());
        EXPECT_TRUE(out == a_);
        EXPECT_TRUE(ExtractBytes(archive, archive.Entries()[1].id, out).Ok());
        EXPECT_TRUE(out == b_);
    }

    std::string path_;
    std::string before_;
    const std::string a_ = Data(700, 1);
    const std::string b_ = Data(1300, 2);
};

TEST_F(StrongKillSafetyTest, AnAdditionStoppedAtAnyByteIsIgnoredWithoutAWord) {
    StrongArchive archive;
    ASSERT_TRUE(archive.Open(path_, "pw").Ok());
    AddBytes(archive, "", "c.bin", Data(2500, 3));
    archive.Close();
    std::string after = ReadAll(path_);
    ASSERT_GT(after.size(), before_.size());
    // Until its commit record is written, an addition has changed nothing before the
    // old end; the commit record is its one and last write there.
    std::size_t changedSlot = 2;
    for (std::size_t i = 0; i < before_.size(); ++i) {
        if (before_[i] != after[i]) {
            // A byte at or past the second slot's offset belongs to slot 1 and any earlier one to
            // slot 0; the assertions then require it inside that slot.
            const std::size_t slot = i >= strong::CommitSlotOffset[1] ? 1 : 0;
            ASSERT_GE(i, strong::CommitSlotOffset[slot]) << i;
            ASSERT_LT(i, strong::CommitSlotOffset[slot] + strong::CommitSlotSize) << i;
            // Every change must fall within a single slot, since the commit writes one record.
            ASSERT_TRUE(changedSlot == 2 || changedSlot == slot);
            changedSlot = slot;
        }
    }
    ASSERT_NE(changedSlot, 2u);
    // Putting the old slot bytes back gives the file just before the commit: c.bin's bytes sit
    // past the old end, but nothing records them.
    std::string unfinished = after;
    unfinished.replace(
        strong::CommitSlotOffset[changedSlot], strong::CommitSlotSize,
        before_.substr(strong::CommitSlotOffset[changedSlot], strong::CommitSlotSize));

    WriteAll(path_, unfinished);
    const int fd = ::open(path_.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // Tries every length from the whole unfinished file down to the old end; the open descriptor
    // lets ftruncate shrink the file in place instead of rewriting it.
    for (std::size_t length = after.size(); length >= before_.size(); --length) {
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(length)), 0);
        ExpectCommittedOnly("cut at " + std::to_string(length));
        // Stops at the first fatal failure so one broken state does not repeat for every remaining
        // length.
        if (HasFatalFailure()) {
            break;
        }
    }
    ::close(fd);

    // The next addition goes where the unfinished one began and drops what it left.
    WriteAll(path_, unfinished.substr(0, before_.size() + 1000));
    ASSERT_TRUE(archive.Open(path_, "pw").Ok());
    const std::string d = Data(900, 4);
    const std::uint64_t id = AddBytes(archive, "", "d.bin", d);
    const std::uint64_t end = archive.Properties().committedEnd;
    archive.Close();
    // The file ends exactly at the new committed end, so no part of the leftovers remains after
    // d.bin.
    EXPECT_EQ(ReadAll(path_).size(), end);
    ASSERT_TRUE(archive.Open(path_, "pw").Ok());
    ASSERT_EQ(archive.Entries().size(), 3u);
    std::string out;
    EXPECT_TRUE(ExtractBytes(archive, id, out).Ok());
    EXPECT_TRUE(out == d);
}

TEST_F(StrongKillSafetyTest, LeftoversLongerThanTheNextEntryAreCutOffByIt) {
    // 50000 junk bytes past the committed end, far more than the 5-byte entry added next.
    WriteAll(path_, before_ + Data(50000, 9));
    ExpectCommittedOnly("leftovers");
    StrongArchive archive;
    ASSERT_TRUE(archive.Open(path_, "pw").Ok());
    AddBytes(archive, "", "small", "small");
    const std::uint64_t end = archive.Properties().committedEnd;
    archive.Close();
    // The addition leaves the file at its own committed end, so the rest of the junk is gone.
    EXPECT_EQ(ReadAll(path_).size(), end);
    ASSERT_TRUE(archive.Open(path_, "pw").Ok());
    EXPECT_EQ(archive.Entries().size(), 3u);
}

TEST_F(StrongKillSafetyTest, AFileCutInsideItsCommittedEntriesIsDamaged) {
    for (std::size_t length :
         {before_.size() - 1, before_.size() - 100, strong::HeaderSize + 50, strong::HeaderSize}) {
        SCOPED_TRACE(length);
        WriteAll(path_, before_.substr(0, length));
        StrongArchive archive;
        const StrongResult opened = archive.Open(path_, "pw");
        EXPECT_EQ(opened.status, StrongStatus::Damaged);
        EXPECT_NE(opened.what.find("cut short"), std::string::npos) << opened.what;
        // What was read before the cut can still be listed; nothing can be changed.
        EXPECT_TRUE(archive.IsOpen());
        EXPECT_FALSE(archive.Writable());
        StringSource source("x");
        // Changes are refused with the same Damaged status that opening gave.
        EXPECT_EQ(archive.Add(Meta("", "x", 1), source).status, StrongStatus::Damaged);
    }
    WriteAll(path_, before_.substr(0, 3000));
    EXPECT_EQ(StrongArchive().Open(path_, "pw").status, StrongStatus::Damaged);
}

// A real kill: a child process adding a large file is killed in the middle of it.
TEST_F(StrongKillSafetyTest, AProcessKilledWhileAddingLeavesTheCommittedEntries) {
    const std::string big = Data(6u << 20, 5);
    WriteAll(Path("big.bin"), big);
    // Kills on the first, third or fifth progress call; each run starts from the file the previous
    // kill left.
    for (const int killAt : {1, 3, 5}) {
        SCOPED_TRACE(killAt);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            StrongArchive archive;
            StrongOpenOptions options;
            options.threads = 2;
            // _exit skips the exit handlers inherited from the test process; either exit code
            // fails the SIGKILL check in the parent.
            if (!archive.Open(path_, "pw", options).Ok()) {
                ::_exit(1);
            }
            const int in = ::open(Path("big.bin").c_str(), O_RDONLY);
            FdSource source(in);
            int calls = 0;
            archive.Add(Meta("", "big.bin", big.size()), source, [&](std::uint64_t, std::uint64_t) {
                if (++calls == killAt) {
                    ::raise(SIGKILL);
                }
                return true;
            });
            ::_exit(2);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        EXPECT_GT(ReadAll(path_).size(), before_.size()); // it had written something
        ExpectCommittedOnly("killed");
    }
    // And the archive takes the file after all.
    StrongArchive archive;
    ASSERT_TRUE(archive.Open(path_, "pw").Ok());
    const int in = ::open(Path("big.bin").c_str(), O_RDONLY);
    FdSource source(in);
    std::uint64_t id = 0;
    // After three killed attempts the same file adds normally, so their leftovers do not block a
    // later addition.
    ASSERT_TRUE(archive.Add(Meta("", "big.bin", big.size()), source, {}, &id).Ok());
    ::close(in);
    std::string out;
    EXPECT_TRUE(ExtractBytes(archive, id, out).Ok());
    EXPECT_TRUE(out == big);
}

TEST_F(StrongKillSafetyTest, AProcessKilledWhileRemovingLeavesTheArchiveAsItWas) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        StrongArchive archive;
        if (!archive.Open(path_, "pw").Ok()) {
            ::_exit(1);
        }
        // The callback kills the child the first time Remove reports progress.
        archive.Remove({archive.Entries()[0].id}, [](std::uint64_t, std::uint64_t) {
            ::raise(SIGKILL);
            return true;
        });
        ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    // A killed removal must leave every byte as it was, not merely the same entry list.
    EXPECT_TRUE(ReadAll(path_) == before_);
    ExpectCommittedOnly("killed while removing");
}

} // namespace
