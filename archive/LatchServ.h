#pragma once
// The archive engine: one object holds at most one open archive, its key table and its
// directory, and performs every operation on archives. It shows nothing itself: it
// reports through LatchServListener events raised inside the call, and every operation
// returns a result code built from bits (see ResultBits).
#include "LEArchive.h"
#include "LatchServListener.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class wbxIOHandler;

namespace latch {
// Operation codes and outcome bits of engine results; callers test bits.
enum ResultBits : std::int32_t {
    Success = 1,
    Failure = 2,
    BadPassword = 4,
    NoArchiveOpen = 8,
    OpOpen = 8,
    OpClose = 16,
    OpCreate = 32,
    NoDirectory = 32,
    OpAdd = 64,
    OpExtract = 128,
    NotAnArchive = 256,
    OpRemove = 512,
    NoFreeSpace = 1024,
    AlreadyPresent = 2048,
};
// Operation codes used in events.
enum EventOperation : std::int32_t {
    EvOpen = 8,
    EvClose = 16,
    EvAdd = 64,
    EvExtract = 128,
    EvArchive = 256,
    EvRemove = 512,
    EvFreeSpace = 1024,
};
} // namespace latch

struct ArchiveProperties {
    std::string strPath;
    std::int64_t lngSize = 0;
    std::int16_t intAttributes = 0;
};

// An entry whose addition had completed but which the end of the archive file cuts
// short, as the last directory load found it.
struct ArchiveDamage {
    std::string strPath;
    std::string strName;            // as much of it as the file still holds
    bool blnNameComplete = false;   // false: the file ends inside the stored name
    bool blnListed = false;         // its header is whole: it is the last entry of Files
    std::int64_t lngEntryStart = 0; // 1-based position of its entry header
};

class LatchServ {
public:
    LatchServ();
    explicit LatchServ(LatchServListener* listener);
    ~LatchServ(); // closes the archive
    LatchServ(const LatchServ&) = delete;
    LatchServ& operator=(const LatchServ&) = delete;

    void SetListener(LatchServListener* listener);

    // Properties.
    std::string Comment() const;
    void SetComment(const std::string& comment); // ignored while open
    std::string Archive() const;
    void SetArchive(const std::string& path); // ignored while open
    std::string Password() const;
    void SetPassword(const std::string& password); // ignored while open
    std::shared_ptr<LEArchive> Files() const;
    void SetFiles(std::shared_ptr<LEArchive> files);
    bool UrgentCancel() const;
    void SetUrgentCancel(bool value); // true also sets RequestCancel, CancelAllowed
    bool RequestCancel() const;
    void SetRequestCancel(bool value); // false also clears UrgentCancel
    bool CancelAllowed() const;
    void SetCancelAllowed(bool value);
    std::int32_t ChunkSize() const;
    void SetChunkSize(std::int32_t size); // checked: 512 <= size < 2048001, else 32768
    std::string WorkFolder() const;
    void SetWorkFolder(const std::string& folder);
    // Single-byte code page for names, paths and comments stored in archives.
    std::int32_t CodePage() const;
    void SetCodePage(std::int32_t codePage); // ignored while open

    // Methods.
    bool DeleteArchive(bool confirm);
    std::int32_t CloseArchive();
    std::int32_t CreateArchive();
    std::int32_t ExtractFile(const LEAFile& entry, const std::string& targetPath);
    // ExtractFile to destination + "/" + relativeTarget ("sub/folder/name", host form).
    // The folders below the destination are made as needed and opened without following
    // links: an entry whose way leads through a link fails with a message saying so.
    std::int32_t ExtractFileBelow(const LEAFile& entry, const std::string& destination,
                                  const std::string& relativeTarget);
    std::int32_t RefreshArchive();
    std::int32_t RemoveFileFromSign(std::int32_t mark, bool clearOnly);
    LEAFile GetOverwriteProperties(const std::string& sourcePath, const std::string& archivePath);
    std::string GetShortPath(const std::string& path);
    std::int32_t AddFile(const std::string& sourcePath, const std::string& archivePath,
                         bool replaceAllowed);
    std::int32_t OpenArchive();
    std::int32_t RemoveFile(const LEAFile& entry, bool silent);
    bool ChangeComment(const std::string& newComment);
    std::string GetComment();
    std::int32_t GetFormat();
    std::int64_t TotalFilesSize() const;
    ArchiveProperties Properties();
    bool CopyArchive(const std::string& destinationPath);
    bool RenameArchive(const std::string& newPath, bool move);

    bool IsOpen() const;
    // The damage the last directory load found at the end of the archive, if any. Such
    // an archive opens (its entries before the damage are intact) with a FatalError.
    std::optional<ArchiveDamage> Damage() const;
    // The text of that FatalError: what is damaged.
    static std::string DamageText(const ArchiveDamage& damage);
    // The engine's next temporary file name under the work-folder rule (created empty
    // when asked; empty text and InvalidPath when that fails).
    std::string WorkFileName(bool create);

private:
    struct State;
    std::unique_ptr<State> s_;
};
