#pragma once
// The cabinet's four events, raised synchronously inside wbxCabinet::ActiveCabinet in the
// order the cabinet set is read. A handler answers through the cabinet's members
// (ReturnFullTraget, Result, NewCabinetPath, NoShowPrompt).
#include <cstdint>
#include <string>

namespace installer {

class CabinetListener {
public:
    virtual ~CabinetListener() = default;
    // A cabinet of the set has been opened: its file name, its folder (with a trailing
    // "/"), its number in the set (0 for the first) and the set's identifier.
    virtual void CabinetInfo(const std::string& name, const std::string& folder,
                             std::int16_t number, std::int16_t setId) {
        (void)name, (void)folder, (void)number, (void)setId;
    }
    // A file is offered; Result 1 with ReturnFullTraget set extracts it, anything else
    // skips it.
    virtual void FileInCabinet(const std::string& name) { (void)name; }
    // The set goes on in a cabinet that was not found; the handler may name a folder
    // (NewCabinetPath) and decide whether the cabinet asks for the next disk itself.
    virtual void NeedNewCabinet() {}
    // A file has been written under its target name. source is the cabinet it came from.
    virtual void FileExtracted(const std::string& source, const std::string& target) {
        (void)source, (void)target;
    }
};

} // namespace installer
