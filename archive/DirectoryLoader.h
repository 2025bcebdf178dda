#pragma once
// Rebuilds the directory by walking the entry headers from the first entry to the end
// of the entries, through a large read buffer so that big directories load quickly.
//
// Every length read from the file is checked against the bytes left before anything is
// read or allocated by it. An addition writes its entry's name length last, so an entry
// whose name length is still 0, or a file that ends before that field, is the tail of an
// addition that never completed: the directory ends cleanly there. An entry whose name
// length is set was complete once; a file that ends inside its header or its data has
// been cut short, and the directory ends there damaged. Field values no writer produces
// (negative lengths, a path or name of 32767 characters or more) mean a corrupt archive.
#include "AnsiCodec.h"
#include "ArchiveCipher.h"
#include "ArchiveFile.h"
#include "LEArchive.h"

#include <cstdint>
#include <vector>

class DirectoryLoader {
public:
    DirectoryLoader(const ArchiveFile& file, const ArchiveCipher& cipher, const AnsiCodec& codec);

    enum class Outcome { Complete, CutShort, Corrupt };

    // An entry the end of the file cuts short. With a cut through its header it is not
    // in the directory, and its name may be incomplete; with its data cut short it is the
    // directory's last entry.
    struct CutEntry {
        std::int64_t entryStart = 0; // 0-based
        std::string path;            // as stored (code page), deciphered
        std::string name;            // as much of it as the file holds
        bool nameComplete = false;
        bool listed = false;
    };

    // first and end are 0-based offsets: the first entry and the end of the entries
    // (the end of the file, or the trailer of an archive inside a program). Entries read
    // before a cut or a corruption stay in files either way; with CutShort, Cut() tells
    // which entry is damaged.
    Outcome Load(std::int64_t first, std::int64_t end, LEArchive& files);
    const CutEntry& Cut() const { return cut_; }

    static constexpr std::int32_t MaxText = 32767;

    // The name as listed: when path and name together exceed 242 characters, the
    // first (238 - path length) characters and the last 4 (single-byte texts).
    static std::string ListedName(const std::string& name, std::size_t pathLength);

    // What every entry header describes, as the file holds it (name and path in the
    // archive's code page, already deciphered; offsets 0-based).
    struct StoredEntry {
        std::string name;
        std::string path;
        std::int16_t attributes = 0;
        double modified = 0.0;
        std::int32_t size = 0;
        std::int64_t entryStart = 0;
        std::int64_t dataStart = 0;
    };
    // The in-memory values of an entry: listed name, full stored name when it differs,
    // 1-based positions, no mark.
    static LEAFile MakeRecord(const StoredEntry& entry, const AnsiCodec& codec);

private:
    // Copies size bytes at offset; false when the file is shorter.
    bool Get(std::int64_t offset, void* out, std::size_t size);

    const ArchiveFile& file_;
    const ArchiveCipher& cipher_;
    const AnsiCodec& codec_;
    std::vector<unsigned char> buffer_;
    std::int64_t bufferStart_ = 0;
    std::size_t bufferLength_ = 0;
    CutEntry cut_;
};
