// Reads arbitrary bytes as a cabinet, or a set of two, through installer::wbxCabinet, extracting
// every file whose name stays inside the scratch folder. Input: a 4-byte little-endian
// length n, then n bytes of the first cabinet; what follows is written as "b.cab"
// beside it, so that a first cabinet naming "b.cab" as its successor reads a set.
#include "FuzzInput.h"
#include "installer/cabinet/wbxCabinet.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class TakeAll : public installer::CabinetListener {
public:
    TakeAll(installer::wbxCabinet& cabinet, std::string folder)
        : cabinet_(cabinet), folder_(std::move(folder)) {}

    void FileInCabinet(const std::string& name) override {
        const std::optional<std::string> relative = installer::wbxCabinet::SafeRelativeName(name);
        if (!relative) {
            cabinet_.Result(2);
            return;
        }
        const std::filesystem::path target = std::filesystem::path(folder_) / *relative;
        std::error_code ec;
        std::filesystem::create_directories(target.parent_path(), ec);
        cabinet_.ReturnFullTraget(target.string());
        cabinet_.Result(1);
    }
    void NeedNewCabinet() override {
        // Nobody to insert a disk: give up on the set at once.
        cabinet_.NoShowPrompt(true);
        cabinet_.Result(-1);
    }
    void FileExtracted(const std::string&, const std::string&) override { cabinet_.Result(0); }

private:
    installer::wbxCabinet& cabinet_;
    std::string folder_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    const std::size_t declared =
        static_cast<std::size_t>(data[0]) | static_cast<std::size_t>(data[1]) << 8 |
        static_cast<std::size_t>(data[2]) << 16 | static_cast<std::size_t>(data[3]) << 24;
    const std::size_t first = std::min(declared, size - 4);
    const std::string path = fuzz::WriteInput("a.cab", data + 4, first);
    fuzz::WriteInput("b.cab", data + 4 + first, size - 4 - first);
    const std::string out = fuzz::Scratch() + "/out";
    std::error_code ec;
    std::filesystem::create_directories(out, ec);

    installer::wbxCabinet cabinet;
    TakeAll listener(cabinet, out);
    cabinet.SetListener(&listener);
    cabinet.CabinetFile(path);
    cabinet.ExtractionRoot(out);
    volatile bool done = cabinet.ActiveCabinet();
    (void)done;
    fuzz::Empty(out);
    return 0;
}
