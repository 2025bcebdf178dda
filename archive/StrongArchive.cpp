// Creating, opening and closing strong archives, their comment and their password.
#include "StrongArchive.h"

#include "StrongArchiveState.h"

#include "TempNames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// Gives the folder for a temporary file: "." for a bare name, "/" for a file at the root, and
// otherwise everything before the last slash; "a/b/c.tvs" gives "a/b".
std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A default result means the comment is accepted. The byte limit is tested before UTF-8 validity,
// and Create and SetComment both use this test.
StrongResult CheckComment(std::string_view comment) {
    if (comment.size() > strong::MaxComment || !StrongEntryRecord::ValidUtf8(comment)) {
        return StrongFailure(StrongStatus::InvalidArgument,
                             "A comment must be UTF-8 text of at most " +
                                 std::to_string(strong::MaxComment) + " bytes.");
    }
    return {};
}

// Fills a key slot with the master key wrapped by a key made from the password.
StrongResult FillKeySlot(StrongHeader& header, int index, std::uint32_t generation,
                         std::string_view password, const StrongKdfParams& kdf,
                         const SecureBytes& master, const StrongRandom& random) {
    // index picks the slot; callers pass 0 or 1. The slot is reset first, so no salt, nonce or
    // wrapped key from before survives.
    StrongKeySlot& slot = header.slots[static_cast<std::size_t>(index)];
    slot = {};
    slot.state = StrongKeySlot::State::Used;
    slot.generation = generation;
    slot.kdf = kdf;
    // Each fill draws a new salt and nonce from random, even when the password and the master key
    // are the same.
    StrongKeys::Fill(random, slot.salt.data(), slot.salt.size());
    StrongKeys::Fill(random, slot.nonce.data(), slot.nonce.size());
    const SecureBytes passwordKey = StrongKeys::PasswordKey(password, slot.salt, kdf);
    if (passwordKey.Empty()) {
        // On failure the slot goes back to its default, so the header never keeps a Used slot
        // without a wrapped key.
        slot = {};
        return StrongFailure(StrongStatus::IoError,
                             "The key could not be made from the password (not enough memory).");
    }
    // WrapAd(index) gives the additional data for this slot; Open passes the same index when
    // unwrapping, so a slot must be read at the index it was written for.
    slot.wrapped = StrongKeys::Wrap(master, passwordKey, slot.nonce, header.WrapAd(index));
    return {};
}

} // namespace

StrongArchive::StrongArchive() : s_(std::make_unique<State>()) {}

// Destruction takes the same path as an explicit Close.
StrongArchive::~StrongArchive() {
    Close();
}

// Only the signature bytes at offset 0 are tested; a file that is missing, unreadable or too short
// counts as not strong.
bool StrongArchive::IsStrongArchive(const std::string& path) {
    ArchiveFile file;
    unsigned char first[strong::Signature.size()] = {};
    return file.Open(path, ArchiveFile::Mode::ReadOnly) && file.ReadExact(first, sizeof first, 0) &&
           StrongHeader::HasSignature(first);
}

