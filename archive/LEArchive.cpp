#include "LEArchive.h"

#include "TextFold.h"

#include <algorithm>

// Names and paths compare like registry names: by their folded form.
std::string LEArchive::Fold(const std::string& text) {
    return platform::TextFold::Fold(text);
}

std::string LEArchive::IndexKey(const std::string& name, const std::string& path) {
    std::string key = Fold(path);
    key += '\0';
    key += Fold(name);
    return key;
}

std::vector<std::string> LEArchive::IndexKeys(const LEAFile& record) {
    std::vector<std::string> keys{IndexKey(record.strName, record.strPath)};
    if (!record.strStoredName.empty() && record.strStoredName != record.strName) {
        keys.push_back(IndexKey(record.strStoredName, record.strPath));
    }
    return keys;
}

LEArchive::Record LEArchive::Add(const std::string& strName, const std::string& strPath,
                                 std::int32_t lngSize, double datLastModify,
                                 std::int16_t intAttributes, std::int64_t lngSegmentStart,
                                 std::int32_t lngSegmentLength, std::int32_t lngSign,
                                 const std::string& key) {
    auto record = std::make_shared<LEAFile>();
    record->strName = strName;
    record->strPath = strPath;
    record->lngSize = lngSize;
    record->datLastModify = datLastModify;
    record->intAttributes = intAttributes;
    record->lngSegmentStart = lngSegmentStart;
    record->lngSegmentLength = lngSegmentLength;
    record->lngSign = lngSign;
    return Add(std::move(record), key);
}

LEArchive::Record LEArchive::Add(Record record, const std::string& key) {
    if (!record) {
        return nullptr;
    }
    if (!key.empty()) {
        if (keys_.count(key) != 0) {
            return nullptr; // keys are unique
        }
        keys_.emplace(key, record);
    }
    records_.push_back(record);
    const std::uint64_t order = nextOrder_++;
    for (const std::string& key2 : IndexKeys(*record)) {
        byNameAndPath_.emplace(key2, Indexed{order, record});
    }
    return record;
}

LEArchive::Record LEArchive::Item(std::size_t index) const {
    if (index < 1 || index > records_.size()) {
        return nullptr;
    }
    return records_[index - 1];
}

LEArchive::Record LEArchive::Item(const std::string& key) const {
    const auto it = keys_.find(key);
    return it == keys_.end() ? nullptr : it->second;
}

bool LEArchive::Remove(std::size_t index) {
    if (index < 1 || index > records_.size()) {
        return false;
    }
    const Record record = records_[index - 1];
    records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(index - 1));
    for (auto it = keys_.begin(); it != keys_.end(); ++it) {
        if (it->second == record) {
            keys_.erase(it);
            break;
        }
    }
    std::size_t erased = 0;
    const std::vector<std::string> indexKeys = IndexKeys(*record);
    for (const std::string& indexKey : indexKeys) {
        const auto [first, last] = byNameAndPath_.equal_range(indexKey);
        for (auto it = first; it != last; ++it) {
            if (it->second.record == record) {
                byNameAndPath_.erase(it);
                ++erased;
                break;
            }
        }
    }
    if (erased < indexKeys.size()) {
        // The host renamed the record after adding it: look through the whole index.
        std::erase_if(byNameAndPath_,
                      [&](const auto& item) { return item.second.record == record; });
    }
    return true;
}

bool LEArchive::Remove(const std::string& key) {
    const auto it = keys_.find(key);
    if (it == keys_.end()) {
        return false;
    }
    const auto pos = std::find(records_.begin(), records_.end(), it->second);
    if (pos == records_.end()) {
        keys_.erase(it);
        return false;
    }
    return Remove(static_cast<std::size_t>(pos - records_.begin()) + 1);
}

LEArchive::Record LEArchive::Find(const std::string& name, const std::string& path,
                                  std::int64_t size) const {
    const std::string key = IndexKey(name, path);
    const auto [first, last] = byNameAndPath_.equal_range(key);
    // Several candidates are rare (duplicates); the first in collection order wins.
    const Indexed* best = nullptr;
    for (auto it = first; it != last; ++it) {
        const LEAFile& f = *it->second.record;
        // The host may have changed a record after adding it: verify the candidate.
        if (size >= 0 && f.lngSize != size) {
            continue;
        }
        const std::vector<std::string> keys = IndexKeys(f);
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
            continue;
        }
        if (!best || it->second.order < best->order) {
            best = &it->second;
        }
    }
    return best ? best->record : nullptr;
}
