#pragma once
// Writes cabinets from the cabinet file layout for the tests: one folder of stored
// ("none") data holding every file, in one cabinet or cut into a set of several, the
// cut falling inside a data block and inside a file so that both continue in the next
// cabinet. Names are written byte for byte, whatever they hold.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kvtest {

struct CabinetEntry {
    std::string Name;
    std::string Data;
    std::uint16_t Attributes = 0x20; // archive; 0x80 marks a UTF-8 name
};

class CabinetSetWriter {
public:
    CabinetSetWriter& Add(const std::string& name, const std::string& data,
                          std::uint16_t attributes = 0x20);
    CabinetSetWriter& SetId(std::uint16_t id) {
        setId_ = id;
        return *this;
    }

    // The bytes of each cabinet, named (in the previous/next fields) by names. The
    // folder's data is cut at cuts (one fewer than names, rising, each strictly inside
    // the data and not on a 32 768-byte boundary); no cuts: evenly.
    std::vector<std::string> Build(const std::vector<std::string>& names,
                                   std::vector<std::size_t> cuts = {}) const;
    // Build, then writes each cabinet to folder + "/" + its name. Returns the paths.
    std::vector<std::string> Write(const std::string& folder, const std::vector<std::string>& names,
                                   std::vector<std::size_t> cuts = {}) const;

    // Offsets of header fields, for tests that damage a cabinet on purpose.
    static constexpr std::size_t SetIdOffset = 32;
    static constexpr std::size_t IndexOffset = 34;
    static constexpr std::size_t FileCountOffset = 28;
    static constexpr std::size_t FilesOffsetOffset = 16;

private:
    std::vector<CabinetEntry> entries_;
    std::uint16_t setId_ = 0x4B56;
};

// The sample applications' set: records with a name and a content, written into folder
// as "sample1.cab" and "sample2.cab", cut in the middle of the data. staging (where the
// files also lie) is not needed. False when the set cannot be written.
template <class Records>
bool WriteCabinetSet(const std::string& staging, const std::string& folder,
                     const Records& records) {
    (void)staging;
    CabinetSetWriter writer;
    for (const auto& r : records)
        writer.Add(r.name, r.content);
    try {
        writer.Write(folder, {"sample1.cab", "sample2.cab"});
    } catch (...) {
        return false;
    }
    return true;
}

} // namespace kvtest
