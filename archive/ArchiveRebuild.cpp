#include "ArchiveRebuild.h"

#include "RangeCopy.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

ArchiveRebuild::ArchiveRebuild(const ArchiveFile& source, std::string tempPath)
    : source_(source), tempPath_(std::move(tempPath)) {}

ArchiveRebuild::~ArchiveRebuild() {
    out_.Close();
    if (!tempPath_.empty()) {
        std::remove(tempPath_.c_str());
    }
}

bool ArchiveRebuild::Begin() {
    sourceSize_ = source_.Size();
    // The temporary file is new and empty; truncating it anyway would make ext4 flush it
    // to disk on close (its guard for files rewritten in place), which cost more than the copy.
    if (sourceSize_ < 0 || tempPath_.empty() ||
        !out_.Open(tempPath_, ArchiveFile::Mode::ReadWrite) ||
        (out_.Size() != 0 && !out_.Truncate(0))) {
        return false;
    }
    // The copy is made private; before any byte goes in it gets the archive's own mode,
    // so it is never readable by anyone the archive is not readable by.
    struct stat st {};
    return ::fstat(source_.Fd(), &st) == 0 && ::fchmod(out_.Fd(), st.st_mode & 07777) == 0;
}

bool ArchiveRebuild::CopyTo(std::int64_t end) {
    end = std::min(end, sourceSize_);
    if (end <= cursor_) {
        return true;
    }
    const std::int64_t length = end - cursor_;
    if (RangeCopy::CopyPlain(source_, cursor_, out_, written_, length) !=
        RangeCopy::Outcome::Done) {
        return false;
    }
    written_ += length;
    cursor_ = end;
    return true;
}

bool ArchiveRebuild::Cut(std::int64_t start, std::int64_t length) {
    if (!out_.IsOpen() || start < 0 || length < 0 || !CopyTo(start)) {
        return false;
    }
    cursor_ = std::min(sourceSize_, std::max(cursor_, start + length));
    ++cuts_;
    return true;
}

bool ArchiveRebuild::Finish() {
    if (!out_.IsOpen() || !CopyTo(sourceSize_) ||
        (out_.Size() != written_ && !out_.Truncate(written_))) {
        return false;
    }
    out_.Close();
    return true;
}

std::string ArchiveRebuild::Take() {
    std::string path;
    path.swap(tempPath_);
    return path;
}
