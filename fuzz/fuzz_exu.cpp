// Reads arbitrary bytes as an uninstall file: deciphered as start-up does, read back
// line by line, and every line classified and taken apart as the undo walk would.
// The walk itself is not run: it deletes whatever paths the file names, and those
// cannot be kept inside the scratch folder.
#include "FuzzInput.h"
#include "installer/cipher/wbxCryptHandler.h"
#include "installer/log/InstallLog.h"
#include "installer/run/InstallLogLine.h"
#include "installer/script/RunState.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

void TakeApart(const std::string& line) {
    volatile std::size_t sink = 0;
    const std::optional<installer::LogKind> kind = installer::LogLine::Classify(line);
    sink = sink + (kind ? static_cast<std::size_t>(*kind) : 0);
    const installer::LogLine parsed = installer::LogLine::Parse(line);
    sink = sink + parsed.Operand.size() + static_cast<std::size_t>(parsed.Reg);
    for (const std::string& field : parsed.Fields)
        sink = sink + field.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::WriteInput("install1.exu", data, size);

    // Start-up's deciphered copy, then the buffer form of the same key.
    installer::wbxCryptHandler crypt;
    crypt.FileHeader("Gantry");
    const std::string plain = fuzz::Scratch() + "/plain.ini";
    const std::string made =
        crypt.DecryptFile(path, installer::wbxCryptHandler::InstallerKey(), true, plain);
    if (!made.empty())
        ::unlink(made.c_str());
    const std::vector<std::uint8_t> bytes(data, data + size);
    volatile std::size_t sink =
        installer::wbxCryptHandler::DecryptBuffer(bytes, installer::wbxCryptHandler::InstallerKey())
            .size();
    (void)sink;

    installer::RunState state;
    state.Crypt.FileHeader("Gantry");
    installer::InstallLog log(state);
    std::vector<std::string> lines;
    log.ReadLines(path, lines);
    for (const std::string& line : lines)
        TakeApart(line);
    // Lines as they stand in a plain file too (ReadLines refuses damaged ciphers).
    std::size_t start = 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        TakeApart(text.substr(start, end - start));
        start = end + 1;
    }
    return 0;
}
