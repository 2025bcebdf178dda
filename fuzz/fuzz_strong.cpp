// Strong archives from arbitrary bytes, opened, listed, every entry extracted and tested,
// then changed (an entry removed, one added, the comment set). The first byte chooses
// what the rest is:
//   0: the archive file itself;
//   1: the plaintext of the sealed records of an archive sealed with valid keys (what a
//      writer who holds the password can put in): the commit record's fields, and for
//      each entry its head (made to fit, or taken whole from the input), its info record
//      and its data, sealed into chunks with the entry's key.
// The password is "fuzz"; opening allows only the cheapest key derivation, so a header
// asking for more costs nothing.
#include "FuzzInput.h"
#include "StrongArchive.h"
#include "StrongBytes.h"
#include "StrongChunkSealer.h"
#include "StrongCommit.h"
#include "StrongEntryRecord.h"
#include "StrongHeader.h"
#include "StrongKeys.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Opening in Exercise uses this password and so does the slot wrapped in Craft, so every crafted
// archive unlocks.
constexpr const char* Password = "fuzz";

// A sink that only counts the bytes it is given. Exercise compares that count with the listed size
// of an entry whose extraction succeeded.
class Discard final : public StrongSink {
public:
    bool Write(const iovec* parts, int count) override {
        for (int i = 0; i < count; ++i) {
            bytes += parts[i].iov_len;
        }
        return true;
    }
    std::uint64_t bytes = 0;
};

// Supplies the 1000-byte entry that Exercise adds. Each Read copies min(size, bytes left) and
// returns 0 once the string is used up.
class MemorySource final : public StrongSource {
public:
    explicit MemorySource(std::string data) : data_(std::move(data)) {}
    std::int64_t Read(unsigned char* out, std::size_t size) override {
        const std::size_t n = std::min(size, data_.size() - pos_);
        std::memcpy(out, data_.data() + pos_, n);
        pos_ += n;
        return static_cast<std::int64_t>(n);
    }

private:
    std::string data_;
    std::size_t pos_ = 0;
};

// A KeySize-byte key with every byte set to fill, so the same input always crafts the same
// archive.
SecureBytes FixedKey(unsigned char fill) {
    SecureBytes key(strong::KeySize);
    std::memset(key.Data(), fill, key.Size());
    return key;
}

