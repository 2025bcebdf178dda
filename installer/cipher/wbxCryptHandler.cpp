/*
 * Implements the file cipher together with byte and buffer forms of the same XOR, so each Decrypt
 * call simply runs its Encrypt twin. Process serves both directions. With a header, it refuses a
 * file that is already marked, or checks the header and scrambled key. It then streams the body
 * through a CryptReader into a CryptWorkFile, which replaces the target only after the whole body
 * was written.
 */
#include "installer/cipher/wbxCryptHandler.h"

#include "common/AnsiCodec.h"
#include "common/wbxIOHandler.h"
#include "installer/cipher/CryptKeyStream.h"
#include "installer/cipher/CryptReader.h"
#include "installer/cipher/CryptWorkFile.h"
#include "platform/FdRead.h"
#include "platform/TempNames.h"
#include "platform/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include <optional>

namespace installer {

namespace {

using platform::ReadFull;

// The key's bytes XORed with the digits of its length ("12" -> '1','2','1','2', ...).
// The same call unscrambles.
std::string Scramble(const std::string& keyAnsi) {
    // A 5-byte key gives digits "5", so every byte is XORed with '5'. A 123-byte key cycles '1',
    // '2', '3'.
    const std::string digits = std::to_string(keyAnsi.size());
    std::string out = keyAnsi;
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(out[i] ^ digits[i % digits.size()]);
    return out;
}

std::int16_t Percent(std::uint64_t done, std::uint64_t total) {
    if (total == 0)
        return 100;
    // Rounds to the nearest percent: 1 of 3 gives (100 + 1) / 3 = 33, and 2 of 3 gives 67. A zero
    // total counts as finished.
    const std::uint64_t p = (done * 100 + total / 2) / total;
    return static_cast<std::int16_t>(p > 100 ? 100 : p);
}

} // namespace

std::uint8_t wbxCryptHandler::EncryptByte(std::uint8_t b, std::uint8_t k) {
    return static_cast<std::uint8_t>(b ^ k);
}

std::uint8_t wbxCryptHandler::DecryptByte(std::uint8_t b, std::uint8_t k) {
    return EncryptByte(b, k);
}

std::vector<std::uint8_t> wbxCryptHandler::EncryptBuffer(const std::vector<std::uint8_t>& bytes,
                                                         const std::string& key) {
    const std::string low = AnsiCodec::Utf16LowBytes(key);
    if (low.empty())
        return bytes;
    std::vector<std::uint8_t> out(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i)
        out[i] =
            static_cast<std::uint8_t>(bytes[i] ^ static_cast<unsigned char>(low[i % low.size()]));
    return out;
}

std::vector<std::uint8_t> wbxCryptHandler::DecryptBuffer(const std::vector<std::uint8_t>& bytes,
                                                         const std::string& key) {
    return EncryptBuffer(bytes, key);
}

std::string wbxCryptHandler::EncryptFile(const std::string& source, const std::string& key,
                                         bool withHeader, const std::string& target) {
    return Process(true, source, key, withHeader, target);
}

std::string wbxCryptHandler::DecryptFile(const std::string& source, const std::string& key,
                                         bool withHeader, const std::string& target) {
    return Process(false, source, key, withHeader, target);
}

std::string wbxCryptHandler::get_temp() const {
    wbxIOHandler io;
    const std::string folder = io.GetTempDir();
    // A temporary folder that does not exist is made first. When it can be neither found nor made,
    // the result is "".
    if (folder.empty() || (!io.DirExist(folder) && !io.MkCascadeDir(folder)))
        return {};
    return platform::TempNames::Unique(folder, "temp_", "", true, 1);
}

const std::string& wbxCryptHandler::InstallerKey() {
    static const std::string key = "sealbound";
    return key;
}

void wbxCryptHandler::Raise(bool encrypt, std::int16_t percent) {
    // With no listener, no progress is reported. A handler's change to percent is not used after
    // the call.
    if (listener_ == nullptr)
        return;
    if (encrypt)
        listener_->EncryptProcess(percent);
    else
        listener_->DecryptProcess(percent);
}

std::string wbxCryptHandler::Process(bool encrypt, const std::string& source,
                                     const std::string& key, bool withHeader,
                                     const std::string& target) {
    // An empty key would leave the body plain under a header that claims otherwise.
    const std::string keyLow = AnsiCodec::Utf16LowBytes(key);
    if (source.empty() || keyLow.empty())
        return {};
    std::optional<std::string> headerAnsi;
    std::optional<std::string> keyAnsi;
    if (withHeader) {
        headerAnsi = AnsiCodec().Encode(header_);
        keyAnsi = AnsiCodec().Encode(key);
        if (!headerAnsi || !keyAnsi)
            return {};
    }

    // O_NONBLOCK: a pipe under the name is refused below instead of blocking here.
    platform::UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    // Anything but a regular file is refused. st_size, read from the open descriptor, is the total
    // used for progress and for the header checks.
    if (!in.Valid() || ::fstat(in.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    ::posix_fadvise(in.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    const auto total = static_cast<std::uint64_t>(st.st_size);
    const std::string dest = target.empty() ? source : target;

    std::uint64_t done = 0;
    if (withHeader && total > 0) {
        const std::string& header = *headerAnsi;
        if (encrypt) {
            // Enciphering twice would need deciphering twice; refuse instead. An empty
            // header text cannot mark anything, so it refuses nothing.
            if (!header.empty() && total >= header.size()) {
                std::string lead(header.size(), '\0');
                // pread at offset 0 leaves the file position at the start, so the reader below
                // still ciphers the whole file, these bytes included.
                const ssize_t n = ::pread(in.Get(), lead.data(), lead.size(), 0);
                if (n < 0)
                    return {};
                if (static_cast<std::size_t>(n) == lead.size() && lead == header)
                    return {};
            }
        } else {
            // Header and scrambled key are checked against what the file really holds: a
            // short or foreign file is refused before anything is written.
            const std::string expected = header + Scramble(*keyAnsi);
            if (total < expected.size())
                return {};
            std::string lead(expected.size(), '\0');
            // This read moves the file position past the header and scrambled key, so the reader
            // starts at the body and the key stream restarts there. done starts at the lead's size
            // because total includes it.
            const ssize_t n = ReadFull(in.Get(), lead.data(), lead.size());
            if (n < 0 || static_cast<std::size_t>(n) != lead.size() || lead != expected)
                return {};
            done = expected.size();
        }
    }

    CryptWorkFile out(dest);
    if (!out.Ok())
        return {};
    if (encrypt && withHeader) {
        const std::string lead = *headerAnsi + Scramble(*keyAnsi);
        if (!out.Write(lead.data(), lead.size()))
            return {};
    }

    const CryptKeyStream stream(keyLow);
    {
        CryptReader reader(in.Get(), stream);
        for (;;) {
            const unsigned char* data = nullptr;
            std::size_t size = 0;
            // On a read or write error the function returns before Commit: the work file's
            // destructor removes the partial file, and the target stays as it was.
            if (!reader.Next(data, size) || (size > 0 && !out.Write(data, size)))
                return {};
            reader.Release();
            // Progress is raised before done counts this chunk, so 100 is reported only after the
            // commit.
            if (size > 0)
                Raise(encrypt, Percent(done, total));
            done += size;
            // A chunk shorter than kChunk is the last one. A file made of whole chunks ends with
            // an empty chunk.
            if (size < CryptKeyStream::kChunk)
                break;
        }
    }
    // The reader's scope has closed by here, so its thread is joined before the source descriptor
    // is closed.
    in.Reset();
    // Carries the source's permission, set-id and sticky bits over to the new file, with the
    // file-type bits masked off.
    if (!out.Commit(st.st_mode & 07777))
        return {};
    Raise(encrypt, 100);
    return dest;
}

} // namespace installer
