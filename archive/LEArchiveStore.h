#pragma once
// The packed rows behind LEArchive, and the record objects made of them. Internal to
// LEArchive.
#include "LEArchive.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct LEArchive::Store {
    // Texts end to end in blocks that are never moved, so that a growing directory never
    // holds two copies of them at once.
    class Texts {
    public:
        // Stores first and second one after the other; returns where first begins.
        std::uint64_t Append(std::string_view first, std::string_view second);
        std::string_view View(std::uint64_t at, std::uint32_t length) const;

    private:
        static constexpr std::size_t kBlock = 1 << 20;
        std::vector<std::string> blocks_;
    };

    // One entry: 56 bytes plus its name in texts.
    struct Row {
        std::int64_t segmentStart = 0;
        double modified = 0.0;
        std::uint64_t nameAt = 0;       // in texts: the listed name, then the stored one
        std::uint32_t nameLength = 0;   // bytes of the listed name
        std::uint32_t storedLength = 0; // bytes of the stored name; 0: the same as listed
        std::uint32_t path = 0;         // in paths
        std::uint32_t headerLength = 0; // segmentStart - entryStart; 0: entry start unknown
        std::int32_t size = 0;
        std::int32_t segmentLength = 0;
        std::int32_t sign = 0;
        std::int16_t attributes = 0;
        bool removed = false;
    };

    std::deque<Row> rows;             // by row number, in the order added
    std::vector<std::uint32_t> order; // collection position -> row number
    Texts texts;
    std::deque<std::string> paths; // never moved: views of them stay valid
    std::unordered_map<std::string, std::uint32_t> pathNumbers;
    std::unordered_map<std::string, std::uint32_t> keys; // key -> row number

    // Records handed out and still alive, by row number; records added as objects are
    // also held here for as long as the store lives.
    std::unordered_map<std::uint32_t, std::weak_ptr<LEAFile>> live;
    std::unordered_map<std::uint32_t, Record> held;

    // Lookup by folded (path, name): built on the first lookup, kept up to date after.
    bool indexed = false;
    std::unordered_multimap<std::uint64_t, std::uint32_t> index;

    std::uint32_t AddRow(const LEAFile& values);
    void Put(std::uint32_t number, const LEAFile& values);
    Entry View(std::uint32_t number) const;
    // The live record of a row, or null.
    Record Alive(std::uint32_t number) const;
    // The row's record: the live one, or a new one that writes itself back when let go.
    Record Make(std::uint32_t number, const std::shared_ptr<Store>& self);
    // What a record that is let go leaves in its row.
    void WriteBack(std::uint32_t number, const LEAFile& record);

    std::uint32_t PathNumber(std::string_view path);
    static std::uint64_t KeyHash(std::string_view name, std::string_view path);
    std::vector<std::uint64_t> RowHashes(std::uint32_t number) const;
    void IndexRow(std::uint32_t number);
    void UnindexRow(std::uint32_t number);
    void BuildIndex();
    // Whether the row's entry is (name, path) without regard to case.
    bool Matches(std::uint32_t number, const std::string& foldedName,
                 const std::string& foldedPath) const;
};
