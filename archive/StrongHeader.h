#pragma once
// The fixed part of a strong archive's header: the preamble (signature, version, cipher,
// chunk size, archive id) and the two key slots, each holding the master key wrapped by
// a password key. Plain records, each closed by a checksum, so that a damaged header is
// told apart from a wrong password.
#include "StrongBytes.h"
#include "StrongFormat.h"
#include "StrongKeys.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct StrongPreamble {
    std::uint16_t versionMajor = strong::VersionMajor;
    std::uint16_t versionMinor = strong::VersionMinor;
    strong::CipherId cipher = strong::CipherId::XChaCha20Poly1305;
    std::uint32_t chunkSize = strong::DefaultChunkSize;
    std::array<unsigned char, strong::IdSize> archiveId{};
};

struct StrongKeySlot {
    enum class State { Empty, Used, Damaged, Unsupported };
    State state = State::Empty;
    std::uint32_t generation = 0; // 0 when not used
    StrongKdfParams kdf;
    std::array<unsigned char, strong::IdSize> salt{};
    std::array<unsigned char, strong::NonceField> nonce{};
    StrongKeys::WrappedKey wrapped{};
};

class StrongHeader {
public:
    enum class Verdict { Ok, NotStrong, Unsupported, Damaged };

    // Reads the preamble and the key slots from the first HeaderSize bytes of a file
    // (fewer when the file is shorter). what says what is wrong unless Ok. A damaged or
    // unknown key slot is not an error here: its state says so, and the other slot may
    // still hold the key.
    Verdict Decode(ByteSpan header, std::string& what);

    std::vector<unsigned char> EncodePreamble() const;
    std::vector<unsigned char> EncodeKeySlot(int index) const;
    // What the wrapped master key of a slot is bound to: the whole preamble (as it was
    // read, so bytes a later minor version may use count too) and the slot's own fields
    // before its nonce.
    std::vector<unsigned char> WrapAd(int index) const;

    // True when the data starts with the strong format's signature.
    static bool HasSignature(ByteSpan firstBytes);

    StrongPreamble preamble;
    std::array<StrongKeySlot, 2> slots;

private:
    std::vector<unsigned char> readPreamble_; // the preamble as decoded
};
