/*
 * Derives the keys of a strong archive with libsodium and wraps the master key for the key slots.
 * Password keys come from Argon2id after the costs are range-checked. Directory and data keys are
 * crypto_kdf subkeys of the master key under distinct contexts, and entry keys are BLAKE2b keyed
 * by the data key. A function that makes a key returns an empty SecureBytes when an input has the
 * wrong size or libsodium refuses, so callers test Empty().
 */
#include "StrongKeys.h"

#include <sodium.h>

#include <cstring>

namespace {

// The array type of context admits only a literal of exactly crypto_kdf_CONTEXTBYTES characters,
// so a context of another length does not compile. Subkey id 1 is shared, so only the context
// keeps the directory and data keys apart.
SecureBytes KdfSubkey(const SecureBytes& master,
                      const char (&context)[crypto_kdf_CONTEXTBYTES + 1]) {
    SecureBytes key(strong::KeySize);
    if (key.Empty() || master.Size() != strong::KeySize ||
        crypto_kdf_derive_from_key(key.Data(), key.Size(), 1, context, master.Data()) != 0) {
        return {};
    }
    return key;
}

} // namespace

StrongKdfParams StrongKeys::DefaultKdf() {
    // 2 passes and 128 << 20 = 134,217,728 bytes, that is 128 MiB.
    return {2, std::uint64_t{128} << 20};
}

StrongKdfParams StrongKeys::CheapestKdf() {
    return {crypto_pwhash_argon2id_OPSLIMIT_MIN, crypto_pwhash_argon2id_MEMLIMIT_MIN};
}

bool StrongKeys::KdfValid(const StrongKdfParams& params) {
    // Costs read from a header that are out of range give a plain false before crypto_pwhash is
    // reached. The upper memory bound also keeps the size_t cast in PasswordKey exact.
    return params.opsLimit >= crypto_pwhash_argon2id_OPSLIMIT_MIN &&
           params.opsLimit <= crypto_pwhash_argon2id_OPSLIMIT_MAX &&
           params.memLimit >= crypto_pwhash_argon2id_MEMLIMIT_MIN &&
           params.memLimit <= crypto_pwhash_argon2id_MEMLIMIT_MAX;
}

void StrongKeys::Fill(const StrongRandom& random, unsigned char* data, std::size_t size) {
    // A caller-given generator takes precedence. Otherwise libsodium is initialised first, which
    // does no harm when it already was.
    if (random) {
        random(data, size);
    } else if (sodium_init() >= 0) {
        randombytes_buf(data, size);
    }
}

SecureBytes StrongKeys::PasswordKey(std::string_view password, ByteSpan salt,
                                    const StrongKdfParams& params) {
    // Ties the slot's salt field to Argon2id's salt size, so a salt taken from a key slot passes
    // the size check below.
    static_assert(strong::IdSize == crypto_pwhash_SALTBYTES);
    SecureBytes key(strong::KeySize);
    if (key.Empty() || salt.size() != crypto_pwhash_SALTBYTES || !KdfValid(params) ||
        crypto_pwhash(key.Data(), key.Size(), password.data(), password.size(), salt.data(),
                      params.opsLimit, static_cast<std::size_t>(params.memLimit),
                      crypto_pwhash_ALG_ARGON2ID13) != 0) {
        return {};
    }
    return key;
}

SecureBytes StrongKeys::NewMasterKey(const StrongRandom& random) {
    SecureBytes key(strong::KeySize);
    if (!key.Empty()) {
        Fill(random, key.Data(), key.Size());
    }
    return key;
}

SecureBytes StrongKeys::DirectoryKey(const SecureBytes& master) {
    return KdfSubkey(master, "TVS1-dir");
}

SecureBytes StrongKeys::DataKey(const SecureBytes& master) {
    return KdfSubkey(master, "TVS1data");
}

SecureBytes StrongKeys::EntryKey(const SecureBytes& dataKey, ByteSpan archiveId,
                                 std::uint64_t entryId, ByteSpan entrySalt) {
    SecureBytes key(strong::KeySize);
    if (key.Empty() || dataKey.Size() != strong::KeySize) {
        return {};
    }
    // The message is the fixed text, the archive id, the entry id and the entry salt, in that
    // order. The same salt under another archive or entry id therefore gives a different key.
    std::vector<unsigned char> message;
    ByteWriter w(message);
    w.Text("TVS1 entry key");
    w.Bytes(archiveId);
    w.U64(entryId);
    w.Bytes(entrySalt);
    crypto_generichash(key.Data(), key.Size(), message.data(), message.size(), dataKey.Data(),
                       dataKey.Size());
    return key;
}

StrongKeys::WrappedKey StrongKeys::Wrap(const SecureBytes& master, const SecureBytes& passwordKey,
                                        ByteSpan nonce, ByteSpan ad) {
    WrappedKey out{};
    unsigned long long length = 0;
    if (master.Size() == strong::KeySize && passwordKey.Size() == strong::KeySize &&
        nonce.size() >= crypto_aead_xchacha20poly1305_ietf_NPUBBYTES) {
        // The output is the encrypted key followed by its tag, KeySize + TagSize bytes, which is
        // the WrappedKey size. The ad is authenticated but not stored, and only the first
        // NPUBBYTES of nonce are used.
        crypto_aead_xchacha20poly1305_ietf_encrypt(out.data(), &length, master.Data(),
                                                   master.Size(), ad.data(), ad.size(), nullptr,
                                                   nonce.data(), passwordKey.Data());
    }
    return out;
}

SecureBytes StrongKeys::Unwrap(const WrappedKey& wrapped, const SecureBytes& passwordKey,
                               ByteSpan nonce, ByteSpan ad) {
    SecureBytes master(strong::KeySize);
    unsigned long long length = 0;
    // The tag fails to verify for a wrong password key, a changed ad or damaged wrapped bytes, and
    // all three give the same empty result.
    if (master.Empty() || passwordKey.Size() != strong::KeySize ||
        nonce.size() < crypto_aead_xchacha20poly1305_ietf_NPUBBYTES ||
        crypto_aead_xchacha20poly1305_ietf_decrypt(master.Data(), &length, nullptr, wrapped.data(),
                                                   wrapped.size(), ad.data(), ad.size(),
                                                   nonce.data(), passwordKey.Data()) != 0 ||
        length != strong::KeySize) {
        return {};
    }
    return master;
}

StrongKeys::Checksum StrongKeys::Sum(ByteSpan bytes) {
    Checksum out{};
    // Without a key anyone can recompute the checksum, so it detects damage rather than deliberate
    // change.
    crypto_generichash(out.data(), out.size(), bytes.data(), bytes.size(), nullptr, 0);
    return out;
}

std::array<unsigned char, strong::DigestSize>
StrongKeys::Chain(const std::array<unsigned char, strong::DigestSize>& previous, ByteSpan block) {
    std::array<unsigned char, strong::DigestSize> out{};
    crypto_generichash_state state;
    // Hashing previous and then block in one state equals hashing their concatenation without
    // building a joined buffer. Each link thus depends on every block before it.
    crypto_generichash_init(&state, nullptr, 0, out.size());
    crypto_generichash_update(&state, previous.data(), previous.size());
    crypto_generichash_update(&state, block.data(), block.size());
    crypto_generichash_final(&state, out.data(), out.size());
    return out;
}
