#pragma once
// The layout of a strong archive (docs/strong-format.md describes it byte by byte).
//
//   0      256  preamble: signature, version, cipher, chunk size, archive id, checksum
//   256    256  key slot 0 \ the master key wrapped by a password key; a change of
//   512    256  key slot 1 / password writes the free slot, then wipes the old one
//   1024  1024  commit slot 0 \ sealed: committed end, entry count, chain digest,
//   2048  1024  commit slot 1 / comment; an addition counts once its commit is written
//   4096        the entries, one after the other, up to the committed end
#include <array>
#include <cstddef>
#include <cstdint>

namespace strong {

// 0x89 keeps 7-bit channels from passing it unnoticed, CR LF and ^Z catch text-mode
// copies; none of it reads as "TVA1", so TVA 1.0 readers refuse the file.
inline constexpr std::array<unsigned char, 8> Signature = {0x89, 'T',  'V',  'S',
                                                           0x0D, 0x0A, 0x1A, 0x0A};
inline constexpr std::uint16_t VersionMajor = 1;
inline constexpr std::uint16_t VersionMinor = 0;

inline constexpr std::size_t KeySize = 32;
inline constexpr std::size_t TagSize = 16;
inline constexpr std::size_t NonceField = 24; // every stored nonce takes 24 bytes
inline constexpr std::size_t IdSize = 16;     // archive id, salts, entry salts
inline constexpr std::size_t ChecksumSize = 16;
inline constexpr std::size_t DigestSize = 32;

inline constexpr std::size_t PreambleOffset = 0;
inline constexpr std::size_t PreambleSize = 256;
inline constexpr std::size_t KeySlotOffset[2] = {256, 512};
inline constexpr std::size_t KeySlotSize = 256;
inline constexpr std::size_t CommitSlotOffset[2] = {1024, 2048};
inline constexpr std::size_t CommitSlotSize = 1024;
inline constexpr std::size_t HeaderSize = 4096; // the first entry starts here
// Header bytes that belong to no record; they must be zero, so that no byte of the
// header can change unnoticed.
inline constexpr std::size_t UnusedRanges[2][2] = {{768, 1024}, {3072, 4096}};

// Checksums cover every byte of a preamble or key slot before its last 16.
inline constexpr std::size_t ChecksummedSize = 240;

// Commit slot: nonce field, then the sealed record.
inline constexpr std::size_t CommitPlainSize = CommitSlotSize - NonceField - TagSize; // 984
inline constexpr std::size_t MaxComment = 512; // bytes of UTF-8

// Entry: nonce field and sealed head (fixed), sealed info (its length is in the head),
// then the data chunks, each its ciphertext followed by its tag.
inline constexpr std::size_t HeadPlainSize = 64;
inline constexpr std::size_t HeadBlockSize = NonceField + HeadPlainSize + TagSize; // 104
inline constexpr std::size_t InfoFixedSize = 24; // attributes, time, two text lengths
inline constexpr std::size_t MaxText = 32767;    // bytes of one stored name or path
inline constexpr std::size_t MaxInfoSize = InfoFixedSize + 2 * MaxText;
// Sizes above this could not be laid out in a file (chunk tags included).
inline constexpr std::uint64_t MaxEntrySize = std::uint64_t{1} << 60;

inline constexpr std::uint32_t MinChunkSize = 512;
inline constexpr std::uint32_t MaxChunkSize = 16u << 20;
inline constexpr std::uint32_t DefaultChunkSize = 64u << 10;

enum class CipherId : std::uint8_t {
    XChaCha20Poly1305 = 1,
    Aes256Gcm = 2,
};

inline constexpr std::uint8_t KdfArgon2id13 = 1;

} // namespace strong
