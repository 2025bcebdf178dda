// Writes the fuzzers' seed archives into a folder: a plain archive with two entries and
// the same archive inside a small program file, both with the password "fuzz".
#include "LatchServ.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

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
    if (engine.CreateArchive() != 33 || engine.OpenArchive() != 9 ||
        engine.AddFile(folder + "/hello.txt", "docs", false) != 65 ||
        engine.AddFile(folder + "/data.bin", "", false) != 65) {
        std::fprintf(stderr, "cannot make the seed archive\n");
        return 1;
    }
    engine.CloseArchive();
    std::remove((folder + "/hello.txt").c_str());
    std::remove((folder + "/data.bin").c_str());
    const std::string stub(64, 'M');
    const std::string trailer("\x40\0\0\0", 4);
    Write(folder + "/two-entries-in-program.exe", stub + Read(archive) + trailer);
    return 0;
}
