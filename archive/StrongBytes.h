/*
 * Reads and writes the little-endian fields of the strong format's records. ByteWriter appends to
 * a caller-owned vector that it holds by reference, so the vector must outlive the writer.
 * ByteReader walks a span with a cursor. Each of its reads first compares the request with Left(),
 * and on a shortfall it returns false without moving the cursor or touching the output. Take hands
 * out subspans of the reader's input rather than copies. AsBytes and AllZero are small helpers for
 * viewing text as bytes and for checking zero padding.
 */
#pragma once
// Little-endian records of the strong format: a writer that appends fields and a reader
// that takes them in order and refuses to read past its end (so no length read from a
// file is ever trusted before it has been checked against what is there).
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

using ByteSpan = std::span<const unsigned char>;

class ByteWriter {
public:
    explicit ByteWriter(std::vector<unsigned char>& out) : out_(out) {}

    void U8(std::uint8_t v) { out_.push_back(v); }
    void U16(std::uint16_t v) { Uint(v, 2); }
    void U32(std::uint32_t v) { Uint(v, 4); }
    void U64(std::uint64_t v) { Uint(v, 8); }
    // The signed value is stored as its two's-complement bit pattern, so -1 becomes eight 0xFF
    // bytes, and ByteReader::I64 turns them back into -1.
    void I64(std::int64_t v) { Uint(static_cast<std::uint64_t>(v), 8); }
    void Bytes(ByteSpan bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }
    void Text(std::string_view text) {
        const auto* p = reinterpret_cast<const unsigned char*>(text.data());
        out_.insert(out_.end(), p, p + text.size());
    }
    void Zeros(std::size_t count) { out_.insert(out_.end(), count, 0); }
    std::size_t Size() const { return out_.size(); }

private:
    // Least significant byte first: U16(0x1234) appends 0x34 then 0x12.
    void Uint(std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out_.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xFFu));
        }
    }
    std::vector<unsigned char>& out_;
};

class ByteReader {
public:
    explicit ByteReader(ByteSpan bytes) : bytes_(bytes) {}

    bool U8(std::uint8_t& v) { return Uint(v, 1); }
    bool U16(std::uint16_t& v) { return Uint(v, 2); }
    bool U32(std::uint32_t& v) { return Uint(v, 4); }
    bool U64(std::uint64_t& v) { return Uint(v, 8); }
    bool I64(std::int64_t& v) {
        std::uint64_t u = 0;
        if (!Uint(u, 8)) {
            return false;
        }
        v = static_cast<std::int64_t>(u);
        return true;
    }
    template <std::size_t N> bool Array(std::array<unsigned char, N>& out) {
        // The whole array is copied or nothing is, so a short input leaves out untouched.
        if (Left() < N) {
            return false;
        }
        std::memcpy(out.data(), bytes_.data() + pos_, N);
        pos_ += N;
        return true;
    }
    // A view of the next count bytes (valid while the underlying bytes are).
    bool Take(std::size_t count, ByteSpan& out) {
        if (Left() < count) {
            return false;
        }
        out = bytes_.subspan(pos_, count);
        pos_ += count;
        return true;
    }
    bool Skip(std::size_t count) {
        ByteSpan ignored;
        return Take(count, ignored);
    }
    // Cannot wrap, because pos_ only advances after a check that the bytes are there.
    std::size_t Left() const { return bytes_.size() - pos_; }
    std::size_t Position() const { return pos_; }

private:
    // Walks from the highest byte down so that each shift moves earlier bytes up: the bytes 34 12
    // give 0x12, then 0x1234.
    template <typename T> bool Uint(T& v, int bytes) {
        if (Left() < static_cast<std::size_t>(bytes)) {
            return false;
        }
        std::uint64_t u = 0;
        for (int i = bytes - 1; i >= 0; --i) {
            u = (u << 8) | bytes_[pos_ + static_cast<std::size_t>(i)];
        }
        v = static_cast<T>(u);
        pos_ += static_cast<std::size_t>(bytes);
        return true;
    }
    ByteSpan bytes_;
    std::size_t pos_ = 0;
};

// The span aliases the text's storage and is valid only while that storage lives.
inline ByteSpan AsBytes(std::string_view text) {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// True for an empty span.
inline bool AllZero(ByteSpan bytes) {
    for (const unsigned char b : bytes) {
        if (b != 0) {
            return false;
        }
    }
    return true;
}