StrongResult StrongArchive::Create(const std::string& path, std::string_view password,
                                   const StrongCreateOptions& create,
                                   const StrongOpenOptions& open) {
    // Any archive open on this object is closed first, even when the arguments then prove invalid.
    Close();
    State& s = *s_;
    if (password.empty()) {
        return StrongFailure(StrongStatus::InvalidArgument, "The password is empty.");
    }
    if (create.chunkSize < strong::MinChunkSize || create.chunkSize > strong::MaxChunkSize ||
        !StrongKeys::KdfValid(create.kdf)) {
        return StrongFailure(StrongStatus::InvalidArgument,
                             "The chunk size or the password hashing costs are out of range.");
    }
    if (!StrongCipher::Available(create.cipher)) {
        return StrongFailure(StrongStatus::Unsupported,
                             std::string(StrongCipher::Name(create.cipher)) +
                                 " is not available on this processor.");
    }
    if (StrongResult bad = CheckComment(create.comment); !bad.Ok()) {
        return bad;
    }
    s.options = open;
    // A created archive is always writable, whatever open asked for.
    s.options.writable = true;
    s.header = {};
    s.header.preamble.cipher = create.cipher;
    s.header.preamble.chunkSize = create.chunkSize;
    StrongKeys::Fill(open.random, s.header.preamble.archiveId.data(),
                     s.header.preamble.archiveId.size());
    // A new random master key. DeriveKeys works from it, and both need locked memory.
    s.master = StrongKeys::NewMasterKey(open.random);
    if (s.master.Empty() || !s.DeriveKeys()) {
        s.Reset();
        return StrongFailure(StrongStatus::IoError, "No locked memory could be had for the keys.");
    }
    // The first password goes into slot 0 with generation 1; slot 1 keeps its default from the
    // header reset.
    if (StrongResult failed =
            FillKeySlot(s.header, 0, 1, password, create.kdf, s.master, open.random);
        !failed.Ok()) {
        s.Reset();
        return failed;
    }
    s.keySlot = 0;

    // The header goes to a new file beside the target, which then replaces whatever is
    // there in one rename: no half-made archive ever stands under the name.
    std::vector<unsigned char> bytes = s.header.EncodePreamble();
    for (int i = 0; i < 2; ++i) {
        const auto slot = s.header.EncodeKeySlot(i);
        bytes.insert(bytes.end(), slot.begin(), slot.end());
    }
    // Layout so far: the preamble, then both key slots, padded with zeros up to the first commit
    // slot offset.
    bytes.resize(strong::CommitSlotOffset[0], 0);
    StrongCommit first;
    first.comment = create.comment;
    for (int i = 0; i < 2; ++i) {
        // Both slots hold the empty state; slot 0 is the newer.
        first.sequence = i == 0 ? 1 : 0;
        const auto slot = first.Seal(s.directory, s.ArchiveId(), i, open.random);
        bytes.insert(bytes.end(), slot.begin(), slot.end());
    }
    bytes.resize(strong::HeaderSize, 0);
    // The loop left sequence at 0, from slot 1. It is set back to 1 to match slot 0, the newer
    // commit, which becomes the state in memory.
    first.sequence = 1;

    // An archive that another writer holds is not pulled away from under it.
    if (ArchiveFile existing;
        open.lock && existing.Open(path, ArchiveFile::Mode::ReadOnly) && !existing.TryLock()) {
        s.Reset();
        return StrongFailure(StrongStatus::Locked, "Another program is changing the archive.");
    }
    // The temporary file is in the target's folder, so the rename stays on one file system.
    const std::string temp = platform::TempNames::Unique(FolderOf(path), ".~tvs", ".part", true);
    ArchiveFile file;
    if (temp.empty() || !file.Open(temp, ArchiveFile::Mode::ReadWrite)) {
        // errno is saved before remove and Reset can change it.
        const int error = errno;
        if (!temp.empty()) {
            std::remove(temp.c_str());
        }
        s.Reset();
        return StrongSystemFailure(error, "The archive could not be created in its folder");
    }
    // The lock is taken on the new file's handle before the rename, and fdatasync puts the header
    // on the disk before the rename makes it the archive.
    if ((open.lock && !file.TryLock()) || !file.WriteAt(bytes.data(), bytes.size(), 0) ||
        ::fdatasync(file.Fd()) != 0 || std::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        std::remove(temp.c_str());
        s.Reset();
        return StrongSystemFailure(error, "The archive could not be created");
    }
    // Only after full success does the state take the path, the file handle and the first commit
    // from slot 0.
    s.path = path;
    s.file = std::move(file);
    s.writable = true;
    s.commit = std::move(first);
    s.commitSlot = 0;
    return {};
}

