// Cabinets far larger than the reader's buffer, compressed and stored, with files that
// end and begin anywhere in it: every file comes back byte for byte, and a cabinet cut
// short is still refused.
#include "Sandbox.h"
#include "installer/cabinet/wbxCabinet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Deterministic for each seed, so a failure reproduces; random bytes keep -z from shrinking the
// data.
std::string Noise(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::string out(n, '\0');
    for (char& c : out)
        c = static_cast<char>(random() & 0xFF);
    return out;
}

// Answers the cabinet's callbacks by calling back into it: every file is extracted below folder_,
// a request for a next cabinet is cancelled with NoShowPrompt set, and each extracted file lets
// the run go on.
class TakeAll : public installer::CabinetListener {
public:
    TakeAll(installer::wbxCabinet& cabinet, std::string folder)
        : cabinet_(cabinet), folder_(std::move(folder)) {}
    void FileInCabinet(const std::string& name) override {
        // folder_ ends with '/', so the safe relative name is appended as it is.
        cabinet_.ReturnFullTraget(folder_ + *installer::wbxCabinet::SafeRelativeName(name));
        cabinet_.Result(installer::wbxCabinet::kExtract);
    }
    void NeedNewCabinet() override {
        cabinet_.NoShowPrompt(true);
        cabinet_.Result(installer::wbxCabinet::kCancel);
    }
    void FileExtracted(const std::string&, const std::string&) override {
        cabinet_.Result(installer::wbxCabinet::kGoOn);
    }

private:
    installer::wbxCabinet& cabinet_;
    std::string folder_;
};

class CabinetReadTest : public kvtest::SandboxTest {
protected:
    // Sizes around and across the 1 MiB buffer, noise that does not compress.
    void Stage() {
        // For example, 1500001 crosses the 1 MiB mark and ends mid-buffer, and the 1 and 3 byte
        // files between large ones shift where the next file begins.
        const std::vector<std::size_t> sizes = {1, 700000, 1048576, 1500001, 3, 2500000, 65536};
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const std::string name = "f" + std::to_string(i) + ".bin";
            files_.push_back(name);
            // Seed i + 1 gives each file different bytes, so a file written in another's place
            // would not compare equal.
            contents_.push_back(Noise(sizes[i], static_cast<unsigned>(i + 1)));
            WriteFile("staging/" + name, contents_.back());
        }
    }

    void MakeCabinet(const std::string& flags) {
        std::string names;
        for (const std::string& name : files_)
            names += " " + name;
        const auto made = kvtest::RunCommand(
            "cd " + kvtest::ShellQuote(Path("staging")) + " && gcab -c " + flags + " " +
            kvtest::ShellQuote(Path("data.cab")) + names + " 2>&1");
        ASSERT_EQ(made.status, 0) << made.out;
    }

    bool Extract() {
        // Cleared every time so that a second extraction cannot pass on files left by the first.
        fs::remove_all(Path("out"));
        fs::create_directories(Path("out"));
        installer::wbxCabinet cabinet;
        TakeAll listener(cabinet, Path("out") + "/");
        cabinet.SetListener(&listener);
        cabinet.CabinetFile(Path("data.cab"));
        // The outcome is read from ActiveCabinet after CabinetFile has returned.
        return cabinet.ActiveCabinet();
    }

    std::vector<std::string> files_;
    std::vector<std::string> contents_;
};

TEST_F(CabinetReadTest, EveryFileComesBackWhateverTheBufferBoundaries) {
    Stage();
    // "-z" makes gcab compress and "" stores the data as it is; the same staged files go through
    // both.
    for (const std::string flags : {"-z", ""}) {
        SCOPED_TRACE("gcab flags '" + flags + "'");
        MakeCabinet(flags);
        ASSERT_TRUE(Extract());
        for (std::size_t i = 0; i < files_.size(); ++i)
            EXPECT_TRUE(ReadFile(Path("out/" + files_[i])) == contents_[i]) << files_[i];
    }
}

TEST_F(CabinetReadTest, ACabinetCutShortBeyondTheFirstBufferIsRefused) {
    Stage();
    MakeCabinet("-z");
    // The noise is about 5.8 MB and does not compress, so cutting 100000 bytes leaves the loss
    // well past the first megabyte.
    fs::resize_file(Path("data.cab"), fs::file_size(Path("data.cab")) - 100000);
    EXPECT_FALSE(Extract());
}

} // namespace
