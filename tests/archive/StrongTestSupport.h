#pragma once
// What the strong-archive tests share: data sources and sinks in memory, cheap key
// derivation (so that a test opens an archive in microseconds), and short ways to add
// and extract entries.
#include "StrongArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace strongtest {

class StringSource final : public StrongSource {
public:
    explicit StringSource(std::string data) : data_(std::move(data)) {}
    std::int64_t Read(unsigned char* data, std::size_t size) override {
        const std::size_t n = std::min(size, data_.size() - pos_);
        std::memcpy(data, data_.data() + pos_, n);
        pos_ += n;
        return static_cast<std::int64_t>(n);
    }

private:
    std::string data_;
    std::size_t pos_ = 0;
};

class StringSink final : public StrongSink {
public:
    bool Write(const iovec* parts, int count) override {
        for (int i = 0; i < count; ++i) {
            data.append(static_cast<const char*>(parts[i].iov_base), parts[i].iov_len);
        }
        return true;
    }
    std::string data;
};

inline strong::CipherId Xchacha() {
    return strong::CipherId::XChaCha20Poly1305;
}

// Names the instances of a test run for each cipher.
inline std::string CipherTestName(const ::testing::TestParamInfo<strong::CipherId>& param) {
    return param.param == strong::CipherId::Aes256Gcm ? "Aes256Gcm" : "XChaCha20Poly1305";
}

// Small chunks, so that a few KiB make many of them, and the cheapest key derivation.
inline StrongCreateOptions Cheap(strong::CipherId cipher = Xchacha(), std::uint32_t chunk = 512,
                                 const std::string& comment = {}) {
    StrongCreateOptions options;
    options.cipher = cipher;
    options.chunkSize = chunk;
    options.kdf = StrongKeys::CheapestKdf();
    options.comment = comment;
    return options;
}

inline StrongEntry Meta(const std::string& path, const std::string& name, std::uint64_t size) {
    StrongEntry meta;
    meta.path = path;
    meta.name = name;
    meta.size = size;
    meta.attributes = 32;
    meta.modifiedSeconds = 1078839425; // 2004-03-09 13:37:05 UTC
    meta.modifiedNanoseconds = 250000000;
    return meta;
}

// Adds data as path\name; the new id, or 0 (with a test failure) when that failed.
inline std::uint64_t AddBytes(StrongArchive& archive, const std::string& path,
                              const std::string& name, const std::string& data) {
    StringSource source(data);
    std::uint64_t id = 0;
    const StrongResult result = archive.Add(Meta(path, name, data.size()), source, {}, &id);
    EXPECT_TRUE(result.Ok()) << result.what;
    return id;
}

inline StrongResult ExtractBytes(StrongArchive& archive, std::uint64_t id, std::string& out) {
    StringSink sink;
    const StrongResult result = archive.Extract(id, sink);
    out = std::move(sink.data);
    return result;
}

// size bytes of a xorshift sequence: every seed gives other, repeatable data.
inline std::string Data(std::size_t size, std::uint32_t seed) {
    std::string out(size, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& c : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x & 0xFF);
    }
    return out;
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace strongtest
