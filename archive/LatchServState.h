#pragma once
// The engine's state and the helpers its operations share. Internal to the engine.
#include "AnsiCodec.h"
#include "ArchiveCipher.h"
#include "ArchiveFile.h"
#include "KeyTable.h"
#include "LatchServ.h"

#include "wbxIOHandler.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct LatchServ::State {
    LatchServListener* listener = nullptr;

    std::string comment;
    std::string archive;
    std::string password;
    std::string workFolder;
    std::int32_t chunkSize = 32768;
    std::int32_t codePage = AnsiCodec::Windows1252;
    std::shared_ptr<LEArchive> files = std::make_shared<LEArchive>();
    bool requestCancel = false;
    bool cancelAllowed = false;
    bool urgentCancel = false;

    // The open archive.
    ArchiveFile file;
    std::int64_t base = 0; // 0-based offset of the magic (the stub length)
    bool embedded = false; // inside a program: a 4-byte trailer ends the file
    std::int16_t savedAttributes = 0;
    std::int32_t checksum = 0;
    ArchiveCipher cipher;
    AnsiCodec codec;

    std::unique_ptr<wbxIOHandler> io;
    wbxIOHandler& Io();

    // Events; the listener is optional.
    void RaiseInvalidPath(std::string path, std::string kind, std::int32_t code);
    void RaiseProgress(std::int16_t percent, std::int32_t operation, std::string text);
    void RaiseComplete(std::int32_t operation);
    void RaiseError(std::int32_t operation, std::string message);
    void RaiseFatal(std::int32_t operation, std::string message);
    void RaiseAllowCancel(bool allowed);
    bool Cancelled() const { return requestCancel && cancelAllowed; }

    bool IsOpen() const { return file.IsOpen(); }
    // Opens the archive file (read-write, else read-only), saves its attributes and
    // finds the archive start. With lock, the file must not be held by another engine
    // (lockFailed tells that case apart), and the locked file must still be the one under
    // the archive's name. False leaves the engine closed.
    bool OpenFile(bool lock);
    // Whether path names the very file that opened is (links followed).
    static bool Names(const std::string& path, const ArchiveFile& opened);
    // The archive's real file: the name with every link resolved (the name itself when
    // that fails). A rebuild replaces this file, so a link to an archive stays a link.
    std::string RealArchive() const;
    // Takes an opened (and locked) file as the archive's: attributes and start read anew.
    bool AdoptFile(ArchiveFile&& opened);
    // Reads the saved attributes and the archive start of the open file under its name.
    bool ReadFileState();
    bool lockFailed = false;
    // Closes the file and puts the saved attributes back.
    void CloseFile();
    std::int64_t FirstEntry() const { return base + 404; }
    // 0-based end of the entries: the trailer, or the end of the file.
    std::int64_t EntriesEnd() const;
    // Writes are refused on an archive that is read-only (by attribute or by handle).
    bool ReadOnly() const;

    // Directory loading; 1 complete (also when the end is cut short: see damage), 2
    // corrupt.
    std::int32_t LoadDirectory(bool events);
    std::optional<ArchiveDamage> damage;
    // Raises the FatalError that tells of the damage, when there is any.
    void WarnOfDamage();

    // Work-folder temporary name ("~work" + n + ".bin"), created private when asked to;
    // empty when it cannot be made.
    std::string TempName(bool create);

    // A new empty copy file beside the real archive for a rebuild; empty text (and
    // InvalidPath) when it cannot be made.
    std::string RebuildFile();

    // Replaces the open archive by a finished copy (atomic rename) and opens it.
    bool ReplaceArchive(const std::string& rebuilt);

    // Whether the volume of temp has room for a rebuilt copy of keep bytes; when it has
    // not, raises FatalError(1024, ...) as every copy step does, silent or not.
    bool RoomForRebuild(const std::string& temp, std::int64_t keep);

    // The record of Files an operation on entry means; null when none.
    LEArchive::Record FindEntry(const LEAFile& entry) const;

    // ExtractFile's work: the entry goes to name in destination/folders..., whose
    // parts below destination are opened without following links (and made, with makeFolders).
    std::int32_t Extract(const LEAFile& entry, const std::string& destination,
                         const std::vector<std::string>& folders, const std::string& name,
                         bool makeFolders);

    // RemoveFile's work. With mayCancel false the cut is made whatever the cancel flags
    // say: AddFile uses that for the entry it replaces, whose successor is already
    // complete, so stopping there would leave both.
    std::int32_t RemoveEntry(const LEAFile& entry, bool silent, bool mayCancel);

    struct Range {
        std::int64_t start = 0; // 0-based
        std::int64_t length = 0;
    };

    // The stored start and length of an entry (header and data).
    Range EntryRange(const LEAFile& entry) const;

    // Texts for messages.
    std::string ShortHost(const std::string& path);
    std::string DisplayName(const LEAFile& entry);
};

namespace latch_detail {
// round_half_even(100 / total * done), total 1 when 0, done within [1, total].
std::int16_t Percent(std::int64_t done, std::int64_t total);
std::int16_t RoundPercent(double value);
// Host path parts ("/").
std::string HostFolderPart(const std::string& path);
std::string HostFilePart(const std::string& path);
bool EndsWithExe(const std::string& path);
} // namespace latch_detail
