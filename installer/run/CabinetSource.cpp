#include "installer/run/CabinetSource.h"

#include "installer/cabinet/CabinetListener.h"
#include "installer/cabinet/wbxCabinet.h"
#include "installer/run/FileBlockCopy.h"
#include "installer/script/ScriptPaths.h"
#include "installer/script/SetupScript.h"
#include "installer/script/TextMacros.h"
#include "platform/FileAttributes.h"
#include "platform/FolderBeneath.h"
#include "platform/HostPath.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace installer {

namespace {

using platform::FolderOf;
using platform::WithSlash;

constexpr std::int64_t kCopyBlock = 1048576;

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

// CabServ's event handlers: where each file of the cabinet goes, and the marks of the run.
class CabinetSource::Handlers : public CabinetListener {
public:
    explicit Handlers(ActionContext& context) : context_(context) {}
    void Attach(wbxCabinet& cabinet) { cabinet_ = &cabinet; }

    void CabinetInfo(const std::string& name, const std::string& folder, std::int16_t,
                     std::int16_t) override {
        context_.Ui.SetStatus("Initializing cabinet to extract files...", "");
        // The cabinet's own folder, not the current one: the cabinet in use is a copy
        // in the temporary folder, and later cabinets of a set lie elsewhere again.
        if (!context_.State.IO.FileExist(folder + name))
            context_.Marks.ExtractionFailed = true;
    }

    void FileInCabinet(const std::string& name) override {
        const std::optional<std::string> relative = wbxCabinet::SafeRelativeName(name);
        const bool madeFolders = relative && MakeFolders(*relative);
        if (!madeFolders) {
            // A name that would leave the extraction folder, or whose folder there is a
            // link (or a file), is not extracted at all.
            ReportRefused(name, relative.has_value());
            context_.Marks.ExtractionFailed = true;
            cabinet_->Result(wbxCabinet::kSkip);
            return;
        }
        const std::string target = context_.Marks.ExtractionFolder + *relative;
        cabinet_->ReturnFullTraget(target);
        // An earlier file of the same name is replaced by the cabinet in one rename once
        // the new one is complete; only its attributes are cleared here (of the file
        // itself: a link there is replaced, never followed).
        if (IsRegularFile(target))
            platform::FileAttributes::Set(target, platform::FileAttributes::Normal);
        context_.Ui.ShowPrep("Extracting '" + name + "'...", true, 0, false);
        cabinet_->Result(wbxCabinet::kExtract);
    }

    void NeedNewCabinet() override {
        cabinet_->NewCabinetPath("");
        cabinet_->NoShowPrompt(false);
    }

    void FileExtracted(const std::string&, const std::string& target) override {
        context_.Marks.TempFiles.push_back(target);
        // What counts is the file that was written; a failure seen once stays.
        if (!context_.State.IO.FileExist(target))
            context_.Marks.ExtractionFailed = true;
        cabinet_->Result(wbxCabinet::kGoOn);
        context_.Ui.ShowPrep("", true, 0, false);
    }

    // What the report says of a file that was not extracted: its name leads out of the
    // extraction folder, or a link (or a file) stands where its folder should be.
    void ReportRefused(const std::string& name, bool nameInside) {
        context_.Log.add_report(
            "'" + name + "' was not extracted: " +
                (nameInside ? "a link or file in the extraction folder stands in its way."
                            : "its name leads out of the extraction folder."),
            LogKind::Error);
    }

private:
    // Sub-folders named in the cabinet, made inside the extraction folder without
    // following a link on the way, and deleted with the temporary files.
    bool MakeFolders(const std::string& relative) {
        const std::size_t slash = relative.rfind('/');
        if (slash == std::string::npos)
            return true;
        std::vector<std::string> made;
        const platform::UniqueFd folder = platform::FolderBeneath::Open(
            context_.Marks.ExtractionFolder, relative.substr(0, slash), true, &made);
        for (const std::string& part : made)
            context_.Marks.TempFiles.push_back(context_.Marks.ExtractionFolder + part);
        return folder.Valid();
    }