// Builds an archive sealed with valid keys around plaintext records from the input, the
// way docs/strong-format.md lays it out.
std::vector<unsigned char> Craft(ByteReader& in) {
    std::uint8_t flags = 0;
    in.U8(flags);
    // Bit 0 picks AES-256-GCM only where StrongCipher reports it available, and XChaCha20-Poly1305
    // otherwise, so an input builds a sealable archive on any machine.
    const strong::CipherId cipher =
        (flags & 1) != 0 && StrongCipher::Available(strong::CipherId::Aes256Gcm)
            ? strong::CipherId::Aes256Gcm
            : strong::CipherId::XChaCha20Poly1305;
    const std::uint32_t chunkSizes[] = {512, 1024, 4096, 65536};
    StrongHeader header;
    header.preamble.cipher = cipher;
    // Bits 1 and 2 index chunkSizes. For example, flags 0x06 gives (6 >> 1) & 3 = 3, which selects
    // 65536.
    header.preamble.chunkSize = chunkSizes[(flags >> 1) & 3];
    header.preamble.archiveId.fill(0xA5);
    const SecureBytes master = FixedKey(0x11);
    StrongKeySlot& slot = header.slots[0];
    slot.state = StrongKeySlot::State::Used;
    slot.generation = 1;
    slot.kdf = StrongKeys::CheapestKdf();
    slot.salt.fill(3);
    slot.nonce.fill(4);
    // Static, so the password key is derived only once per process. Salt, password and KDF are the
    // same on every call, so the result would be too.
    static const SecureBytes passwordKey =
        StrongKeys::PasswordKey(Password, slot.salt, StrongKeys::CheapestKdf());
    // The master key is sealed under the password key with the slot nonce, and WrapAd(0) is the
    // associated data.
    slot.wrapped = StrongKeys::Wrap(master, passwordKey, slot.nonce, header.WrapAd(0));
    // The directory cipher seals heads, info records and commit records. The data key is used only
    // to derive each entry's key.
    const StrongCipher directory(cipher, StrongKeys::DirectoryKey(master).View());
    const SecureBytes dataKey = StrongKeys::DataKey(master);
    const ByteSpan archiveId = header.preamble.archiveId;

    // With flag 8 the commit record's fields come from the input instead of being made to
    // fit the entries.
    std::uint8_t override = 0;
    std::uint64_t end = 0;
    std::uint64_t count0 = 0;
    std::uint64_t nextId = 0;
    std::uint16_t commentLength = 0;
    ByteSpan comment;
    if ((flags & 8) != 0) {
        in.U8(override);
        in.U64(end);
        in.U64(count0);
        in.U64(nextId);
        in.U16(commentLength);
        // The comment is capped at what is left, so a short input yields a shorter comment rather
        // than a failure.
        in.Take(std::min<std::size_t>(commentLength, in.Left()), comment);
    }

    // The preamble and both key slots are zero-padded to HeaderSize. The commit records are copied
    // in at CommitSlotOffset after all entries are written.
    std::vector<unsigned char> file = header.EncodePreamble();
    for (int i = 0; i < 2; ++i) {
        const auto bytes = header.EncodeKeySlot(i);
        file.insert(file.end(), bytes.begin(), bytes.end());
    }
    file.resize(strong::HeaderSize, 0);

    std::array<unsigned char, strong::DigestSize> digest{};
    std::uint64_t count = 0;
    std::uint64_t previousId = 0;
    std::uint64_t nonceCounter = 0;
    // Every nonce is the pre-incremented counter, copied into a zeroed NonceField, so no two seals
    // in one archive reuse a nonce; the first call writes 1.
    auto nonce = [&](unsigned char* out) {
        std::memset(out, 0, strong::NonceField);
        std::memcpy(out, &++nonceCounter, sizeof nonceCounter);
    };
    // At most 64 entries are built, and the loop stops once the input is used up.
    while (in.Left() > 0 && count < 64) {
        std::uint8_t entryFlags = 0;
        in.U8(entryFlags);
        std::array<unsigned char, strong::HeadPlainSize> head{};
        ByteSpan raw;
        // Bit 1 takes the whole head from the input. If Take fails, the head keeps its zero bytes.
        if ((entryFlags & 2) != 0 && in.Take(head.size(), raw)) {
            std::copy(raw.begin(), raw.end(), head.begin());
        }
        std::uint16_t infoLength = 0;
        ByteSpan info;
        in.U16(infoLength);
        // An info record shorter than infoLength is accepted when the input runs out. Only a
        // failed Take ends the loop.
        if (!in.Take(std::min<std::size_t>(infoLength, in.Left()), info)) {
            break;
        }
        std::uint16_t dataLength = 0;
        ByteSpan data;
        in.U16(dataLength);
        in.Take(std::min<std::size_t>(dataLength, in.Left()), data);
        // The fitted head is laid out as id, size, info length, zero flags, 16 zero salt bytes,
        // and then the info nonce at offset 40 (8+8+4+4+16). The high nibble of entryFlags skips
        // ids: previousId 5 with entryFlags 0x30 gives id 9.
        if ((entryFlags & 2) == 0) {
            std::vector<unsigned char> fitted;
            ByteWriter w(fitted);
            w.U64(previousId + 1 + (entryFlags >> 4));
            w.U64(data.size());
            w.U32(static_cast<std::uint32_t>(info.size()));
            w.U32(0);
            w.Zeros(16);
            w.Zeros(strong::NonceField);
            nonce(fitted.data() + 40);
            std::copy(fitted.begin(), fitted.end(), head.begin());
        }
        // The head is parsed back however it was made. The info record, entry key and chunks then
        // use exactly the id, size, salt and nonce that were sealed, even when the head came from
        // the input.
        StrongEntryHead parsed;
        ByteReader h(head);
        std::uint32_t ignoredFlags = 0;
        h.U64(parsed.id);
        h.U64(parsed.size);
        h.U32(parsed.infoLength);
        h.U32(ignoredFlags);
        h.Array(parsed.salt);
        h.Array(parsed.infoNonce);

        // Each head block is its nonce, then the sealed head, then the tag. The associated data
        // binds it to the archive id and that nonce.
        const std::size_t at = file.size();
        file.resize(at + strong::HeadBlockSize);
        nonce(file.data() + at);
        std::vector<unsigned char> ad;
        ByteWriter a(ad);
        a.Text("TVS1 entry head");
        a.Bytes(archiveId);
        a.Bytes(ByteSpan(file.data() + at, strong::NonceField));
        std::copy(head.begin(), head.end(),
                  file.begin() + static_cast<std::ptrdiff_t>(at + strong::NonceField));
        directory.SealInPlace(file.data() + at + strong::NonceField, head.size(), file.data() + at,
                              ad, file.data() + at + strong::NonceField + head.size());
        // A copy of the finished block feeds the digest chain below.
        const std::array<unsigned char, strong::HeadBlockSize> block = [&] {
            std::array<unsigned char, strong::HeadBlockSize> b{};
            std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(at), b.size(), b.begin());
            return b;
        }();

        // The info record is sealed with the head's own infoNonce. Its associated data holds the
        // archive id and entry id, and it takes info size plus TagSize bytes.
        ad.clear();
        a.Text("TVS1 entry info");
        a.Bytes(archiveId);
        a.U64(parsed.id);
        const std::size_t infoAt = file.size();
        file.insert(file.end(), info.begin(), info.end());
        file.resize(file.size() + strong::TagSize);
        directory.SealInPlace(file.data() + infoAt, info.size(), parsed.infoNonce.data(), ad,
                              file.data() + infoAt + info.size());

        const std::uint32_t chunk = header.preamble.chunkSize;
        const SecureBytes entryKey =
            StrongKeys::EntryKey(dataKey, archiveId, parsed.id, parsed.salt);
        // The chunk count comes from the head's size, which need not match data.size() when the
        // head was taken from the input.
        const StrongChunkSealer sealer(cipher, entryKey, archiveId, parsed.id,
                                       StrongEntryRecord::ChunkCount(parsed.size, chunk));
        // The data is cut into sealed chunks with a tag after each. For example, 1500 bytes at 512
        // give chunks of 512, 512 and 476 for k = 0..2.
        for (std::size_t k = 0; k * chunk < data.size(); ++k) {
            const std::size_t length = std::min<std::size_t>(chunk, data.size() - k * chunk);
            const std::size_t chunkAt = file.size();
            file.insert(file.end(), data.begin() + static_cast<std::ptrdiff_t>(k * chunk),
                        data.begin() + static_cast<std::ptrdiff_t>(k * chunk + length));
            file.resize(file.size() + strong::TagSize);
            sealer.Seal(k, file.data() + chunkAt, length, file.data() + chunkAt + length);
        }
        // The digest chains every head block in file order, starting from all zeros.
        digest = StrongKeys::Chain(digest, block);
        previousId = parsed.id;
        ++count;
    }

    StrongCommit commit;
    commit.sequence = 2;
    commit.end = file.size();
    commit.count = count;
    // The fitted nextId is one past the last entry's id, or 1 when there are no entries.
    commit.nextId = previousId + 1;
    commit.digest = digest;
    commit.comment = "fuzz";
    // Each override bit replaces one fitted field with its input value, except bit 3, which clears
    // the digest.
    if ((override & 1) != 0) {
        commit.end = end;
    }
    if ((override & 2) != 0) {
        commit.count = count0;
    }
    if ((override & 4) != 0) {
        commit.nextId = nextId;
    }
    if ((override & 8) != 0) {
        commit.digest = {};
    }
    if ((override & 16) != 0) {
        commit.comment.assign(comment.begin(), comment.end());
    }
    // Slot 0 is sealed with sequence 2 and slot 1 with sequence 1. Both nonces continue the same
    // counter as the entries.
    const auto fresh = [&](int s) {
        commit.sequence = s == 0 ? 2 : 1;
        return commit.Seal(directory, archiveId, s, [&](unsigned char* out, std::size_t n) {
            std::memset(out, 0, n);
            std::memcpy(out, &++nonceCounter, std::min(n, sizeof nonceCounter));
        });
    };
    for (int s = 0; s < 2; ++s) {
        const auto bytes = fresh(s);
        std::copy(bytes.begin(), bytes.end(),
                  file.begin() + static_cast<std::ptrdiff_t>(strong::CommitSlotOffset[s]));
    }
    return file;
}

