/*
 * Packs entries into rows. Names go into append-only text blocks, each folder path is stored once
 * and referred to by number, and the numbers sit in the row. View reads a row, or the live record
 * when one exists. Make creates such a record, whose deleter calls WriteBack; WriteBack stores the
 * values with Put and moves the row in the hash index when its name or path changed. The index
 * maps hashes of folded path and name to row numbers.
 */
#include "LEArchiveStore.h"

#include <algorithm>
#include <functional>

std::uint64_t LEArchive::Store::Texts::Append(std::string_view first, std::string_view second) {
    const std::size_t size = first.size() + second.size();
    // A new block is opened when the texts do not fit in what the last block reserved, so a block
    // never reallocates and views into it stay valid.
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < size) {
        blocks_.emplace_back();
        blocks_.back().reserve(std::max(kBlock, size));
    }
    std::string& block = blocks_.back();
    // The block number is in the high 32 bits and the offset in the low ones: block 2 at offset
    // 100 is (2 << 32) | 100.
    const std::uint64_t at = (static_cast<std::uint64_t>(blocks_.size() - 1) << 32) | block.size();
    block.append(first);
    // The listed and stored names lie back to back, so the stored name starts at nameAt +
    // nameLength.
    block.append(second);
    return at;
}

std::string_view LEArchive::Store::Texts::View(std::uint64_t at, std::uint32_t length) const {
    // Checked first so that an empty text, as in a fresh row, never indexes blocks_, which may
    // still be empty.
    if (length == 0) {
        return {};
    }
    const std::string& block = blocks_[static_cast<std::size_t>(at >> 32)];
    return std::string_view(block).substr(static_cast<std::size_t>(at & 0xFFFFFFFFu), length);
}

std::uint32_t LEArchive::Store::PathNumber(std::string_view path) {
    const std::string key(path);
    const auto found = pathNumbers.find(key);
    if (found != pathNumbers.end()) {
        return found->second;
    }
    const auto number = static_cast<std::uint32_t>(paths.size());
    paths.push_back(key);
    pathNumbers.emplace(key, number);
    return number;
}

void LEArchive::Store::Put(std::uint32_t number, const LEAFile& values) {
    Row& row = rows[number];
    // A stored name equal to the listed one counts as not shortened and is not kept.
    const bool shortened = !values.strStoredName.empty() && values.strStoredName != values.strName;
    const bool sameName =
        texts.View(row.nameAt, row.nameLength) == values.strName &&
        (shortened ? row.storedLength != 0 && texts.View(row.nameAt + row.nameLength,
                                                         row.storedLength) == values.strStoredName
                   : row.storedLength == 0);
    // A fresh row has a name length of 0 and always gets its texts written.
    if (!sameName || row.nameLength == 0) {
        // A changed name goes to the end of the texts; the old bytes stay unused.
        const std::string_view stored = shortened ? values.strStoredName : std::string_view();
        row.nameAt = texts.Append(values.strName, stored);
        row.nameLength = static_cast<std::uint32_t>(values.strName.size());
        row.storedLength = static_cast<std::uint32_t>(stored.size());
    }
    // A fresh row's path number 0 may not exist yet, hence the range check before comparing.
    if (row.path >= paths.size() || paths[row.path] != values.strPath) {
        row.path = PathNumber(values.strPath);
    }
    row.segmentStart = values.lngSegmentStart;
    // Worked: data at 1001 and header at 951 give 50, and View rebuilds 1001 - 50 = 951. An
    // unknown start, or a difference out of range, stores 0, which is read back as unknown.
    const std::int64_t header =
        values.lngEntryStart > 0 ? values.lngSegmentStart - values.lngEntryStart : 0;
    row.headerLength = header > 0 && header <= UINT32_MAX ? static_cast<std::uint32_t>(header) : 0;
    row.modified = values.datLastModify;
    row.size = values.lngSize;
    row.segmentLength = values.lngSegmentLength;
    row.sign = values.lngSign;
    row.attributes = values.intAttributes;
}

std::uint32_t LEArchive::Store::AddRow(const LEAFile& values) {
    // Row numbers are positions in rows. Each is given once and never reused.
    const auto number = static_cast<std::uint32_t>(rows.size());
    rows.emplace_back();
    Put(number, values);
    order.push_back(number);
    if (indexed) {
        IndexRow(number);
    }
    return number;
}

LEArchive::Entry LEArchive::Store::View(std::uint32_t number) const {
    Entry e;
    if (const Record record = Alive(number)) {
        // The record is the entry while it lives; its texts live as long as it does,
        // which the caller's use of the view must not outlast (see At).
        const LEAFile& f = *record;
        e.strName = f.strName;
        e.strPath = f.strPath;
        e.strStoredName = f.strStoredName;
        e.lngSize = f.lngSize;
        e.lngSegmentLength = f.lngSegmentLength;
        e.lngSegmentStart = f.lngSegmentStart;
        e.lngEntryStart = f.lngEntryStart;
        e.datLastModify = f.datLastModify;
        e.intAttributes = f.intAttributes;
        e.lngSign = f.lngSign;
        return e;
    }
    const Row& row = rows[number];
    e.strName = texts.View(row.nameAt, row.nameLength);
    e.strPath = paths[row.path];
    if (row.storedLength != 0) {
        e.strStoredName = texts.View(row.nameAt + row.nameLength, row.storedLength);
    }
    e.lngSize = row.size;
    e.lngSegmentLength = row.segmentLength;
    e.lngSegmentStart = row.segmentStart;
    e.lngEntryStart = row.headerLength != 0 ? row.segmentStart - row.headerLength : 0;
    e.datLastModify = row.modified;
    e.intAttributes = row.attributes;
    e.lngSign = row.sign;
    return e;
}