    ActionContext& context_;
    wbxCabinet* cabinet_ = nullptr;
};

CabinetSource::CabinetSource(ActionContext& context) : context_(context) {}

CabinetSource::~CabinetSource() = default;

bool CabinetSource::PrepareSources() {
    RunMarks& marks = context_.Marks;
    const SetupScript script = context_.State.Script();
    marks.ExtractionFolder.clear();
    marks.CabinetPath.clear();
    marks.ExtractionFailed = false;
    if (!SetupScript::IsYesWord(script.ReadScriptValue("Gantry", "Cabinet", 0, "no")))
        return true;

    const TextMacros macros(context_.State);
    const std::string installDir = WithSlash(ScriptPaths::HostPath(macros, "$installdir$"));
    const std::string cabFile = script.ReadScriptValue("Gantry", "CabFile", 0, "");
    std::string cabinet = installDir + ScriptPaths::ToHostPath(cabFile);
    if (cabFile.empty() || !context_.State.IO.FileExist(cabinet)) {
        // Loose files after all, beside the script.
        marks.CabinetPath.clear();
        marks.ExtractionFolder = installDir;
    } else {
        marks.CabinetPath = cabinet;
        cabinet = copy_cabinet(cabinet);
        marks.CabinetPath = cabinet;
        if (!context_.State.IO.FileExist(cabinet)) {
            context_.Ui.Ask("Cannot copy cabinet file.", PromptButtons::Ok, PromptIcon::Exclamation,
                            PromptAnswer::Ok, context_.State.WizardTitle);
            return false;
        }
        if (!Extract(cabinet, FolderOf(installDir + ScriptPaths::ToHostPath(cabFile)))) {
            context_.Ui.ShowPrep("", false, 0, true);
            return false;
        }
    }
    context_.Ui.ShowPrep("", true, 0, false);
    context_.Ui.ShowPrep("Initializing extracted files, please wait...", true, 10, false);
    // Closed, not shown again empty: it holds the wizard disabled while it is open, and
    // the files are installed with the wizard's Cancel at hand.
    context_.Ui.ShowPrep("", false, 0, true);
    return true;
}

bool CabinetSource::Extract(const std::string& cabinetPath, const std::string& shippedFolder) {
    RunMarks& marks = context_.Marks;
    // A folder of our own inside the temporary folder: names in the cabinet cannot meet
    // the cabinet copy or anybody else's files, and it can be removed when empty.
    std::string pattern = context_.State.IO.GetTempDir() + "extracted_XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        marks.ExtractionFailed = true;
        return false;
    }
    marks.TempFiles.push_back(pattern);
    marks.ExtractionFolder = WithSlash(pattern);

    if (!cabServ_) {
        handlers_ = std::make_unique<Handlers>(context_);
        cabServ_ = std::make_unique<wbxCabinet>(handlers_.get(), &context_.Ui);
        handlers_->Attach(*cabServ_);
    }
    cabServ_->CabinetFile(cabinetPath);
    cabServ_->ExtractionRoot(marks.ExtractionFolder);
    cabServ_->SearchFolder(shippedFolder);
    cabServ_->PromptCaption(context_.State.WizardTitle);
    marks.ExtractionFailed = false;
    if (!cabServ_->ActiveCabinet()) {
        marks.ExtractionFailed = true;
        // A link swapped in after the folders were made is only seen as the file is written.
        if (cabServ_->LastFailure() == wbxCabinet::Failure::OutsideFolder)
            handlers_->ReportRefused(cabServ_->FailedName(), true);
    }
    return !marks.ExtractionFailed;
}

std::string CabinetSource::copy_cabinet(const std::string& cabinetPath) {
    context_.Ui.ShowPrep("Copying cabinet file...", true, 0, false);
    std::string inUse = cabinetPath;
    const std::string temp = context_.State.IO.GetTempDir();
    const std::string name = context_.Log.unique_name("extracted_", ".tmp", temp);
    if (!name.empty()) {
        const std::string copy = temp + name;
        if (FileBlockCopy::Copy(cabinetPath, copy, -1, -1, -1, kCopyBlock)) {
            inUse = copy;
            context_.Marks.TempFiles.push_back(copy);
        } else {
            std::remove(copy.c_str());
        }
    }
    context_.Ui.ShowPrep("Copying cabinet file...", true, 0, false);
    return inUse;
}

void CabinetSource::cleanup_temp() {
    std::vector<std::string>& files = context_.Marks.TempFiles;
    // Last added first: files before the folders they were extracted into. A folder
    // goes only when it is empty; nothing the run did not make is removed.
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        // An extracted file whose data an installed file took over (a second link) is
        // only unnamed here: the installed file keeps its attributes.
        struct stat st {};
        if (::lstat(it->c_str(), &st) != 0 || S_ISDIR(st.st_mode) || st.st_nlink == 1)
            platform::FileAttributes::Set(*it, platform::FileAttributes::Normal);
        std::remove(it->c_str());
    }
    files.clear();
}

} // namespace installer
