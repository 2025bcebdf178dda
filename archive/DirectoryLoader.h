#pragma once
// Rebuilds the directory by walking the entry headers from the first entry to the end
// of the entries, through a large read buffer so that big directories load quickly.
//
// Every length read from the file is checked against the bytes left before anything is
// read or allocated by it. A file that ends inside an entry header, or an entry whose
// name length is still 0, is the tail of an addition that never completed: the
// directory ends cleanly there. Field values no writer produces (negative lengths, a
// path or name of 32767 characters or more) mean a corrupt archive.
#include "AnsiCodec.h"
#include "ArchiveCipher.h"
#include "ArchiveFile.h"
#include "LEArchive.h"

#include <cstdint>
#include <vector>

class DirectoryLoader {
public:
    DirectoryLoader(const ArchiveFile& file, const ArchiveCipher& cipher, const AnsiCodec& codec);

    // first and end are 0-based offsets: the first entry and the end of the entries
    // (the end of the file, or the trailer of an archive inside a program). Returns
    // true when the directory was read completely; entries read before a corruption
    // stay in files either way.
    bool Load(std::int64_t first, std::int64_t end, LEArchive& files);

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
    // The in-memory record of an entry: listed name, full stored name when it differs,
    // 1-based positions, no mark.
    static LEArchive::Record MakeRecord(const StoredEntry& entry, const AnsiCodec& codec);

private:
    // Copies size bytes at offset; false when the file is shorter.
    bool Get(std::int64_t offset, void* out, std::size_t size);

    const ArchiveFile& file_;
    const ArchiveCipher& cipher_;
    const AnsiCodec& codec_;
    std::vector<unsigned char> buffer_;
    std::int64_t bufferStart_ = 0;
    std::size_t bufferLength_ = 0;
};
