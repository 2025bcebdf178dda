#pragma once
// Extracts the files of a cabinet, or of a set of cabinets, one event at a time: the
// owner learns about each cabinet, decides per file whether and where it is extracted,
// is asked for a cabinet of the set that is not where it should be, and hears of every
// file written. The notifications of the Windows cabinet iterator are kept, with their
// codes, so that a handler answers as it always did (Result, ReturnFullTraget).
#include "installer/InstallerUi.h"
#include "installer/cabinet/CabinetListener.h"

#include <cstdint>
#include <optional>
#include <string>

namespace installer {

class wbxCabinet {
public:
    // Notification codes (CabinetMsgHandler's notification argument).
    static constexpr std::uint32_t CabinetInfoCode = 0x10;
    static constexpr std::uint32_t FileInCabinetCode = 0x11;
    static constexpr std::uint32_t NeedNewCabinetCode = 0x12;
    static constexpr std::uint32_t FileExtractedCode = 0x13;

    // What the notifications carry (param1 of CabinetMsgHandler).
    struct CabinetInfoData {
        std::string CabinetPath; // the cabinet's full path
        std::uint16_t SetId = 0;
        std::uint16_t CabinetNumber = 0;
    };
    struct FileInCabinetData {
        std::string NameInCabinet;
        std::string FullTargetName; // written back from ReturnFullTraget
    };
    struct FilePathsData {
        std::string Target;
        std::string Source;
    };

    // Why the last ActiveCabinet did not get through the whole set.
    enum class Failure {
        None,
        NotACabinet,   // unreadable, damaged or truncated headers of the first cabinet
        DamagedFile,   // a file could not be extracted (damaged or truncated data)
        DamagedPart,   // a later cabinet was found but does not continue the set
        MissingPart,   // a later cabinet was not supplied (Cancel at the prompt)
        TargetRefused, // no target given for a file to extract, or it cannot be written
        OutsideFolder, // a target not below ExtractionRoot, or reached there through a link
        Stopped,       // a FileExtracted handler left a non-zero Result
        Busy,          // another cabinet was iterating
    };

    static constexpr const char* NextDiskPrompt =
        "Insert disk that contain next cabinet in drive, then press OK button.";

    // ui may be null: the next-disk prompt then answers Cancel.
    explicit wbxCabinet(CabinetListener* listener = nullptr, installer::InstallerUi* ui = nullptr);
    ~wbxCabinet();
    wbxCabinet(const wbxCabinet&) = delete;
    wbxCabinet& operator=(const wbxCabinet&) = delete;

    void SetListener(CabinetListener* listener) { listener_ = listener; }
    void SetUi(installer::InstallerUi* ui) { ui_ = ui; }

    // Handles one notification: raises its event and returns Result (sign-extended).
    // param1 points to the data struct of the notification (null for NeedNewCabinet).
    std::int32_t CabinetMsgHandler(std::int32_t context, std::uint32_t notification, void* param1,
                                   void* param2);
    // Reads CabinetFile and every later cabinet of its set, raising the events. True when
    // the whole set was read and every file asked for was extracted.
    bool ActiveCabinet();

    const std::string& CabinetFile() const { return cabinetFile_; }
    void CabinetFile(const std::string& path) { cabinetFile_ = path; }
    const std::string& ReturnFullTraget() const { return returnFullTarget_; }
    void ReturnFullTraget(const std::string& path) { returnFullTarget_ = path; }
    const std::string& NewCabinetPath() const { return newCabinetPath_; }
    void NewCabinetPath(const std::string& folder) { newCabinetPath_ = folder; }
    bool NoShowPrompt() const { return noShowPrompt_; }
    void NoShowPrompt(bool value) { noShowPrompt_ = value; }
    void Result(std::int16_t value) { result_ = value; }
    // What a handler leaves in Result. FileInCabinet: kExtract extracts the file to
    // ReturnFullTraget, anything else passes over it (kSkip). FileExtracted: kGoOn reads
    // on, anything else stops the set. The next-disk prompt: kGoOn (OK) looks again,
    // kCancel gives the set up.
    static constexpr std::int16_t kGoOn = 0;
    static constexpr std::int16_t kExtract = 1;
    static constexpr std::int16_t kSkip = 2;
    static constexpr std::int16_t kCancel = -1;

    // Another folder where later cabinets of the set are looked for before the prompt:
    // the folder the set was shipped in when CabinetFile is a copy of its first cabinet.
    const std::string& SearchFolder() const { return searchFolder_; }
    void SearchFolder(const std::string& folder) { searchFolder_ = folder; }
    // The folder every target must lie below. The folders between it and a target are
    // opened one by one without following links, so neither a link that stands in the
    // folder nor one swapped in while the cabinet is read can take a file elsewhere; a
    // link at the target's own name is replaced, never written through. Empty: targets
    // are written where they are named.
    const std::string& ExtractionRoot() const { return extractionRoot_; }
    void ExtractionRoot(const std::string& folder) { extractionRoot_ = folder; }
    // Caption of the next-disk prompt.
    const std::string& PromptCaption() const { return promptCaption_; }
    void PromptCaption(const std::string& caption) { promptCaption_ = caption; }

    Failure LastFailure() const { return failure_; }
    // The name in the cabinet of the file the last failure concerns; empty when it
    // concerns no single file.
    const std::string& FailedName() const { return failedName_; }

    // A name from a cabinet as a path relative to the folder it is extracted to ("\" and
    // "/" separate sub-folders), or nothing when it could leave that folder: empty, a
    // leading separator, a drive, "." or ".." parts, empty parts.
    static std::optional<std::string> SafeRelativeName(const std::string& nameInCabinet);

private:
    class Iteration;
    friend class Iteration;

    std::int16_t PromptNextDisk();

    CabinetListener* listener_ = nullptr;
    installer::InstallerUi* ui_ = nullptr;
    std::string cabinetFile_;
    std::string returnFullTarget_;
    std::string newCabinetPath_;
    bool noShowPrompt_ = false;
    std::int16_t result_ = 0;
    std::string searchFolder_;
    std::string extractionRoot_;
    std::string promptCaption_;
    Failure failure_ = Failure::None;
    std::string failedName_;
};

} // namespace installer