StrongResult StrongArchive::Open(const std::string& path, std::string_view password,
                                 const StrongOpenOptions& options) {
    Close();
    State& s = *s_;
    if (password.empty()) {
        return StrongFailure(StrongStatus::InvalidArgument, "The password is empty.");
    }
    s.options = options;
    // ReadWriteOrRead lets a writable request fall back to read-only; writable then follows what
    // the file allows.
    const ArchiveFile::Mode mode =
        options.writable ? ArchiveFile::Mode::ReadWriteOrRead : ArchiveFile::Mode::ReadOnly;
    if (!s.file.Open(path, mode)) {
        return StrongSystemFailure(errno, "The archive could not be opened");
    }
    s.writable = s.file.Writable();
    // Every failure after the file is open goes through fail, which resets the state before it
    // returns.
    auto fail = [&](StrongResult result) {
        s.Reset();
        return result;
    };
    std::vector<unsigned char> bytes(strong::HeaderSize);
    // A short file is not an error here: the buffer is cut to the bytes read, and Decode judges
    // them.
    const std::int64_t got = s.file.ReadAt(bytes.data(), bytes.size(), 0);
    if (got < 0) {
        return fail(StrongSystemFailure(errno, "The archive could not be read"));
    }
    bytes.resize(static_cast<std::size_t>(got));
    std::string what;
    switch (s.header.Decode(bytes, what)) {
    case StrongHeader::Verdict::Ok:
        break;
    case StrongHeader::Verdict::NotStrong:
        return fail(StrongFailure(StrongStatus::NotStrongArchive, what));
    case StrongHeader::Verdict::Unsupported:
        return fail(StrongFailure(StrongStatus::Unsupported, what));
    case StrongHeader::Verdict::Damaged:
        return fail(StrongFailure(StrongStatus::Damaged, what));
    }
    if (!StrongCipher::Available(s.header.preamble.cipher)) {
        return fail(StrongFailure(StrongStatus::Unsupported,
                                  std::string("The archive is sealed with ") +
                                      StrongCipher::Name(s.header.preamble.cipher) +
                                      ", which this processor does not offer."));
    }

    // The newer key first: after an interrupted change of password both slots hold one.
    int order[2] = {0, 1};
    // A higher generation goes first; on a tie, slot 0 is tried first.
    if (s.header.slots[1].generation > s.header.slots[0].generation) {
        std::swap(order[0], order[1]);
    }
    bool tried = false;
    std::string tooCostly;
    for (const int i : order) {
        const StrongKeySlot& slot = s.header.slots[static_cast<std::size_t>(i)];
        if (slot.state != StrongKeySlot::State::Used) {
            continue;
        }
        // Slots with invalid or too costly hashing are skipped without deriving a key. The message
        // is kept in case no slot can be tried. memLimit >> 20 turns bytes into MiB: 268435456
        // gives 256.
        if (!StrongKeys::KdfValid(slot.kdf) || slot.kdf.opsLimit > options.limits.maxOpsLimit ||
            slot.kdf.memLimit > options.limits.maxMemLimit) {
            tooCostly = "The archive's password hashing asks for " +
                        std::to_string(slot.kdf.memLimit >> 20) + " MiB and " +
                        std::to_string(slot.kdf.opsLimit) + " passes, more than allowed here.";
            continue;
        }
        const SecureBytes passwordKey = StrongKeys::PasswordKey(password, slot.salt, slot.kdf);
        // Running out of memory ends the whole open; the other slot is not tried.
        if (passwordKey.Empty()) {
            return fail(StrongFailure(StrongStatus::IoError,
                                      "The key could not be made from the password (not "
                                      "enough memory)."));
        }
        // tried records that a key was derived. A failed unwrap, meaning this slot's password did
        // not match, moves on to the next slot.
        tried = true;
        s.master = StrongKeys::Unwrap(slot.wrapped, passwordKey, slot.nonce, s.header.WrapAd(i));
        if (!s.master.Empty()) {
            s.keySlot = i;
            break;
        }
    }
    const auto state = [&](int i) { return s.header.slots[static_cast<std::size_t>(i)].state; };
    const bool slotDamaged =
        state(0) == StrongKeySlot::State::Damaged || state(1) == StrongKeySlot::State::Damaged;
    // With no key unwrapped, the verdict is chosen in this order: no key at all, a damaged slot,
    // no usable slot, and only then a wrong password.
    if (s.master.Empty()) {
        if (state(0) == StrongKeySlot::State::Empty && state(1) == StrongKeySlot::State::Empty) {
            return fail(StrongFailure(StrongStatus::Damaged, "The archive header holds no key."));
        }
        if (slotDamaged) {
            return fail(StrongFailure(StrongStatus::Damaged,
                                      "A key slot of the archive header is damaged."));
        }
        if (!tried) {
            return fail(StrongFailure(
                StrongStatus::Unsupported,
                tooCostly.empty() ? "The archive holds no key this version can use." : tooCostly));
        }
        return fail(StrongFailure(StrongStatus::WrongPassword, "The password is wrong."));
    }
    if (!s.DeriveKeys()) {
        return fail(
            StrongFailure(StrongStatus::IoError, "No locked memory could be had for the keys."));
    }
    // Only writable opens take the lock; read-only opens take none.
    if (s.writable && options.lock && !s.file.TryLock()) {
        return fail(
            StrongFailure(StrongStatus::Locked, "Another program is changing the archive."));
    }
    s.path = path;
    const StrongResult loaded = s.Load();
    // A damaged slot that did not stop the unwrap is reported after a good load, and the message
    // names the other slot.
    if (loaded.Ok() && slotDamaged) {
        s.damage =
            StrongFailure(StrongStatus::Damaged, "Key slot " + std::to_string(1 - s.keySlot) +
                                                     " of the archive header is damaged.");
    }
    // Damaged leaves the archive open but read-only and returns the damage; any other status
    // closes it.
    if (!s.damage.Ok()) {
        if (s.damage.status != StrongStatus::Damaged) {
            return fail(s.damage);
        }
        s.writable = false;
        return s.damage;
    }
    // A change of password that was stopped between writing the new key and wiping the
    // old one: opened with the new password, the old key is wiped now.
    const int other = 1 - s.keySlot;
    // The other slot is Used with a lower generation, so it holds an old key left by an
    // interrupted change of password. It is zeroed on disk and in memory. If that write fails, the
    // slot stays as it is.
    if (s.writable && state(other) == StrongKeySlot::State::Used &&
        s.header.slots[static_cast<std::size_t>(other)].generation <
            s.header.slots[static_cast<std::size_t>(s.keySlot)].generation) {
        const std::vector<unsigned char> zeros(strong::KeySlotSize, 0);
        if (s.file.WriteAt(zeros.data(), zeros.size(),
                           static_cast<std::int64_t>(strong::KeySlotOffset[other]))) {
            s.header.slots[static_cast<std::size_t>(other)] = {};
            s.Flush();
        }
    }
    return {};
}

