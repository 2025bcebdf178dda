#include "installer/cabinet/wbxCabinet.h"

#include "common/AnsiCodec.h"
#include "installer/cabinet/CabinetSystem.h"
#include "platform/FolderBeneath.h"
#include "platform/HostPath.h"
#include "platform/UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace installer {

namespace {

using platform::FolderOf;
using platform::NameOf;
using platform::WithSlash;

constexpr std::int32_t kContext = 16;
// How often the same missing cabinet is asked for before the set counts as incomplete:
// an answer that changes nothing (OK without a disk, a handler that hides the prompt and
// names no folder) must not keep the run going round for ever.
constexpr int kMaxNeedNewCabinet = 10;

std::atomic<bool> g_iterating{false};

struct DirClose {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

// Cabinet names were written for a file system that ignores letter case.
std::string FindInFolder(const std::string& folder, const std::string& name) {
    const std::string base = WithSlash(folder.empty() ? std::string("./") : folder);
    if (IsRegularFile(base + name))
        return base + name;
    std::unique_ptr<DIR, DirClose> dir(::opendir(base.c_str()));
    if (!dir)
        return {};
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string candidate = entry->d_name;
        if (SameNameIgnoringCase(candidate, name) && IsRegularFile(base + candidate))
            return base + candidate;
    }
    return {};
}

// The name a cabinet gives for the next one of its set, reduced to a bare file name: the
// cabinet decides what to look for, never where.
std::optional<std::string> NextCabinetName(const char* raw) {
    if (raw == nullptr)
        return std::nullopt;
    std::string name = raw;
    const std::size_t cut = name.find_last_of("/\\");
    if (cut != std::string::npos)
        name = name.substr(cut + 1);
    if (name.size() >= 2 && name[1] == ':')
        name = name.substr(2);
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    return name;
}

} // namespace

// One run of ActiveCabinet: the decompressor, the set as far as it has been read, and
// where each cabinet's files begin in the set's file list.
class wbxCabinet::Iteration {
public:
    explicit Iteration(wbxCabinet& owner) : owner_(owner) {}
    bool Run();

private:
    bool Fail(Failure failure) {
        owner_.failure_ = failure;
        return false;
    }
    void RaiseCabinetInfo(const std::string& path, const mscabd_cabinet* cabinet);
    static bool HasNext(const mscabd_cabinet* cabinet) {
        return (cabinet->flags & MSCAB_HDR_NEXTCAB) != 0 && cabinet->nextname != nullptr;
    }
    bool NeedsNext(const mscabd_file* file) const;
    bool SecureNext();
    bool TryAppend(const std::string& candidate, bool& appended);
    mscabd_file* FileAt(std::size_t index);
    std::size_t FileCount() const;
    std::string SourceOf(std::size_t index) const;
    std::string NameOf(const mscabd_file* file) const;
    bool Extract(mscabd_file* file, const std::string& target);

    platform::UniqueFd TargetFolder(const std::string& target, std::string& name);

    wbxCabinet& owner_;
    // Declared in this order so the set is closed first, then the names it used, then
    // the decompressor, then its system.
    LendingSystem system_;
    Decompressor decompressor_;
    std::deque<std::string> paths_; // libmspack keeps pointers to these names
    CabinetHandle set_;
    mscabd_cabinet* tail_ = nullptr;
    std::vector<std::pair<std::size_t, std::string>> sources_;
    mscabd_file* cursor_ = nullptr;
    std::size_t cursorIndex_ = 0;
    AnsiCodec ansi_;
};

bool wbxCabinet::Iteration::Run() {
    decompressor_ = MakeDecompressor(system_.Get());
    if (!decompressor_)
        return Fail(Failure::NotACabinet);
    mscab_decompressor* d = decompressor_.get();
    paths_.push_back(owner_.cabinetFile_);
    mscabd_cabinet* first = d->open(d, paths_.back().c_str());
    if (first == nullptr)
        return Fail(Failure::NotACabinet);
    set_ = CabinetHandle(d, first);
    tail_ = first;
    sources_.emplace_back(0, owner_.cabinetFile_);
    RaiseCabinetInfo(owner_.cabinetFile_, first);

    for (std::size_t k = 0;; ++k) {
        mscabd_file* file = FileAt(k);
        if (file == nullptr) {
            // The rest of the set may hold further files.
            if (!HasNext(tail_))
                return true;
            if (!SecureNext())
                return false;
            file = FileAt(k);
            if (file == nullptr) {
                --k; // the appended cabinet added no file; look at its successor
                continue;
            }
        }
        FileInCabinetData offer{NameOf(file), {}};
        owner_.CabinetMsgHandler(kContext, FileInCabinetCode, &offer, nullptr);
        if (owner_.result_ != kExtract)
            continue;
        const std::string target = offer.FullTargetName;
        if (target.empty())
            return Fail(Failure::TargetRefused);
        owner_.failedName_ = offer.NameInCabinet;
        // Data that goes on in later cabinets: fetch the next one and try again.
        while (!Extract(file, target)) {
            if (owner_.failure_ != Failure::DamagedFile || !NeedsNext(file))
                return false;
            owner_.failure_ = Failure::None;
            if (!SecureNext())
                return false;
            file = FileAt(k); // pointers are stale after a merge
            if (file == nullptr)
                return Fail(Failure::DamagedPart);
        }
        owner_.failedName_.clear();
        FilePathsData paths{target, SourceOf(k)};
        if (owner_.CabinetMsgHandler(kContext, FileExtractedCode, &paths, nullptr) != kGoOn)
            return Fail(Failure::Stopped);
    }
}

