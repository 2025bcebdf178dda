/*
 * Packs the added entries into cabinet (MSCF) files with stored, uncompressed data: one cabinet,
 * or a set whose members name their previous and next neighbours. Add only records entries. Build
 * lays all their bytes end to end in one stream and picks or checks the cut offsets that divide
 * that stream between cabinets. It splits the stream into folders so that a folder continued
 * across a cut ends with the cut file, then writes each cabinet's header, folder table, file table
 * and data blocks. Write calls Build and saves the results, and every cabinet of a set gets the
 * same set id and the same fixed file date and time.
 */
#include "tests/installer/support/CabinetSetWriter.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace kvtest {

namespace {

// Bytes of folder data per CFDATA block; block and cut positions are counted from the start of the
// folder, not of the stream.
constexpr std::size_t kBlock = 32768;
// Special values for a CFFILE's folder field, used instead of a folder index when the file's data
// began in the previous cabinet, goes on into the next, or both.
constexpr std::uint16_t kContinuedFromPrev = 0xFFFD;
constexpr std::uint16_t kContinuedToNext = 0xFFFE;
constexpr std::uint16_t kPrevAndNext = 0xFFFF;

// Little-endian; only the low 16 bits of value are written.
void Put16(std::string& out, std::size_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, std::size_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, (value >> 16) & 0xFFFF);
}

// Overwrites four bytes already present at at, so the placeholder must have been written first;
// the string's length does not change.
void Set32(std::string& out, std::size_t at, std::size_t value) {
    std::string bytes;
    Put32(bytes, value);
    out.replace(at, 4, bytes);
}

// Only the part after the last '/' goes into a header's cabinet name, since names may carry a
// folder.
std::string BaseName(const std::string& name) {
    const std::size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// One CFDATA record of stored data; uncompressed 0 marks the first part of a block
// that goes on in the next cabinet.
void PutData(std::string& out, const std::string& bytes, std::size_t uncompressed) {
    Put32(out, 0); // no checksum
    Put16(out, bytes.size());
    Put16(out, uncompressed);
    out += bytes;
}

} // namespace

CabinetSetWriter& CabinetSetWriter::Add(const std::string& name, const std::string& data,
                                        std::uint16_t attributes) {
    // Entries keep the order of Add; that order decides where each file's bytes fall in the stream
    // and so where cuts land. Returning *this lets calls chain.
    entries_.push_back({name, data, attributes});
    return *this;
}

