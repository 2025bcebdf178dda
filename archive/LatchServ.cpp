// Engine lifecycle: properties, create, open, close, format probe.
#include "LatchServ.h"

#include "ArchiveHeader.h"
#include "LatchServState.h"
#include "WorkFiles.h"

#include "FileAttributes.h"
#include "TempNames.h"

#include <cstdio>

using latch_detail::EndsWithExe;

LatchServ::LatchServ() : s_(std::make_unique<State>()) {}

LatchServ::LatchServ(LatchServListener* listener) : LatchServ() {
    s_->listener = listener;
}

LatchServ::~LatchServ() {
    // No events here: the listener may already be gone.
    s_->CloseFile();
}

void LatchServ::SetListener(LatchServListener* listener) {
    s_->listener = listener;
}

std::string LatchServ::Comment() const {
    return s_->comment;
}
void LatchServ::SetComment(const std::string& comment) {
    if (!IsOpen()) {
        s_->comment = comment;
    }
}
std::string LatchServ::Archive() const {
    return s_->archive;
}
void LatchServ::SetArchive(const std::string& path) {
    if (!IsOpen()) {
        s_->archive = path;
    }
}
std::string LatchServ::Password() const {
    return s_->password;
}
void LatchServ::SetPassword(const std::string& password) {
    if (!IsOpen()) {
        s_->password = password;
    }
}
std::shared_ptr<LEArchive> LatchServ::Files() const {
    return s_->files;
}
void LatchServ::SetFiles(std::shared_ptr<LEArchive> files) {
    s_->files = std::move(files);
}
bool LatchServ::UrgentCancel() const {
    return s_->urgentCancel;
}
void LatchServ::SetUrgentCancel(bool value) {
    s_->urgentCancel = value;
    if (value) {
        s_->requestCancel = true;
        s_->cancelAllowed = true;
    }
}
bool LatchServ::RequestCancel() const {
    return s_->requestCancel;
}
void LatchServ::SetRequestCancel(bool value) {
    s_->requestCancel = value;
    if (!value) {
        s_->urgentCancel = false;
    }
}
bool LatchServ::CancelAllowed() const {
    return s_->cancelAllowed;
}
void LatchServ::SetCancelAllowed(bool value) {
    s_->cancelAllowed = value;
}
std::int32_t LatchServ::ChunkSize() const {
    return s_->chunkSize;
}
void LatchServ::SetChunkSize(std::int32_t size) {
    // An open archive keeps the chunk size of its header: any other value would
    // decipher its data wrongly.
    if (!IsOpen()) {
        s_->chunkSize = ArchiveHeader::CheckChunk(size);
    }
}
std::string LatchServ::WorkFolder() const {
    return s_->workFolder;
}
void LatchServ::SetWorkFolder(const std::string& folder) {
    s_->workFolder = folder;
}
std::int32_t LatchServ::CodePage() const {
    return s_->codePage;
}
void LatchServ::SetCodePage(std::int32_t codePage) {
    if (!IsOpen() && AnsiCodec::Supported(codePage)) {
        s_->codePage = codePage;
    }
}

bool LatchServ::IsOpen() const {
    return s_->IsOpen();
}

std::optional<ArchiveDamage> LatchServ::Damage() const {
    return s_->damage;
}

std::string LatchServ::DamageText(const ArchiveDamage& damage) {
    std::string shown = damage.strPath;
    if (!shown.empty() && shown.back() != '\\') {
        shown += '\\';
    }
    shown += damage.strName;
    const std::string lead = "Fatal Error: Archive was cut short, data lost possible: ";
    if (damage.blnListed) {
        return lead + "the data of '" + shown + "' runs past its end.";
    }
    if (!damage.blnNameComplete) {
        return lead + "it ends inside the name of the entry at byte " +
               std::to_string(damage.lngEntryStart) + " ('" + shown + "...').";
    }
    return lead + "it ends inside the entry header of '" + shown + "'.";
}

std::string LatchServ::WorkFileName(bool create) {
    return s_->TempName(create);
}

std::string LatchServ::GetShortPath(const std::string& path) {
    // Host paths have no short form and no 242-character limit: a path is usable as
    // it is, and shortening its file name would write a different file.
    return path;
}

std::int32_t LatchServ::CloseArchive() {
    s_->RaiseError(latch::EvClose, "Closing archive...");
    std::int32_t result = 18;
    if (s_->IsOpen()) {
        s_->CloseFile();
        result = 17;
    }
    s_->RaiseError(latch::EvClose, "");
    return result;
}