void wbxCabinet::Iteration::RaiseCabinetInfo(const std::string& path,
                                             const mscabd_cabinet* cabinet) {
    CabinetInfoData info{path, cabinet->set_id, cabinet->set_index};
    owner_.CabinetMsgHandler(kContext, CabinetInfoCode, &info, nullptr);
}

bool wbxCabinet::Iteration::NeedsNext(const mscabd_file* file) const {
    if (!HasNext(tail_))
        return false;
    const mscabd_folder* last = set_.Get()->folders;
    while (last != nullptr && last->next != nullptr)
        last = last->next;
    return file->folder == last;
}

bool wbxCabinet::Iteration::SecureNext() {
    const std::optional<std::string> name = NextCabinetName(tail_->nextname);
    if (!name || tail_->set_index == 0xFFFF)
        return Fail(Failure::DamagedPart);
    for (int asked = 0;; ++asked) {
        std::vector<std::string> folders;
        if (!owner_.newCabinetPath_.empty())
            folders.push_back(owner_.newCabinetPath_);
        folders.push_back(FolderOf(tail_->filename != nullptr ? tail_->filename : ""));
        if (!owner_.searchFolder_.empty())
            folders.push_back(owner_.searchFolder_);
        for (const std::string& folder : folders) {
            const std::string candidate = FindInFolder(folder, *name);
            if (candidate.empty())
                continue;
            bool appended = false;
            if (!TryAppend(candidate, appended))
                return false;
            if (appended)
                return true;
        }
        if (asked >= kMaxNeedNewCabinet)
            return Fail(Failure::MissingPart);
        CabinetInfoData wanted{*name, tail_->set_id,
                               static_cast<std::uint16_t>(tail_->set_index + 1)};
        if (owner_.CabinetMsgHandler(kContext, NeedNewCabinetCode, &wanted, nullptr) != kGoOn)
            return Fail(Failure::MissingPart);
    }
}

// appended stays false when the candidate is a cabinet of another set or another place
// in this one (a wrong disk: keep looking); a damaged cabinet or one that does not
// continue the set's data is a failure.
bool wbxCabinet::Iteration::TryAppend(const std::string& candidate, bool& appended) {
    mscab_decompressor* d = decompressor_.get();
    for (const auto& [start, joined] : sources_)
        if (joined == candidate)
            return true; // a set naming one of its own cabinets again
    paths_.push_back(candidate);
    CabinetHandle next(d, d->open(d, paths_.back().c_str()));
    if (!next)
        return Fail(Failure::DamagedPart);
    const mscabd_cabinet* part = next.Get();
    if (part->set_id != tail_->set_id || part->set_index != tail_->set_index + 1)
        return true;
    const std::size_t before = FileCount();
    if (d->append(d, tail_, next.Get()) != MSPACK_ERR_OK)
        return Fail(Failure::DamagedPart);
    tail_ = next.Release(); // the set's owner frees it from now on
    cursor_ = nullptr;
    sources_.emplace_back(before, candidate);
    appended = true;
    RaiseCabinetInfo(candidate, tail_);
    return true;
}

mscabd_file* wbxCabinet::Iteration::FileAt(std::size_t index) {
    if (cursor_ == nullptr || cursorIndex_ > index) {
        cursor_ = set_.Get()->files;
        cursorIndex_ = 0;
    }
    while (cursor_ != nullptr && cursorIndex_ < index) {
        cursor_ = cursor_->next;
        ++cursorIndex_;
    }
    return cursor_;
}

std::size_t wbxCabinet::Iteration::FileCount() const {
    std::size_t count = 0;
    for (const mscabd_file* f = set_.Get()->files; f != nullptr; f = f->next)
        ++count;
    return count;
}

std::string wbxCabinet::Iteration::SourceOf(std::size_t index) const {
    std::string source = sources_.front().second;
    for (const auto& [start, path] : sources_)
        if (start <= index)
            source = path;
    return source;
}

std::string wbxCabinet::Iteration::NameOf(const mscabd_file* file) const {
    const std::string raw = file->filename != nullptr ? file->filename : "";
    if ((file->attribs & MSCAB_ATTRIB_UTF_NAME) != 0)
        return raw;
    return ansi_.Decode(raw);
}

