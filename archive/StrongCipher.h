#pragma once
// One key of a strong archive with its AEAD: XChaCha20-Poly1305 or AES-256-GCM, both
// libsodium's. Sealing and opening work in place with a detached 16-byte tag, and are
// safe to call from several threads at once on one object.
#include "SecureBytes.h"
#include "StrongBytes.h"
#include "StrongFormat.h"

#include <cstddef>

class StrongCipher {
public:
    StrongCipher() = default;
    // Ready() is false when the cipher is unknown, not available on this processor, or
    // locked memory could not be had.
    StrongCipher(strong::CipherId id, ByteSpan key);

    static bool Available(strong::CipherId id);
    // AES-256-GCM where the processor has AES and carry-less multiplication (it is the
    // faster of the two there), XChaCha20-Poly1305 elsewhere.
    static strong::CipherId Preferred();
    // Bytes of the 24-byte nonce field that the cipher uses (the rest is still bound in
    // as associated data by the records that store it).
    static std::size_t NonceSize(strong::CipherId id);
    static const char* Name(strong::CipherId id);

    bool Ready() const { return !key_.Empty(); }
    strong::CipherId Id() const { return id_; }

    void SealInPlace(unsigned char* data, std::size_t size, const unsigned char* nonce, ByteSpan ad,
                     unsigned char* tag) const;
    // False when the tag does not match: data is then not to be used.
    bool OpenInPlace(unsigned char* data, std::size_t size, const unsigned char* nonce, ByteSpan ad,
                     const unsigned char* tag) const;

private:
    strong::CipherId id_ = strong::CipherId::XChaCha20Poly1305;
    SecureBytes key_; // the key, or AES-256-GCM's expanded key schedule
};
