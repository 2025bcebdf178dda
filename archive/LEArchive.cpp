/*
 * Puts the collection's interface over a shared Store of packed rows. Add and Append put rows in.
 * Item and Find hand out records that Store::Make builds on demand and that write their changes
 * back when let go. At reads rows without making records. Text keys map to row numbers. The
 * case-folded index is built on the first Find and kept current from then on.
 */
#include "LEArchive.h"

#include "LEArchiveStore.h"
#include "TextFold.h"

#include <algorithm>

// Names and paths compare like registry names: by their folded form.
std::string LEArchive::Fold(const std::string& text) {
    return platform::TextFold::Fold(text);
}

LEArchive::LEArchive() : store_(std::make_shared<Store>()) {}

LEArchive::~LEArchive() {
    // Records still held elsewhere outlive the rows; they no longer write back.
    const std::shared_ptr<Store> store = std::move(store_);
    // The local keeps the Store alive until held is cleared, so whatever releasing a held record
    // runs still sees a whole Store. Records made here and freed later find their weak owner
    // empty.
    store->held.clear();
}

LEArchive::Record LEArchive::Add(const std::string& strName, const std::string& strPath,
                                 std::int32_t lngSize, double datLastModify,
                                 std::int16_t intAttributes, std::int64_t lngSegmentStart,
                                 std::int32_t lngSegmentLength, std::int32_t lngSign,
                                 const std::string& key) {
    // A duplicate key is refused before a row is made, so a failed Add leaves the collection as it
    // was.
    if (!key.empty() && store_->keys.count(key) != 0) {
        return nullptr; // keys are unique
    }
    LEAFile values;
    values.strName = strName;
    values.strPath = strPath;
    values.lngSize = lngSize;
    values.datLastModify = datLastModify;
    values.intAttributes = intAttributes;
    values.lngSegmentStart = lngSegmentStart;
    values.lngSegmentLength = lngSegmentLength;
    values.lngSign = lngSign;
    const std::uint32_t number = store_->AddRow(values);
    if (!key.empty()) {
        store_->keys.emplace(key, number);
    }
    return store_->Make(number, store_);
}

LEArchive::Record LEArchive::Add(Record record, const std::string& key) {
    if (!record || (!key.empty() && store_->keys.count(key) != 0)) {
        return nullptr;
    }
    const std::uint32_t number = store_->AddRow(*record);
    if (!key.empty()) {
        store_->keys.emplace(key, number);
    }
    // The caller's object is the entry from now on, as it was given.
    store_->live[number] = record;
    // live makes View and Make treat this object as the entry, and held keeps it alive until the
    // entry is removed or the collection ends.
    store_->held[number] = record;
    return record;
}

void LEArchive::Append(const LEAFile& values) {
    store_->AddRow(values);
}

std::size_t LEArchive::Count() const {
    return store_->order.size();
}

LEArchive::Record LEArchive::Item(std::size_t index) const {
    if (index < 1 || index > store_->order.size()) {
        return nullptr;
    }
    return store_->Make(store_->order[index - 1], store_);
}

LEArchive::Record LEArchive::Item(const std::string& key) const {
    const auto it = store_->keys.find(key);
    return it == store_->keys.end() ? nullptr : store_->Make(it->second, store_);
}

LEArchive::Entry LEArchive::At(std::size_t index) const {
    return store_->View(store_->order[index - 1]);
}

void LEArchive::SetSign(std::size_t index, std::int32_t lngSign) {
    const std::uint32_t number = store_->order[index - 1];
    // A live record is the entry, and its values overwrite the row when it is let go, so the sign
    // must go into the record.
    if (const Record record = store_->Alive(number)) {
        record->lngSign = lngSign;
    } else {
        store_->rows[number].sign = lngSign;
    }
}

bool LEArchive::Remove(std::size_t index) {
    Store& s = *store_;
    if (index < 1 || index > s.order.size()) {
        return false;
    }
    const std::uint32_t number = s.order[index - 1];
    s.order.erase(s.order.begin() + static_cast<std::ptrdiff_t>(index - 1));
    // Unindexed before the row is marked, while RowHashes can still read its name and path.
    if (s.indexed) {
        s.UnindexRow(number);
    }
    // The row stays in rows and its number is never reused. Once marked, a later write-back from a
    // record still held elsewhere is dropped.
    s.rows[number].removed = true;
    std::erase_if(s.keys, [number](const auto& item) { return item.second == number; });
    s.live.erase(number);
    // Last: letting go of a held record may run code of the record's other owners.
    const auto held = s.held.find(number);
    if (held != s.held.end()) {
        const Record record = std::move(held->second);
        s.held.erase(held);
    }
    return true;
}

bool LEArchive::Remove(const std::string& key) {
    const auto it = store_->keys.find(key);
    if (it == store_->keys.end()) {
        return false;
    }
    const auto pos = std::find(store_->order.begin(), store_->order.end(), it->second);
    // A key whose row is no longer in the order is dropped and reported as not found.
    if (pos == store_->order.end()) {
        store_->keys.erase(it);
        return false;
    }
    return Remove(static_cast<std::size_t>(pos - store_->order.begin()) + 1);
}

LEArchive::Record LEArchive::Find(const std::string& name, const std::string& path,
                                  std::int64_t size) const {
    Store& s = *store_;
    if (!s.indexed) {
        s.BuildIndex();
    }
    const std::string foldedName = Fold(name);
    const std::string foldedPath = Fold(path);
    // The index holds row values, so a record renamed while alive is found under its new name only
    // after it is let go. Candidates share only a hash, and Matches settles each one.
    const auto [first, last] = s.index.equal_range(Store::KeyHash(name, path));
    // Several candidates are rare (duplicates); the first in collection order wins, and
    // row numbers grow in collection order.
    bool found = false;
    std::uint32_t best = 0;
    for (auto it = first; it != last; ++it) {
        const std::uint32_t number = it->second;
        if (found && number >= best) {
            continue;
        }
        // A live record may have been changed by its holder: its values decide.
        if ((size >= 0 && s.View(number).lngSize != size) ||
            !s.Matches(number, foldedName, foldedPath)) {
            continue;
        }
        found = true;
        best = number;
    }
    return found ? s.Make(best, store_) : nullptr;
}

LEArchive::Record LEArchive::FindSame(const LEAFile& entry) const {
    Store& s = *store_;
    // Rows loaded from a file, and those added after them, lie in file order: their data
    // starts grow along the collection.
    const auto pos = std::lower_bound(s.order.begin(), s.order.end(), entry.lngSegmentStart,
                                      [&](std::uint32_t number, std::int64_t start) {
                                          return s.View(number).lngSegmentStart < start;
                                      });
    // Worked: rows starting at 23, 150 and 400 and an entry starting at 150: lower_bound stops at
    // the second row, which is taken if its size, name and path still agree. A start of 0 skips
    // this step.
    if (entry.lngSegmentStart > 0 && pos != s.order.end()) {
        const Entry e = s.View(*pos);
        if (e.lngSegmentStart == entry.lngSegmentStart && e.lngSize == entry.lngSize &&
            s.Matches(*pos, Fold(entry.strName), Fold(entry.strPath))) {
            return s.Make(*pos, store_);
        }
    }
    // Falls back to name, path and size, which gives the first such entry rather than the same
    // one.
    return Find(entry.strName, entry.strPath, entry.lngSize);
}
