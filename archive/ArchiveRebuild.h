#pragma once
// Cutting byte ranges out of an archive in one pass: the surviving bytes are copied,
// in order, into a temporary file on the archive's file system, which then replaces
// the archive by an atomic rename. Until Finish succeeds the archive is untouched.
#include "ArchiveFile.h"

#include <cstdint>
#include <string>

class ArchiveRebuild {
public:
    // source: the open archive; tempPath: an empty file made for the copy.
    ArchiveRebuild(const ArchiveFile& source, std::string tempPath);
    ~ArchiveRebuild(); // removes the temporary file unless it was taken
    ArchiveRebuild(const ArchiveRebuild&) = delete;
    ArchiveRebuild& operator=(const ArchiveRebuild&) = delete;

    bool Begin();
    // Copies up to start, then skips length bytes. Ranges come in file order.
    bool Cut(std::int64_t start, std::int64_t length);
    // Copies the rest; afterwards the temporary file holds the new archive.
    bool Finish();
    // Gives up ownership of the finished temporary file (for the rename).
    std::string Take();
    bool AnyCut() const { return cuts_ > 0; }

private:
    bool CopyTo(std::int64_t end);

    const ArchiveFile& source_;
    std::string tempPath_;
    ArchiveFile out_;
    std::int64_t sourceSize_ = 0;
    std::int64_t cursor_ = 0;
    std::int64_t written_ = 0;
    int cuts_ = 0;
};
