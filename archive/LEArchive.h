#pragma once
// The archive directory: an ordered, 1-based collection of entries with optional text
// keys and a case-insensitive lookup on (path, name).
//
// A directory can hold millions of entries, so they are not kept as one object each:
// every entry is a packed row (its numbers, its name in one shared text buffer, its
// folder path shared with the other entries of that folder), which takes little more
// memory than the entry header in the file. A record object (LEAFile) is made when a
// caller asks for one, and it is the entry while it lives: what the caller changes in it
// is seen by the collection at once, and stays when the record is let go. Listings read
// the rows through At() without making records at all.
#include "LEAFile.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

class LEArchive {
public:
    using Record = std::shared_ptr<LEAFile>;

    LEArchive();
    ~LEArchive();
    LEArchive(const LEArchive&) = delete;
    LEArchive& operator=(const LEArchive&) = delete;

    Record Add(const std::string& strName, const std::string& strPath, std::int32_t lngSize,
               double datLastModify, std::int16_t intAttributes, std::int64_t lngSegmentStart,
               std::int32_t lngSegmentLength, std::int32_t lngSign, const std::string& key);
    // Takes this very object into the collection (it is kept for the collection's life).
    Record Add(Record record, const std::string& key = {});
    // Appends an entry with these values; no record object is made or kept.
    void Append(const LEAFile& values);

    Record Item(std::size_t index) const;      // 1-based; null when out of range
    Record Item(const std::string& key) const; // null when no such key
    std::size_t Count() const;
    bool Remove(std::size_t index); // 1-based
    bool Remove(const std::string& key);

    // An entry's values without a record. Its texts stay valid as long as the collection,
    // except those of an entry whose record is alive: they are the record's own, valid
    // until the record changes or is let go. Use them at once.
    struct Entry {
        std::string_view strName;
        std::string_view strPath;
        std::string_view strStoredName; // empty unless strName is shortened for listing
        std::int32_t lngSize = 0;
        std::int32_t lngSegmentLength = 0;
        std::int64_t lngSegmentStart = 0;
        std::int64_t lngEntryStart = 0;
        double datLastModify = 0.0;
        std::int16_t intAttributes = 0;
        std::int32_t lngSign = 0;
    };
    Entry At(std::size_t index) const; // 1-based, within Count()
    void SetSign(std::size_t index, std::int32_t lngSign);

    // Iteration in order (the enumerator); each step hands out the entry's record.
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Record;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Record;
        Iterator(const LEArchive* archive, std::size_t index) : archive_(archive), index_(index) {}
        Record operator*() const { return archive_->Item(index_ + 1); }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++index_;
            return before;
        }
        bool operator==(const Iterator& other) const { return index_ == other.index_; }
        bool operator!=(const Iterator& other) const { return index_ != other.index_; }

    private:
        const LEArchive* archive_;
        std::size_t index_;
    };
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, Count()); }

    // First record whose name and path equal these without regard to case, and, when
    // size is not negative, whose lngSize equals it. Null when none.
    Record Find(const std::string& name, const std::string& path, std::int64_t size = -1) const;
    // The record that holds this entry: the one with its data start, when that one still
    // has its name, path and size; else Find. Among entries of one name this is the very
    // entry the caller took from the collection, not merely the first of that name.
    Record FindSame(const LEAFile& entry) const;

    // Case folding used for names and paths (platform::TextFold).
    static std::string Fold(const std::string& text);

private:
    struct Store;
    std::shared_ptr<Store> store_;
};