// The destructor and the start of Create and Open all come here: the state is reset, the path is
// forgotten and pool is released.
void StrongArchive::Close() {
    s_->Reset();
    s_->path.clear();
    s_->pool.reset();
}

bool StrongArchive::IsOpen() const {
    return s_->IsOpen();
}

bool StrongArchive::Writable() const {
    return s_->IsOpen() && s_->writable;
}

const StrongResult& StrongArchive::Damage() const {
    return s_->damage;
}

const std::string& StrongArchive::Path() const {
    return s_->path;
}

const std::vector<StrongEntry>& StrongArchive::Entries() const {
    return s_->entries;
}

const StrongEntry* StrongArchive::Find(std::uint64_t id) const {
    // IndexOf is negative for an unknown id. The pointer points into entries, so it holds only
    // while entries is unchanged.
    const std::ptrdiff_t index = s_->IndexOf(id);
    return index < 0 ? nullptr : &s_->entries[static_cast<std::size_t>(index)];
}

const std::string& StrongArchive::Comment() const {
    return s_->commit.comment;
}

// Returns defaults when closed. dataBytes is the sum of entry sizes, and kdf comes from the slot
// that unwrapped the master key.
StrongProperties StrongArchive::Properties() const {
    const State& s = *s_;
    StrongProperties p;
    if (!s.IsOpen()) {
        return p;
    }
    p.versionMajor = s.header.preamble.versionMajor;
    p.versionMinor = s.header.preamble.versionMinor;
    p.cipher = s.header.preamble.cipher;
    p.chunkSize = s.header.preamble.chunkSize;
    p.kdf = s.header.slots[static_cast<std::size_t>(s.keySlot)].kdf;
    p.entryCount = s.entries.size();
    for (const auto& e : s.entries) {
        p.dataBytes += e.size;
    }
    p.committedEnd = s.commit.end;
    return p;
}

