/*
 * Wraps libsodium's detached AEAD calls around one key holder. The constructor keeps a copy of the
 * 32-byte key for XChaCha20-Poly1305, or precomputes AES-256-GCM's state. Either way it goes into
 * SecureBytes. On any failure key_ stays empty and Ready() is false. Sealing then writes a zero
 * tag, and opening fails. Available runs sodium_init before answering, and the constructor and
 * Preferred both call it before any other libsodium call.
 */
#include "StrongCipher.h"

#include <sodium.h>

#include <cstring>

namespace {

// Reinterprets the buffer that crypto_aead_aes256gcm_beforenm filled; only meaningful while id_ is
// Aes256Gcm.
const crypto_aead_aes256gcm_state* AesState(const SecureBytes& bytes) {
    return reinterpret_cast<const crypto_aead_aes256gcm_state*>(bytes.Data());
}

} // namespace

StrongCipher::StrongCipher(strong::CipherId id, ByteSpan key) : id_(id) {
    // A key of the wrong length or an unusable cipher leaves key_ empty, so Ready() reports the
    // failure.
    if (key.size() != strong::KeySize || !Available(id)) {
        return;
    }
    if (id == strong::CipherId::Aes256Gcm) {
        // The state is a multiple of 16 bytes, so sodium_malloc hands it out aligned.
        SecureBytes state(sizeof(crypto_aead_aes256gcm_state));
        // The state buffer is dropped on allocation or precompute failure, and key_ remains empty.
        if (state.Empty() ||
            crypto_aead_aes256gcm_beforenm(
                reinterpret_cast<crypto_aead_aes256gcm_state*>(state.Data()), key.data()) != 0) {
            return;
        }
        key_ = std::move(state);
        return;
    }
    // XChaCha20-Poly1305 has no precomputed form, so the raw key itself is kept.
    SecureBytes copy(strong::KeySize);
    if (!copy.Empty()) {
        std::memcpy(copy.Data(), key.data(), strong::KeySize);
        key_ = std::move(copy);
    }
}

bool StrongCipher::Available(strong::CipherId id) {
    // sodium_init returns a negative value only on failure; a repeated call returns 1.
    if (sodium_init() < 0) {
        return false;
    }
    switch (id) {
    case strong::CipherId::XChaCha20Poly1305:
        return true;
    case strong::CipherId::Aes256Gcm:
        return crypto_aead_aes256gcm_is_available() != 0;
    }
    // Reached for any value outside the enum, such as a cipher byte cast from a file.
    return false;
}

strong::CipherId StrongCipher::Preferred() {
    return Available(strong::CipherId::Aes256Gcm) ? strong::CipherId::Aes256Gcm
                                                  : strong::CipherId::XChaCha20Poly1305;
}

std::size_t StrongCipher::NonceSize(strong::CipherId id) {
    // Any id other than Aes256Gcm gets XChaCha20-Poly1305's size. AES-256-GCM reads only 12 of the
    // 24 nonce bytes, XChaCha20-Poly1305 all 24.
    return id == strong::CipherId::Aes256Gcm ? crypto_aead_aes256gcm_NPUBBYTES
                                             : crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
}

const char* StrongCipher::Name(strong::CipherId id) {
    return id == strong::CipherId::Aes256Gcm ? "AES-256-GCM" : "XChaCha20-Poly1305";
}

void StrongCipher::SealInPlace(unsigned char* data, std::size_t size, const unsigned char* nonce,
                               ByteSpan ad, unsigned char* tag) const {
    if (!Ready()) {
        // Nothing sealed without a key authenticates later.
        std::memset(tag, 0, strong::TagSize);
        return;
    }
    // The API requires somewhere to report the tag length, but the tag buffer is always TagSize
    // bytes and the value is not read.
    unsigned long long tagLength = 0;
    if (id_ == strong::CipherId::Aes256Gcm) {
        // Output and input are the same pointer, so the ciphertext replaces the plaintext; the
        // secret-nonce argument is unused by these constructions and passed as null.
        crypto_aead_aes256gcm_encrypt_detached_afternm(data, tag, &tagLength, data, size, ad.data(),
                                                       ad.size(), nullptr, nonce, AesState(key_));
    } else {
        crypto_aead_xchacha20poly1305_ietf_encrypt_detached(
            data, tag, &tagLength, data, size, ad.data(), ad.size(), nullptr, nonce, key_.Data());
    }
}

bool StrongCipher::OpenInPlace(unsigned char* data, std::size_t size, const unsigned char* nonce,
                               ByteSpan ad, const unsigned char* tag) const {
    if (!Ready()) {
        return false;
    }
    if (id_ == strong::CipherId::Aes256Gcm) {
        // A zero return means the tag matched; any other result is reported as false.
        return crypto_aead_aes256gcm_decrypt_detached_afternm(data, nullptr, data, size, tag,
                                                              ad.data(), ad.size(), nonce,
                                                              AesState(key_)) == 0;
    }
    return crypto_aead_xchacha20poly1305_ietf_decrypt_detached(
               data, nullptr, data, size, tag, ad.data(), ad.size(), nonce, key_.Data()) == 0;
}
