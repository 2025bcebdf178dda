#pragma once
// The key hierarchy of a strong archive, all of it libsodium's:
//   password key  = Argon2id(password, salt, costs)            (crypto_pwhash)
//   master key    = random, stored wrapped by the password key (XChaCha20-Poly1305)
//   directory key = crypto_kdf(master key, 1, "TVS1-dir")       seals heads, names, commits
//   data key      = crypto_kdf(master key, 1, "TVS1data")
//   entry key     = BLAKE2b-256 keyed by the data key over "TVS1 entry key", archive id,
//                   entry id and the entry's random salt        seals that entry's chunks
#include "SecureBytes.h"
#include "StrongBytes.h"
#include "StrongFormat.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

// Fills a buffer with random bytes; the default is libsodium's randombytes_buf. Tests
// and the documented test vectors pass a reproducible one.
using StrongRandom = std::function<void(unsigned char* data, std::size_t size)>;

struct StrongKdfParams {
    std::uint64_t opsLimit = 0; // Argon2id passes
    std::uint64_t memLimit = 0; // bytes

    bool operator==(const StrongKdfParams&) const = default;
};

// The costs an archive may ask of this machine when it is opened; an archive asking
// more is refused instead of tying up the memory or the processor.
struct StrongKdfLimits {
    std::uint64_t maxOpsLimit = 64;
    std::uint64_t maxMemLimit = std::uint64_t{1} << 30;
};

class StrongKeys {
public:
    using WrappedKey = std::array<unsigned char, strong::KeySize + strong::TagSize>;
    using Checksum = std::array<unsigned char, strong::ChecksumSize>;

    // About 0.2 s on a current desktop processor, 128 MiB of memory.
    static StrongKdfParams DefaultKdf();
    // What libsodium accepts at least (for tests and the fuzzers, never for users).
    static StrongKdfParams CheapestKdf();
    static bool KdfValid(const StrongKdfParams& params);

    static void Fill(const StrongRandom& random, unsigned char* data, std::size_t size);

    // Empty when the derivation failed (out of memory, or costs libsodium refuses).
    static SecureBytes PasswordKey(std::string_view password, ByteSpan salt,
                                   const StrongKdfParams& params);
    static SecureBytes NewMasterKey(const StrongRandom& random);
    static SecureBytes DirectoryKey(const SecureBytes& master);
    static SecureBytes DataKey(const SecureBytes& master);
    static SecureBytes EntryKey(const SecureBytes& dataKey, ByteSpan archiveId,
                                std::uint64_t entryId, ByteSpan entrySalt);

    static WrappedKey Wrap(const SecureBytes& master, const SecureBytes& passwordKey,
                           ByteSpan nonce, ByteSpan ad);
    // Empty when the wrapped key does not authenticate (a wrong password).
    static SecureBytes Unwrap(const WrappedKey& wrapped, const SecureBytes& passwordKey,
                              ByteSpan nonce, ByteSpan ad);

    // Unkeyed BLAKE2b-128: tells a damaged header apart from a wrong password.
    static Checksum Sum(ByteSpan bytes);
    // Unkeyed BLAKE2b-256 of previous || block: the chain over the entry heads.
    static std::array<unsigned char, strong::DigestSize>
    Chain(const std::array<unsigned char, strong::DigestSize>& previous, ByteSpan block);
};