std::vector<std::string> CabinetSetWriter::Build(const std::vector<std::string>& names,
                                                 std::vector<std::size_t> cuts) const {
    // All file data back to back; offsets[i] is where entry i begins, so an empty entry shares its
    // offset with the entry after it.
    std::string stream;
    std::vector<std::size_t> offsets;
    for (const CabinetEntry& e : entries_) {
        offsets.push_back(stream.size());
        stream += e.Data;
    }
    const std::size_t count = names.size();
    if (count == 0)
        throw std::invalid_argument("no cabinet names");
    // The file a cut falls into (strictly inside it), or entries_.size().
    const auto fileAt = [&](std::size_t cut) {
        // A cut on a file's first byte or at its end is not inside it: with files of 10 and 20
        // bytes, cut 10 returns entries_.size() and cut 15 returns 1.
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (offsets[i] < cut && cut < offsets[i] + entries_[i].Data.size())
                return i;
        return entries_.size();
    };
    const bool chooseCuts = cuts.empty();
    // Given cuts must number exactly one fewer than names; with one name, no cuts are given or
    // needed.
    if (!chooseCuts && cuts.size() != count - 1)
        throw std::invalid_argument("one cut fewer than cabinets");

    // As the cabinet makers do it, a folder that goes on in the next cabinet ends with
    // the file that was cut; the files after it start a new folder there.
    std::vector<std::size_t> folderStarts = {0};
    for (std::size_t i = 1; i < count; ++i) {
        // Even cuts: with a 90000-byte stream and three cabinets, cuts are first tried at 30000
        // and 60000.
        std::size_t cut = chooseCuts ? stream.size() * i / count : cuts[i - 1];
        std::size_t file = fileAt(cut);
        // An even cut that falls between files moves to the middle of the first file of at least
        // two bytes starting at or after it, so that both halves hold data of that file.
        if (chooseCuts && file == entries_.size())
            for (std::size_t f = 0; f < entries_.size(); ++f)
                if (offsets[f] >= cut && entries_[f].Data.size() >= 2) {
                    cut = offsets[f] + entries_[f].Data.size() / 2;
                    file = f;
                    break;
                }
        if (file == entries_.size())
            throw std::invalid_argument("a cut must fall inside a file");
        const std::size_t fileEnd = offsets[file] + entries_[file].Data.size();
        // A chosen cut landing on a block boundary of the current folder moves one byte forward,
        // or one back when forward would reach the file's end, so that a data block is split.
        if (chooseCuts && (cut - folderStarts.back()) % kBlock == 0)
            cut = cut + 1 < fileEnd ? cut + 1 : cut - 1;
        // Given cuts are only checked: one on a block boundary, or not above the previous cut, is
        // rejected.
        if ((cut - folderStarts.back()) % kBlock == 0 ||
            (!cuts.empty() && i > 1 && cut <= cuts[i - 2]))
            throw std::invalid_argument("a cut must fall inside a data block, rising");
        if (chooseCuts)
            cuts.push_back(cut);
        else
            cuts[i - 1] = cut;
        // The cut file ends the current folder, and later files start a new one at fileEnd. A file
        // ending at the stream's end, or a fileEnd already recorded by an earlier cut, adds no
        // folder.
        if (fileEnd < stream.size() && fileEnd > folderStarts.back())
            folderStarts.push_back(fileEnd);
    }
    // Index of the folder holding offset: the last folder start not above it.
    const auto folderOf = [&](std::size_t offset) {
        std::size_t k = 0;
        while (k + 1 < folderStarts.size() && folderStarts[k + 1] <= offset)
            ++k;
        return k;
    };
    const auto folderEnd = [&](std::size_t k) {
        return k + 1 < folderStarts.size() ? folderStarts[k + 1] : stream.size();
    };

    std::vector<std::string> cabinets;
    for (std::size_t c = 0; c < count; ++c) {
        // Cabinet c holds stream bytes [from, to): the first starts at 0 and the last ends at the
        // stream's end.
        const std::size_t from = c == 0 ? 0 : cuts[c - 1];
        const std::size_t to = c + 1 == count ? stream.size() : cuts[c];
        const bool prev = c > 0;
        const bool next = c + 1 < count;

        // The folders with data here (or, for an empty set, the one empty folder).
        std::vector<std::size_t> folders;
        // A folder counts when its range overlaps [from, to); an empty stream still gets folder 0,
        // so each cabinet lists one folder.
        for (std::size_t k = 0; k < folderStarts.size(); ++k)
            if ((folderStarts[k] < to && folderEnd(k) > from) || (stream.empty() && k == 0))
                folders.push_back(k);

        // Data blocks of each folder: its 32 768-byte blocks clipped to [from, to).
        std::vector<std::string> data(folders.size());
        std::vector<std::size_t> blocks(folders.size(), 0);
        for (std::size_t n = 0; n < folders.size(); ++n) {
            const std::size_t base = folderStarts[folders[n]];
            const std::size_t stop = folderEnd(folders[n]);
            // Blocks are aligned to the folder's start: with a folder at 0 and from at 40000, the
            // first block starts at 32768 and its record holds bytes 40000 up to the block's end.
            const std::size_t first = std::max(from, base);
            for (std::size_t start = first - (first - base) % kBlock; start < std::min(to, stop);
                 start += kBlock) {
                const std::size_t blockEnd = std::min(start + kBlock, stop);
                const std::size_t a = std::max(start, from);
                const std::size_t b = std::min(blockEnd, to);
                // For a block running past to, this cabinet's part says 0 uncompressed bytes and
                // the next cabinet's part says the whole block's length. A cut at 40000 in a
                // 50000-byte folder gives records (32768, 32768) and (7232, 0) here, then (10000,
                // 17232) in the next cabinet.
                const bool continues = blockEnd > to;
                PutData(data[n], stream.substr(a, b - a), continues ? 0 : blockEnd - start);
                ++blocks[n];
            }
        }

        // Files whose data lies in this cabinet, marked when they continue across it.
        std::string files;
        std::size_t fileCount = 0;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const std::size_t start = offsets[i];
            const std::size_t end = start + entries_[i].Data.size();
            const bool empty = start == end;
            // An empty file has no bytes to overlap, so it goes to the cabinet its offset lies in,
            // or to the last one when it sits at the stream's end.
            const bool inside =
                empty ? (start >= from && (start < to || !next)) : (start < to && end > from);
            if (!inside)
                continue;
            const bool before = start < from;
            const bool after = end > to;
            // The folder comes from the file's start, so a continued file's offset stays relative
            // to the folder it began in.
            const std::size_t k = folderOf(start);
            std::uint16_t folder = 0;
            if (before && after)
                folder = kPrevAndNext;
            else if (before)
                folder = kContinuedFromPrev;
            else if (after)
                folder = kContinuedToNext;
            else
                folder = static_cast<std::uint16_t>(std::find(folders.begin(), folders.end(), k) -
                                                    folders.begin());
            Put32(files, entries_[i].Data.size());
            Put32(files, start - folderStarts[k]);
            Put16(files, folder);
            // The DOS date and time are fixed, so the same entries always build the same bytes.
            Put16(files, (45u << 9) | (6u << 5) | 15u); // 2025-06-15
            Put16(files, (12u << 11) | (30u << 5));     // 12:30:00
            Put16(files, entries_[i].Attributes);
            files += entries_[i].Name;
            files += '\0';
            ++fileCount;
        }

        // Header fields in order: signature, reserved, size, reserved, file table offset,
        // reserved, version 1.3, folder count, file count, flags, set id and this cabinet's index.
        // Flag 1 says a previous cabinet is named, and flag 2 says a next one is.
        std::string head;
        head += "MSCF";
        Put32(head, 0);
        Put32(head, 0); // cabinet size, set below
        Put32(head, 0);
        Put32(head, 0); // first CFFILE, set below
        Put32(head, 0);
        head += '\x03';
        head += '\x01';
        Put16(head, folders.size());
        Put16(head, fileCount);
        Put16(head, (prev ? 1 : 0) | (next ? 2 : 0));
        Put16(head, setId_);
        Put16(head, c);
        if (prev) {
            head += BaseName(names[c - 1]) + '\0';
            // Disk names count from 1, so cabinet c's neighbours are disks c and c+2.
            head += "Disk " + std::to_string(c) + '\0';
        }
        if (next) {
            head += BaseName(names[c + 1]) + '\0';
            head += "Disk " + std::to_string(c + 2) + '\0';
        }
        std::vector<std::size_t> folderAt;
        for (std::size_t n = 0; n < folders.size(); ++n) {
            folderAt.push_back(head.size());
            Put32(head, 0); // first CFDATA, set below
            Put16(head, blocks[n]);
            Put16(head, 0); // stored
        }
        // The file table follows straight after the header and folder table, and each folder's
        // blocks follow the file table in folder order.
        Set32(head, 16, head.size());
        std::size_t dataAt = head.size() + files.size();
        for (std::size_t n = 0; n < folders.size(); ++n) {
            Set32(head, folderAt[n], dataAt);
            dataAt += data[n].size();
        }
        std::string cabinet = head + files;
        for (const std::string& d : data)
            cabinet += d;
        Set32(cabinet, 8, cabinet.size());
        cabinets.push_back(cabinet);
    }
    return cabinets;
}

std::vector<std::string> CabinetSetWriter::Write(const std::string& folder,
                                                 const std::vector<std::string>& names,
                                                 std::vector<std::size_t> cuts) const {
    // Build throws before any file is written when names or cuts are rejected; a write failure
    // part way through leaves the earlier cabinets already written.
    const std::vector<std::string> cabinets = Build(names, std::move(cuts));
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string path = folder + "/" + names[i];
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(cabinets[i].data(), static_cast<std::streamsize>(cabinets[i].size()));
        if (!out)
            throw std::runtime_error("cannot write " + path);
        paths.push_back(path);
    }
    return paths;
}

} // namespace kvtest
