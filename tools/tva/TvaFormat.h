#pragma once
// Texts of tva's listings: dates, sizes, attributes and column alignment.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TvaFormat {
public:
    // A stored date (days since 1899-12-30, local time) as "YYYY-MM-DD" + separator +
    // "HH:MM:SS".
    static std::string Date(double date, char separator);
    // 1234567 -> "1,234,567".
    static std::string GroupDigits(std::int64_t value);
    // Attribute bits as letters: R read-only, H hidden, S system, A archive.
    static std::string AttributeLetters(std::int32_t attributes);
    // A stored name or path made safe for one line of output: control characters (C0,
    // DEL and the C1 range in UTF-8) become "?", so that no name can end a line, split
    // a tab-separated field or move the terminal's cursor.
    static std::string Printable(std::string_view text);
    // Characters of a UTF-8 text, for alignment.
    static std::size_t Columns(std::string_view text);
    // Rows of cells as an aligned table; rightAligned marks columns aligned right.
    static std::string Table(const std::vector<std::vector<std::string>>& rows,
                             const std::vector<bool>& rightAligned);
    // One line of such a table, for columns of the given widths (in characters).
    static std::string Row(const std::vector<std::string>& cells,
                           const std::vector<std::size_t>& widths,
                           const std::vector<bool>& rightAligned);
};
