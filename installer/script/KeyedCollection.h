#pragma once
// A 1-based ordered list of owned records with optional text keys, the shape every
// installer collection shares. Keys compare without regard to ASCII case; a key may be
// used once. Records keep their address until removed, so pointers handed out by Add
// and Item stay valid while the record is in the list.
#include "platform/PlainText.h"
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace installer {

template <typename Record> class KeyedCollection {
    struct Entry {
        std::unique_ptr<Record> record;
        std::string key;
    };

public:
    // 1-based; 0 when the list is empty.
    std::size_t Count() const { return items_.size(); }

    // nullptr for an index outside 1..Count().
    Record* Item(std::size_t index) const {
        if (index < 1 || index > items_.size())
            return nullptr;
        return items_[index - 1].record.get();
    }
    // nullptr for an empty or unknown key.
    Record* Item(const std::string& key) const {
        std::size_t at = Find(key);
        return at == npos ? nullptr : items_[at].record.get();
    }

    bool Remove(std::size_t index) {
        if (index < 1 || index > items_.size())
            return false;
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index - 1));
        return true;
    }
    bool Remove(const std::string& key) {
        std::size_t at = Find(key);
        if (at == npos)
            return false;
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(at));
        return true;
    }

    // For-each over the records in order (the enumeration of the collection).
    class Iterator {
    public:
        using Inner = typename std::vector<Entry>::const_iterator;
        explicit Iterator(Inner at) : at_(at) {}
        Record& operator*() const { return *at_->record; }
        Record* operator->() const { return at_->record.get(); }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator==(const Iterator& other) const { return at_ == other.at_; }
        bool operator!=(const Iterator& other) const { return at_ != other.at_; }

    private:
        Inner at_;
    };
    Iterator begin() const { return Iterator(items_.begin()); }
    Iterator end() const { return Iterator(items_.end()); }

protected:
    // Appends under key (none when empty). A key already in use is refused with nullptr
    // and nothing is added: silently keeping two records under one key would make
    // Item(key) pick one of them arbitrarily.
    Record* Append(std::unique_ptr<Record> record, const std::string& key) {
        if (!key.empty() && Find(key) != npos)
            return nullptr;
        Record* raw = record.get();
        items_.push_back(Entry{std::move(record), key});
        return raw;
    }

private:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    std::size_t Find(const std::string& key) const {
        if (key.empty())
            return npos;
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (platform::PlainText::SameIgnoringAsciiCase(items_[i].key, key))
                return i;
        }
        return npos;
    }

    std::vector<Entry> items_;
};

} // namespace installer
