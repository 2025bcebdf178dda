/*
 * Turns stored archive values into text for listings. Date converts a day count to a calendar date
 * and time, GroupDigits and AttributeLetters render sizes and flag bits, and Printable replaces
 * control characters. Columns counts UTF-8 characters by skipping continuation bytes, and Row pads
 * each cell to a width measured in those characters. Table finds the widths from all rows itself
 * and then calls Row; List computes the widths on its own and calls Row directly, so it can stream
 * its rows.
 */
#include "TvaFormat.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

std::string TvaFormat::Date(double date, char separator) {
    // Keep far-off or broken values inside years 100..9999 rather than overflow.
    if (!std::isfinite(date)) {
        // NaN and infinity are shown as the epoch itself.
        date = 0.0;
    }
    date = std::clamp(date, -657434.0, 2958465.99998);
    // The whole part counts days; the fraction is the time of day even before 1899-12-30.
    const double whole = std::trunc(date);
    auto days = static_cast<long>(whole);
    // Example: -1.25 gives days -1 (the day before the epoch) and 0.25 × 86400 = 21600 seconds,
    // which is 06:00:00.
    auto seconds = static_cast<long>(std::llround(std::fabs(date - whole) * 86400.0));
    // Rounding can reach a full day. For example, a fraction of 0.999999 rounds to 86400 seconds,
    // which becomes 00:00:00 of the next day.
    if (seconds >= 86400) {
        seconds -= 86400;
        ++days;
    }
    using namespace std::chrono;
    const sys_days epoch = sys_days{year{1899} / December / 30};
    const year_month_day ymd{epoch + std::chrono::days{days}};
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u%c%02ld:%02ld:%02ld",
                  static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()), separator, seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return buffer;
}

// Example: with the digits "1234567" (size 7), a comma goes before i = 1 and i = 4, where (7 - i)
// % 3 == 0, giving "1,234,567". The sign is put back afterwards.
std::string TvaFormat::GroupDigits(std::int64_t value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out += ',';
        }
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}

// Always four letters. Only bits 1, 2, 4 and 32 are read; any other bits are ignored.
std::string TvaFormat::AttributeLetters(std::int32_t attributes) {
    std::string out;
    out += (attributes & 1) ? 'R' : '-';
    out += (attributes & 2) ? 'H' : '-';
    out += (attributes & 4) ? 'S' : '-';
    out += (attributes & 32) ? 'A' : '-';
    return out;
}

// Works byte by byte. Only the two-byte forms C2 80 to C2 9F are taken as C1 characters, and each
// becomes a single '?'. All other bytes, including invalid UTF-8, are copied as they are.
std::string TvaFormat::Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            out += '?';
        } else if (c == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            out += '?'; // U+0080..U+009F: NEL ends a line, CSI starts a terminal command
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Counts every byte that is not a continuation byte (10xxxxxx). For example, "é" (C3 A9) counts as
// 1, and a wide character also counts as 1.
std::size_t TvaFormat::Columns(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string TvaFormat::Table(const std::vector<std::vector<std::string>>& rows,
                             const std::vector<bool>& rightAligned) {
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        // Rows may have different lengths; widths grows to fit the longest row.
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (std::size_t i = 0; i < row.size(); ++i) {
            widths[i] = std::max(widths[i], Columns(row[i]));
        }
    }
    std::string out;
    for (const auto& row : rows) {
        out += Row(row, widths, rightAligned);
    }
    return out;
}

// A cell without a width gets no padding. Cells are joined by two spaces, and trailing spaces are
// trimmed. Example: cells "ab" and "7" with widths 4 and 3, where only the second is
// right-aligned, give "ab" + 2 spaces + 2 spaces + "  7".
std::string TvaFormat::Row(const std::vector<std::string>& cells,
                           const std::vector<std::size_t>& widths,
                           const std::vector<bool>& rightAligned) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::size_t width = i < widths.size() ? widths[i] : 0;
        const std::size_t columns = Columns(cells[i]);
        const std::string pad(width > columns ? width - columns : 0, ' ');
        const bool right = i < rightAligned.size() && rightAligned[i];
        if (i > 0) {
            line += "  ";
        }
        line += right ? pad + cells[i] : cells[i] + pad;
    }
    while (!line.empty() && line.back() == ' ') {
        line.pop_back();
    }
    return line + "\n";
}