StrongResult StrongArchive::SetComment(std::string_view comment) {
    State& s = *s_;
    if (StrongResult bad = s.CanWrite(); !bad.Ok()) {
        return bad;
    }
    if (StrongResult bad = CheckComment(comment); !bad.Ok()) {
        return bad;
    }
    // A comment change is a new commit: a copy of the current one with the new text, written by
    // WriteCommit.
    StrongCommit next = s.commit;
    next.comment = std::string(comment);
    return s.WriteCommit(std::move(next));
}

StrongResult StrongArchive::ChangePassword(std::string_view password, const StrongKdfParams& kdf) {
    State& s = *s_;
    if (StrongResult bad = s.CanWrite(); !bad.Ok()) {
        return bad;
    }
    if (password.empty() || !StrongKeys::KdfValid(kdf)) {
        return StrongFailure(StrongStatus::InvalidArgument,
                             "The password is empty or its hashing costs are out of range.");
    }
    // The new key goes into the other slot, is written and flushed, and only then is the old slot
    // zeroed.
    const int old = s.keySlot;
    const int fresh = 1 - old;
    // Example: with slot 0 at generation 3, slot 1 is filled with generation 4, so Open tries it
    // first.
    const std::uint32_t generation = s.header.slots[static_cast<std::size_t>(old)].generation + 1;
    if (StrongResult failed =
            FillKeySlot(s.header, fresh, generation, password, kdf, s.master, s.options.random);
        !failed.Ok()) {
        return failed;
    }
    // The new key is on the disk before the old one goes, so a kill or a power cut in
    // between leaves an archive that opens with one password or the other.
    const std::vector<unsigned char> slot = s.header.EncodeKeySlot(fresh);
    if (!s.file.WriteAt(slot.data(), slot.size(),
                        static_cast<std::int64_t>(strong::KeySlotOffset[fresh]))) {
        const int error = errno;
        // On a failed write the slot in memory is cleared and keySlot is unchanged, so the state
        // still matches the old key.
        s.header.slots[static_cast<std::size_t>(fresh)] = {};
        return StrongSystemFailure(error, "The new key could not be written");
    }
    // keySlot moves only once the new slot is written; from here on Properties reports the new
    // kdf.
    s.keySlot = fresh;
    if (StrongResult flushed = s.Flush(); !flushed.Ok()) {
        return flushed;
    }
    const std::vector<unsigned char> zeros(strong::KeySlotSize, 0);
    if (!s.file.WriteAt(zeros.data(), zeros.size(),
                        static_cast<std::int64_t>(strong::KeySlotOffset[old]))) {
        // If the wipe fails, the archive holds both keys, and the next writable Open wipes the one
        // with the lower generation.
        return StrongSystemFailure(errno, "The old key could not be wiped");
    }
    s.header.slots[static_cast<std::size_t>(old)] = {};
    return s.Flush();
}