// The folder a target is written into, opened; its name in it through name. Below
// ExtractionRoot every folder on the way is opened without following links.
platform::UniqueFd wbxCabinet::Iteration::TargetFolder(const std::string& target,
                                                       std::string& name) {
    const std::string& root = owner_.extractionRoot_;
    if (root.empty()) {
        std::string folder = FolderOf(target);
        name = platform::NameOf(target);
        if (folder.empty())
            folder = "./";
        return platform::UniqueFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    std::string relative;
    if (!platform::FolderBeneath::Split(root, target, relative, name))
        return platform::UniqueFd();
    return platform::FolderBeneath::Open(root, relative, false);
}

// Written under a fresh name beside the target and renamed over it only when complete:
// the target name never holds half a file, and an existing file there is replaced in
// one step or not at all. Both names are taken relative to the folder opened once, so
// nothing on the way is looked up again.
bool wbxCabinet::Iteration::Extract(mscabd_file* file, const std::string& target) {
    std::string name;
    const platform::UniqueFd folder = TargetFolder(target, name);
    if (!folder.Valid() || name.empty())
        return Fail(owner_.extractionRoot_.empty() ? Failure::TargetRefused
                                                   : Failure::OutsideFolder);
    std::string part;
    platform::UniqueFd out;
    for (unsigned n = 1; n < 1000 && !out.Valid(); ++n) {
        part = ".cabinet-" + std::to_string(n) + ".part";
        out = platform::UniqueFd(::openat(folder.Get(), part.c_str(),
                                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                          0666));
        if (!out.Valid() && errno != EEXIST)
            break;
    }
    if (!out.Valid())
        return Fail(Failure::TargetRefused);
    mscab_decompressor* d = decompressor_.get();
    system_.Lend(out.Get(), part);
    const int extracted = d->extract(d, file, part.c_str());
    system_.Lend(-1, std::string());
    if (extracted != MSPACK_ERR_OK) {
        ::unlinkat(folder.Get(), part.c_str(), 0);
        return Fail(Failure::DamagedFile);
    }
    if (::renameat(folder.Get(), part.c_str(), folder.Get(), name.c_str()) != 0) {
        ::unlinkat(folder.Get(), part.c_str(), 0);
        return Fail(Failure::TargetRefused);
    }
    return true;
}

wbxCabinet::wbxCabinet(CabinetListener* listener, installer::InstallerUi* ui)
    : listener_(listener), ui_(ui) {}

wbxCabinet::~wbxCabinet() = default;

std::int32_t wbxCabinet::CabinetMsgHandler(std::int32_t context, std::uint32_t notification,
                                           void* param1, void* param2) {
    (void)context;
    (void)param2;
    switch (notification) {
    case CabinetInfoCode:
        if (param1 != nullptr) {
            const auto* info = static_cast<const CabinetInfoData*>(param1);
            std::string path = info->CabinetPath;
            path = path.substr(0, path.find('\0'));
            if (listener_ != nullptr)
                listener_->CabinetInfo(platform::NameOf(path), FolderOf(path),
                                       static_cast<std::int16_t>(info->CabinetNumber),
                                       static_cast<std::int16_t>(info->SetId));
        }
        break;
    case FileInCabinetCode:
        if (param1 != nullptr) {
            auto* offer = static_cast<FileInCabinetData*>(param1);
            returnFullTarget_.clear();
            if (listener_ != nullptr)
                listener_->FileInCabinet(offer->NameInCabinet);
            offer->FullTargetName = returnFullTarget_;
        }
        break;
    case NeedNewCabinetCode:
        newCabinetPath_.clear();
        noShowPrompt_ = false;
        if (listener_ != nullptr)
            listener_->NeedNewCabinet();
        if (!noShowPrompt_)
            result_ = PromptNextDisk();
        break;
    case FileExtractedCode:
        if (param1 != nullptr) {
            const auto* paths = static_cast<const FilePathsData*>(param1);
            if (listener_ != nullptr)
                listener_->FileExtracted(paths->Source, paths->Target);
        }
        break;
    default:
        break;
    }
    return static_cast<std::int32_t>(result_);
}

std::int16_t wbxCabinet::PromptNextDisk() {
    if (ui_ == nullptr)
        return kCancel;
    const installer::PromptAnswer answer =
        ui_->Ask(NextDiskPrompt, installer::PromptButtons::OkCancel,
                 installer::PromptIcon::Exclamation, installer::PromptAnswer::Ok, promptCaption_);
    return answer == installer::PromptAnswer::Ok ? kGoOn : kCancel;
}

bool wbxCabinet::ActiveCabinet() {
    result_ = kGoOn;
    failure_ = Failure::None;
    failedName_.clear();
    if (g_iterating.exchange(true)) {
        failure_ = Failure::Busy;
        return false;
    }
    struct Done {
        ~Done() { g_iterating = false; }
    } done;
    Iteration iteration(*this);
    return iteration.Run();
}

std::optional<std::string> wbxCabinet::SafeRelativeName(const std::string& nameInCabinet) {
    const std::string& name = nameInCabinet;
    if (name.empty() || name.front() == '/' || name.front() == '\\')
        return std::nullopt;
    if (name.size() >= 2 && name[1] == ':')
        return std::nullopt; // a drive, with or without a path after it
    std::string result;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string::npos)
            return std::nullopt;
        if (!result.empty())
            result += '/';
        result += part;
        start = end + 1;
    }
    return result;
}

} // namespace installer