std::int32_t LatchServ::CreateArchive() {
    State& s = *s_;
    if (s.archive.empty() || s.password.empty() || s.IsOpen()) {
        return 34;
    }
    const std::string stream = AnsiCodec::Utf16LowBytes(s.password);
    if (stream.size() > 256) {
        return 38;
    }
    const std::int32_t existing = platform::FileAttributes::Get(s.archive);
    if (existing >= 0 && (existing & platform::FileAttributes::ReadOnly) != 0) {
        return 34; // a read-only file is not replaced
    }
    if (existing >= 0) {
        // An archive open in another engine is not replaced: that engine would go on
        // writing to a file that no longer has the name.
        ArchiveFile held;
        if (held.Open(s.archive, ArchiveFile::Mode::ReadOnly) && !held.TryLock()) {
            return 34;
        }
    }
    s.codec = AnsiCodec(s.codePage);
    const auto comment = s.codec.Encode(s.comment);
    if (!comment) {
        return 34; // the comment has a character this code page cannot store
    }
    const KeyTable key = KeyTable::Make();
    ArchiveHeader header;
    header.chunkSize = s.chunkSize;
    header.comment = comment->substr(0, ArchiveHeader::CommentField);
    header.checksum = key.Checksum();
    header.maskedTable = KeyTable::Mask(key.bytes(), stream);
    header.passwordLength = static_cast<std::int32_t>(stream.size());
    std::string bytes = header.Serialize();
    if (EndsWithExe(s.archive)) {
        // An archive made as a program file starts at offset 0; its trailer says so.
        bytes.append(4, '\0');
    }
    // Written under a temporary name and renamed into place, so that a file replaced
    // here is never left half-written.
    std::string folder = latch_detail::HostFolderPart(s.archive);
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    const std::string temp =
        platform::TempNames::Unique(folder.empty() ? "." : folder, ".~create", ".part", true);
    {
        ArchiveFile created;
        if (temp.empty() || !created.Open(temp, ArchiveFile::Mode::ReadWrite) ||
            !created.WriteAt(bytes.data(), bytes.size(), 0)) {
            if (!temp.empty()) {
                std::remove(temp.c_str());
            }
            return 34;
        }
    }
    if (std::rename(temp.c_str(), s.archive.c_str()) != 0) {
        std::remove(temp.c_str());
        return 34;
    }
    if (!s.OpenFile(false)) {
        return 34;
    }
    s.files = std::make_shared<LEArchive>();
    CloseArchive();
    return 33;
}

std::int32_t LatchServ::OpenArchive() {
    State& s = *s_;
    if (s.archive.empty() || s.password.empty() || s.IsOpen()) {
        return 10;
    }
    const std::string stream = AnsiCodec::Utf16LowBytes(s.password);
    if (stream.size() > 256) {
        return 14;
    }
    s.comment.clear();
    s.checksum = 0;
    s.RaiseError(latch::EvOpen, "Opening archive...");
    std::int32_t result = 10;
    const std::int32_t chunkBefore = s.chunkSize;
    if (s.OpenFile(true)) {
        std::string bytes(ArchiveHeader::Size, '\0');
        const std::int64_t got = s.file.ReadAt(bytes.data(), bytes.size(), s.base);
        bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
        ArchiveHeader header;
        s.codec = AnsiCodec(s.codePage);
        if (!ArchiveHeader::Parse(bytes, header)) {
            result = 266;
        } else {
            s.chunkSize = header.chunkSize;
            s.comment = s.codec.Decode(header.comment);
            s.checksum = header.checksum;
            if (!KeyTable::TestPassword(header.maskedTable, header.checksum, header.passwordLength,
                                        stream)) {
                result = 14;
            } else {
                s.cipher = ArchiveCipher(KeyTable::Mask(header.maskedTable, stream), s.chunkSize);
                result = s.LoadDirectory(true) == 1 ? 9 : 10;
            }
        }
    }
    if (result == 9) {
        // With the archive locked no rebuild of it can be running: copies beside it are
        // what killed runs left behind.
        if (s.file.Writable()) {
            WorkFiles::RemoveLeftovers(s.RealArchive());
        }
        // A cut-short archive still opens, so that what it holds intact can be taken out,
        // but never without a word.
        s.WarnOfDamage();
        s.RaiseError(latch::EvOpen, "");
        return result;
    }
    s.chunkSize = chunkBefore;
    if (s.lockFailed) {
        s.RaiseFatal(latch::EvOpen,
                     "The archive '" + s.archive + "' is open in another program or window.");
    }
    CloseArchive();
    s.RaiseError(latch::EvOpen, "Error during archive opening.");
    s.RaiseError(latch::EvOpen, "");
    return result;
}

std::int32_t LatchServ::GetFormat() {
    State& s = *s_;
    if (s.IsOpen()) {
        return 1;
    }
    if (s.archive.empty()) {
        return 2;
    }
    State probe;
    probe.archive = s.archive;
    if (!probe.OpenFile(false)) {
        return 2;
    }
    std::string magic(4, '\0');
    const bool ok =
        probe.file.ReadExact(magic.data(), 4, probe.base) && ArchiveHeader::HasMagic(magic);
    probe.file.Close();
    return ok ? 1 : 2;
}
