#pragma once
// Where the files of an installation come from: a cabinet beside the setup script,
// copied to the temporary folder and extracted there, or loose files. Holds the wizard's
// handlers of the cabinet's events (CabServ) and the temporary files of the run.
#include "installer/log/ActionContext.h"

#include <memory>
#include <string>

namespace installer {

class wbxCabinet;

class CabinetSource {
public:
    explicit CabinetSource(ActionContext& context);
    ~CabinetSource();
    CabinetSource(const CabinetSource&) = delete;
    CabinetSource& operator=(const CabinetSource&) = delete;

    // The first part of copy_files: decides the extraction folder (Marks.ExtractionFolder)
    // and extracts the cabinet when there is one. False when the file installation must
    // fail (its message has been shown).
    bool PrepareSources();

    // Copies the cabinet to the temporary folder; the path in use afterwards.
    std::string copy_cabinet(const std::string& cabinetPath);

    // Deletes the temporary files, last added first, and the extraction folder if empty.
    void cleanup_temp();

private:
    class Handlers;
    bool Extract(const std::string& cabinetPath, const std::string& shippedFolder);

    ActionContext& context_;
    std::unique_ptr<Handlers> handlers_;
    std::unique_ptr<wbxCabinet> cabServ_; // CabServ: made when first needed
};

} // namespace installer
