#pragma once
// One archive entry as held in memory.
#include <cstdint>
#include <string>

class LEAFile {
public:
    std::int32_t lngSign = 0;          // the host's removal mark; never stored
    std::int32_t lngSegmentLength = 0; // data bytes of the entry
    std::int64_t lngSegmentStart = 0;  // 1-based position of the first data byte in the file
    std::int16_t intAttributes = 0;
    double datLastModify = 0.0; // days since 1899-12-30, local time
    std::string strName;        // UTF-8; may be shortened for display (see lngEntryStart)
    std::int32_t lngSize = 0;
    std::string strPath; // folder path inside the archive, "\\"-separated, UTF-8

    // 1-based position of the entry header's first byte, kept by the engine so that
    // cutting and placing entries never depends on the (possibly shortened) name held
    // here. 0 when unknown (a record the host made itself).
    std::int64_t lngEntryStart = 0;
    // The full name as stored when strName is shortened for listing; else empty. Lookups
    // match either, so adding the same long-named file again replaces it instead of
    // storing a second copy, and a host can extract under the real name.
    std::string strStoredName;
};
