#pragma once
// A strong archive: an authenticated, password-hardened container beside TVA 1.0
// (docs/strong-format.md). Everything in it is sealed: names, folders, sizes, times,
// attributes, the comment and the data, which is sealed in chunks on all cores.
//
// Every operation returns a StrongResult; nothing throws. Long operations take a
// Progress callback, called on the caller's thread, that may cancel. An addition counts
// only once its commit record is written, so a kill at any moment leaves the archive as
// it was before the addition or with the addition complete. Removal rebuilds the archive
// in a temporary file beside it and replaces it by an atomic rename. Keys live in locked
// memory and are wiped when the archive is closed.
#include "StrongCipher.h"
#include "StrongEntry.h"
#include "StrongFormat.h"
#include "StrongKeys.h"
#include "StrongStreams.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class StrongStatus {
    Ok,
    Cancelled,        // the Progress callback asked to stop; nothing was changed
    NotOpen,          // no archive is open
    NotStrongArchive, // the file does not start with the strong format's signature
    Unsupported,      // a newer version, an unknown cipher, costs above the limits
    WrongPassword,
    Damaged,  // what says what is wrong, entry which entry (when one is concerned)
    Locked,   // another writer holds the archive
    ReadOnly, // the archive was opened read-only or its file cannot be written
    NoSpace,
    IoError,         // what names the system's error
    InvalidArgument, // a name, password, comment or option that cannot be stored
    NotFound,        // no entry has that id
    SourceChanged,   // the data to add ended before the size it was given with
};

struct StrongResult {
    StrongStatus status = StrongStatus::Ok;
    std::string what;  // a sentence saying what is wrong; empty when Ok
    std::string entry; // path\name of the entry concerned, when there is one

    bool Ok() const { return status == StrongStatus::Ok; }
};

struct StrongOpenOptions {
    bool writable = true; // read and write (a file that cannot be written opens read-only)
    bool lock = true;     // hold an exclusive lock while open for writing
    bool durable = false; // flush the data to the disk before and after each commit
    unsigned threads = 0; // workers for sealing and opening chunks; 0: one per processor
    StrongKdfLimits limits;
    StrongRandom random; // empty: libsodium's random bytes
};

struct StrongCreateOptions {
    strong::CipherId cipher = StrongCipher::Preferred();
    std::uint32_t chunkSize = strong::DefaultChunkSize;
    StrongKdfParams kdf = StrongKeys::DefaultKdf();
    std::string comment;
};

struct StrongProperties {
    std::uint16_t versionMajor = 0;
    std::uint16_t versionMinor = 0;
    strong::CipherId cipher = strong::CipherId::XChaCha20Poly1305;
    std::uint32_t chunkSize = 0;
    StrongKdfParams kdf;
    std::uint64_t entryCount = 0;
    std::uint64_t dataBytes = 0;    // sum of the entries' sizes
    std::uint64_t committedEnd = 0; // bytes of the archive that hold committed state
};

class StrongArchive {
public:
    // done and total are bytes of the operation; return false to cancel.
    using Progress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

    StrongArchive();
    ~StrongArchive(); // closes
    StrongArchive(const StrongArchive&) = delete;
    StrongArchive& operator=(const StrongArchive&) = delete;

    static constexpr const char* FormatName = "TVA Strong 1.0";
    // True when the file starts with the strong format's signature (no password needed).
    static bool IsStrongArchive(const std::string& path);

    // Makes a new archive at path (replacing any file there atomically) and leaves it
    // open for writing.
    StrongResult Create(const std::string& path, std::string_view password,
                        const StrongCreateOptions& create = {}, const StrongOpenOptions& open = {});
    // Ok, or Damaged with the archive left open read-only so that the entries that
    // checked out can still be listed and extracted; any other failure leaves it closed.
    StrongResult Open(const std::string& path, std::string_view password,
                      const StrongOpenOptions& options = {});
    void Close();

    bool IsOpen() const;
    bool Writable() const;
    // Ok unless the archive was found damaged when it was opened.
    const StrongResult& Damage() const;
    const std::string& Path() const;
    const std::vector<StrongEntry>& Entries() const; // in file order
    const StrongEntry* Find(std::uint64_t id) const;
    const std::string& Comment() const;
    StrongProperties Properties() const;

    // Adds size bytes from data as a new entry; meta gives path, name, size, attributes
    // and time (its id and positions are ignored). addedId receives the new entry's id.
    StrongResult Add(const StrongEntry& meta, StrongSource& data, const Progress& progress = {},
                     std::uint64_t* addedId = nullptr);
    // Writes the entry's data to sink, each batch only after every chunk in it
    // authenticated. On failure part of the data may have gone out: write to a temporary
    // file and keep it only when the result is Ok.
    StrongResult Extract(std::uint64_t id, StrongSink& sink, const Progress& progress = {});
    // The same into a descriptor from offset 0; on failure the file is cut to 0 bytes, on
    // success to the entry's size.
    StrongResult Extract(std::uint64_t id, int fd, const Progress& progress = {});
    // Opens every chunk of the entry and discards the data.
    StrongResult Test(std::uint64_t id, const Progress& progress = {});

    StrongResult SetComment(std::string_view comment);
    // Rewrites only the key slots: the data stays sealed under the same master key.
    StrongResult ChangePassword(std::string_view password,
                                const StrongKdfParams& kdf = StrongKeys::DefaultKdf());
    // Rebuilds the archive without the given entries in a temporary file in tempFolder
    // (empty: the archive's folder, which must be on the same file system), then puts it
    // in place by an atomic rename. Until then the archive is untouched.
    StrongResult Remove(const std::vector<std::uint64_t>& ids, const Progress& progress = {},
                        const std::string& tempFolder = {});

    struct State;

private:
    std::unique_ptr<State> s_;
};