LEArchive::Record LEArchive::Store::Alive(std::uint32_t number) const {
    // When no records are alive, this check spares the map search.
    if (live.empty()) {
        return nullptr;
    }
    const auto found = live.find(number);
    // An expired weak pointer gives null, so a record that is being let go counts as gone.
    return found == live.end() ? nullptr : found->second.lock();
}

LEArchive::Record LEArchive::Store::Make(std::uint32_t number, const std::shared_ptr<Store>& self) {
    // There is at most one record per row at a time, so all holders share one object.
    if (Record record = Alive(number)) {
        return record;
    }
    const Entry e = View(number);
    auto* f = new LEAFile;
    f->strName = std::string(e.strName);
    f->strPath = std::string(e.strPath);
    f->strStoredName = std::string(e.strStoredName);
    f->lngSize = e.lngSize;
    f->lngSegmentLength = e.lngSegmentLength;
    f->lngSegmentStart = e.lngSegmentStart;
    f->lngEntryStart = e.lngEntryStart;
    f->datLastModify = e.datLastModify;
    f->intAttributes = e.intAttributes;
    f->lngSign = e.lngSign;
    const std::weak_ptr<Store> owner = self;
    // The deleter holds only a weak pointer, so a record that outlives the Store is freed without
    // writing back.
    Record record(f, [owner, number](LEAFile* gone) {
        if (const std::shared_ptr<Store> store = owner.lock()) {
            store->WriteBack(number, *gone);
        }
        delete gone;
    });
    live[number] = record;
    return record;
}

void LEArchive::Store::WriteBack(std::uint32_t number, const LEAFile& record) {
    // The expired entry is dropped first; from here on the row has no live record.
    live.erase(number);
    if (number >= rows.size() || rows[number].removed) {
        return;
    }
    const Row& row = rows[number];
    const bool renamed =
        texts.View(row.nameAt, row.nameLength) != record.strName ||
        paths[row.path] != record.strPath ||
        (row.storedLength == 0
             ? !record.strStoredName.empty() && record.strStoredName != record.strName
             : texts.View(row.nameAt + row.nameLength, row.storedLength) != record.strStoredName);
    // Unindexing must read the old name and path, so it comes before Put, and indexing comes
    // after.
    if (indexed && renamed) {
        UnindexRow(number);
    }
    Put(number, record);
    if (indexed && renamed) {
        IndexRow(number);
    }
}

std::uint64_t LEArchive::Store::KeyHash(std::string_view name, std::string_view path) {
    std::string key = LEArchive::Fold(std::string(path));
    // The NUL keeps path "a" with name "bc" apart from path "ab" with name "c".
    key += '\0';
    key += LEArchive::Fold(std::string(name));
    return std::hash<std::string>{}(key);
}

std::vector<std::uint64_t> LEArchive::Store::RowHashes(std::uint32_t number) const {
    // The row's own values, never a live record's: the index follows the rows, and a
    // record's changes reach it when they reach the row.
    const Row& row = rows[number];
    const std::string_view path = paths[row.path];
    std::vector<std::uint64_t> hashes{KeyHash(texts.View(row.nameAt, row.nameLength), path)};
    if (row.storedLength != 0) {
        const std::uint64_t stored =
            KeyHash(texts.View(row.nameAt + row.nameLength, row.storedLength), path);
        // An entry whose stored name hashes like its listed name is indexed once.
        if (stored != hashes.front()) {
            hashes.push_back(stored);
        }
    }
    return hashes;
}

void LEArchive::Store::IndexRow(std::uint32_t number) {
    for (const std::uint64_t hash : RowHashes(number)) {
        index.emplace(hash, number);
    }
}

void LEArchive::Store::UnindexRow(std::uint32_t number) {
    for (const std::uint64_t hash : RowHashes(number)) {
        const auto [first, last] = index.equal_range(hash);
        for (auto it = first; it != last; ++it) {
            if (it->second == number) {
                // Only one pair per hash is removed, since IndexRow adds each distinct hash of a
                // row once.
                index.erase(it);
                break;
            }
        }
    }
}

void LEArchive::Store::BuildIndex() {
    index.clear();
    index.reserve(order.size());
    // Walks order, not rows, so removed rows stay out of the index.
    for (const std::uint32_t number : order) {
        IndexRow(number);
    }
    indexed = true;
}

bool LEArchive::Store::Matches(std::uint32_t number, const std::string& foldedName,
                               const std::string& foldedPath) const {
    const Entry e = View(number);
    // The path must match. The name then matches if either the listed or the stored name folds
    // equal to it.
    if (LEArchive::Fold(std::string(e.strPath)) != foldedPath) {
        return false;
    }
    return LEArchive::Fold(std::string(e.strName)) == foldedName ||
           (!e.strStoredName.empty() &&
            LEArchive::Fold(std::string(e.strStoredName)) == foldedName);
}
