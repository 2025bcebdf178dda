#pragma once
// The archive directory: an ordered, 1-based collection of entries with optional
// text keys, and a case-insensitive index on (path, name) so that lookups are
// constant time.
#include "LEAFile.h"

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class LEArchive {
public:
    using Record = std::shared_ptr<LEAFile>;

    Record Add(const std::string& strName, const std::string& strPath, std::int32_t lngSize,
               double datLastModify, std::int16_t intAttributes, std::int64_t lngSegmentStart,
               std::int32_t lngSegmentLength, std::int32_t lngSign, const std::string& key);
    Record Add(Record record, const std::string& key = {});

    Record Item(std::size_t index) const;      // 1-based; null when out of range
    Record Item(const std::string& key) const; // null when no such key
    std::size_t Count() const { return records_.size(); }
    bool Remove(std::size_t index); // 1-based
    bool Remove(const std::string& key);

    // Iteration in order (the enumerator).
    std::vector<Record>::const_iterator begin() const { return records_.begin(); }
    std::vector<Record>::const_iterator end() const { return records_.end(); }

    // First record whose name and path equal these without regard to case, and, when
    // size is not negative, whose lngSize equals it. Null when none.
    Record Find(const std::string& name, const std::string& path, std::int64_t size = -1) const;

    // Case folding used for names and paths (platform::TextFold).
    static std::string Fold(const std::string& text);

private:
    static std::string IndexKey(const std::string& name, const std::string& path);
    static std::vector<std::string> IndexKeys(const LEAFile& record);
    std::vector<Record> records_;
    std::unordered_map<std::string, Record> keys_;
    struct Indexed {
        std::uint64_t order; // insertion order, which is collection order
        Record record;
    };
    std::unordered_multimap<std::string, Indexed> byNameAndPath_;
    std::uint64_t nextOrder_ = 0;
};
