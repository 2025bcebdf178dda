// Writes the fuzzers' seed archives into a folder: a plain archive with two entries and
// the same archive inside a small program file, both with the password "fuzz"; and in
// its sub-folder strong/ the seeds of fuzz_strong: a strong archive with two entries
// (mode 0) and the plaintext records of two entries (mode 1).
#include "LatchServ.h"
#include "StrongArchive.h"
#include "StrongBytes.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Returns an empty string when the file cannot be opened.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Streams the string to Add in pieces of at most size bytes and returns 0 once it is used up.
class TextSource final : public StrongSource {
public:
    explicit TextSource(std::string data) : data_(std::move(data)) {}
    std::int64_t Read(unsigned char* out, std::size_t size) override {
        const std::size_t n = std::min(size, data_.size() - pos_);
        std::copy_n(data_.data() + pos_, n, out);
        pos_ += n;
        return static_cast<std::int64_t>(n);
    }

private:
    std::string data_;
    std::size_t pos_ = 0;
};

bool WriteStrongSeeds(const std::string& folder) {
    ::mkdir(folder.c_str(), 0755);
    std::string data;
    // Byte i is (i*37) & 0xFF; for example, i = 7 gives 259 & 0xFF = 3. At 1500 bytes this spans
    // three 512-byte chunks.
    for (int i = 0; i < 1500; ++i) {
        data += static_cast<char>((i * 37) & 0xFF);
    }
    const std::pair<std::string, std::string> entries[] = {{"hello.txt", "Hello, archive!\n"},
                                                           {"data.bin", data}};
    StrongCreateOptions create;
    // The cheapest KDF lets the fuzzer's opening limits accept this seed.
    create.chunkSize = 512;
    create.cipher = strong::CipherId::XChaCha20Poly1305;
    create.kdf = StrongKeys::CheapestKdf();
    create.comment = "seed";
    StrongArchive archive;
    const std::string path = folder + "/archive.tva";
    if (!archive.Create(path, "fuzz", create).Ok()) {
        return false;
    }
    for (const auto& [name, bytes] : entries) {
        StrongEntry meta;
        meta.path = name == "hello.txt" ? "docs" : "";
        meta.name = name;
        meta.size = bytes.size();
        TextSource source(bytes);
        if (!archive.Add(meta, source).Ok()) {
            return false;
        }
    }
    archive.Close();
    // A leading 0 byte selects mode 0. The temporary archive is then removed, leaving only the
    // seed.
    Write(folder + "/archive", std::string(1, '\0') + Read(path));
    std::remove(path.c_str());

    // Mode 1: flags, then per entry its flags, info record and data.
    std::vector<unsigned char> records;
    ByteWriter w(records);
    // The leading 1 selects mode 1. The next 0 is Craft's flags: XChaCha20-Poly1305, 512-byte
    // chunks (index 0) and no commit override.
    w.U8(1);
    w.U8(0);
    for (const auto& [name, bytes] : entries) {
        const std::string folderPath = name == "hello.txt" ? "docs" : "";
        // Entry flags 0 make Craft fit the head, giving ids 1 and 2.
        w.U8(0);
        // The info length is the 24 fixed bytes written next (4+8+4+4+4), plus the folder and name
        // texts.
        w.U16(static_cast<std::uint16_t>(24 + folderPath.size() + name.size()));
        w.U32(32);
        w.I64(1078839425);
        w.U32(0);
        w.U32(static_cast<std::uint32_t>(folderPath.size()));
        w.U32(static_cast<std::uint32_t>(name.size()));
        w.Text(folderPath);
        w.Text(name);
        // The data length is a U16, and both entries (16 and 1500 bytes) fit.
        w.U16(static_cast<std::uint16_t>(bytes.size()));
        w.Text(bytes);
    }
    Write(folder + "/records", std::string(records.begin(), records.end()));
    return true;
}

} // namespace

// Anything but exactly one folder argument exits with 2.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seed FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::string archive = folder + "/two-entries.tva";
    Write(folder + "/hello.txt", "Hello, archive!\n");
    std::string data;
    for (int i = 0; i < 1500; ++i) {
        data += static_cast<char>((i * 37) & 0xFF);
    }
    Write(folder + "/data.bin", data);
    LatchServ engine;
    engine.SetArchive(archive);
    engine.SetPassword("fuzz");
    engine.SetComment("seed");
    engine.SetChunkSize(512);
    // Each engine call must return its expected code. Any other value stops the tool with status
    // 1.
    if (engine.CreateArchive() != 33 || engine.OpenArchive() != 9 ||
        engine.AddFile(folder + "/hello.txt", "docs", false) != 65 ||
        engine.AddFile(folder + "/data.bin", "", false) != 65) {
        std::fprintf(stderr, "cannot make the seed archive\n");
        return 1;
    }
    engine.CloseArchive();
    // The source files are removed once they are inside the archive.
    std::remove((folder + "/hello.txt").c_str());
    std::remove((folder + "/data.bin").c_str());
    if (!WriteStrongSeeds(folder + "/strong")) {
        std::fprintf(stderr, "cannot make the strong seeds\n");
        return 1;
    }
    // The program-file seed is 64 'M' bytes, then the archive, then a four-byte trailer.
    const std::string stub(64, 'M');
    const std::string trailer("\x40\0\0\0", 4);
    Write(folder + "/two-entries-in-program.exe", stub + Read(archive) + trailer);
    return 0;
}