// Opens with one thread and KDF limits at the cheapest setting, so a header demanding a costly
// derivation is refused instead of run.
void Exercise(const std::string& path) {
    StrongOpenOptions options;
    options.threads = 1;
    options.limits.maxOpsLimit = StrongKeys::CheapestKdf().opsLimit;
    options.limits.maxMemLimit = StrongKeys::CheapestKdf().memLimit;
    StrongArchive archive;
    const StrongResult opened = archive.Open(path, Password, options);
    // Listing, extraction and tests run whenever the archive is open, even if Open reported a
    // problem.
    if (!archive.IsOpen()) {
        return;
    }
    std::uint64_t total = 0;
    const std::vector<StrongEntry> entries = archive.Entries();
    for (const StrongEntry& e : entries) {
        Discard sink;
        // This aborts only when an extraction succeeded yet returned a different byte count.
        // Failed extractions are expected.
        if (archive.Extract(e.id, sink).Ok() && sink.bytes != e.size) {
            std::abort(); // an entry that authenticated must come back whole
        }
        total += archive.Test(e.id).Ok() ? e.size : 0;
        // Every listed name and path must pass the entry record's validity checks, whatever the
        // input was.
        if (!StrongEntryRecord::ValidName(e.name) || !StrongEntryRecord::ValidPath(e.path)) {
            std::abort();
        }
    }
    // The volatile store keeps these reads from being optimised away.
    volatile std::uint64_t keep = total + archive.Properties().dataBytes + archive.Comment().size();
    (void)keep;
    // Changes are tried only on a fully successful, writable open.
    if (!opened.Ok() || !archive.Writable()) {
        return;
    }
    if (!entries.empty()) {
        archive.Remove({entries.front().id});
    }
    StrongEntry meta;
    meta.name = "added";
    meta.size = 1000;
    MemorySource source(std::string(1000, 'x'));
    archive.Add(meta, source);
    archive.SetComment("changed");
    archive.Close();
    const StrongResult reopened = archive.Open(path, Password, options);
    if (!reopened.Ok()) {
        // What this program wrote must open again.
        std::fprintf(stderr, "reopening failed: %s\n", reopened.what.c_str());
        std::abort();
    }
}

} // namespace

// Empty inputs are skipped. The first byte chooses between raw archive bytes and crafted records.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string path = fuzz::Scratch() + "/input.tva";
    // The previous run's file is removed first, so every run starts from its own bytes.
    std::remove(path.c_str());
    if (data[0] == 0) {
        fuzz::WriteInput("input.tva", data + 1, size - 1);
    } else {
        ByteReader in(ByteSpan(data + 1, size - 1));
        const std::vector<unsigned char> file = Craft(in);
        fuzz::WriteInput("input.tva", file.data(), file.size());
    }
    Exercise(path);
    return 0;
}
