// Reads the version of arbitrary bytes taken as a Windows program file.
#include "FuzzInput.h"
#include "VersionResource.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::WriteInput("input.exe", data, size);
    volatile std::size_t length = platform::VersionResource::GetFileVersion(path).size();
    (void)length;
    return 0;
}
