/*
 * Builds the .reg export text of a key and all its subkeys, and writes text to a file through a
 * temporary file next to the target. AppendKey recurses through the store: it writes a bracketed
 * header, one ExportLine per value and a blank line, then does the same for each subkey. TempFile
 * owns the descriptor from mkstemp. Its destructor removes the temporary file on every early
 * return unless Keep was called. WriteFileAtomically runs the steps in a fixed order: create, set
 * mode, write everything, fsync, close, rename, keep.
 */
#include "RegExport.h"

#include "RegFormat.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace regtool {
namespace {

// An empty path names the hive itself, so the header is just the hive name. A subkey path is
// appended after a backslash.
void AppendKey(platform::RegistryStore& store, platform::Hive hive, const std::string& path,
               std::string& text) {
    const std::string root = platform::RegistryStore::HiveName(hive);
    text += "[" + (path.empty() ? root : root + "\\" + path) + "]\n";
    for (const auto& value : store.Values(hive, path)) {
        text += ExportLine(value) + "\n";
    }
    text += "\n";
    for (const auto& sub : store.SubKeys(hive, path)) {
        // For path "Software" and subkey "Test" the recursion gets "Software\Test". For an empty
        // path it gets just "Test", so no leading backslash appears.
        AppendKey(store, hive, path.empty() ? sub : path + "\\" + sub, text);
    }
}

// Closes the descriptor and removes the temporary file unless it was renamed.
class TempFile {
public:
    // mkstemp replaces the trailing X's in place, so the name is copied into a writable
    // NUL-terminated buffer and read back afterwards. A negative fd_ tells the caller that
    // creation failed.
    explicit TempFile(const std::string& target) : name_(target + ".XXXXXX") {
        std::vector<char> buf(name_.begin(), name_.end());
        buf.push_back('\0');
        fd_ = mkstemp(buf.data());
        name_ = buf.data();
    }
    ~TempFile() {
        if (fd_ >= 0) {
            close(fd_);
        }
        if (!kept_) {
            unlink(name_.c_str());
        }
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int Fd() const { return fd_; }
    const std::string& Name() const { return name_; }
    // fd_ becomes -1 whatever close returns, so the destructor never closes the same descriptor a
    // second time.
    bool Close() {
        const int rc = close(fd_);
        fd_ = -1;
        return rc == 0;
    }
    // Call this only after the rename has moved the file onto the target name, so the destructor
    // no longer unlinks it.
    void Keep() { kept_ = true; }

private:
    std::string name_;
    int fd_ = -1;
    bool kept_ = false;
};

} // namespace

std::string ExportText(platform::RegistryStore& store, platform::Hive hive,
                       const std::string& storedPath) {
    std::string text = "Windows Registry Editor Version 5.00\n\n";
    AppendKey(store, hive, storedPath, text);
    return text;
}

bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error) {
    TempFile temp(path);
    if (temp.Fd() < 0) {
        error = std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; a new export gets the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    mode_t mode = static_cast<mode_t>(0666) & ~mask;
    struct stat existing {};
    if (stat(path.c_str(), &existing) == 0) {
        mode = existing.st_mode & static_cast<mode_t>(07777);
    }
    fchmod(temp.Fd(), mode);

    std::size_t done = 0;
    // write may store fewer bytes than asked, so the loop advances by n until all of text is
    // written. EINTR retries the same write.
    while (done < text.size()) {
        const ssize_t n = write(temp.Fd(), text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = std::strerror(errno);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // The data is flushed to disk before the rename makes it visible under the target name. If
    // either step fails, the target is untouched and the destructor removes the temporary file.
    if (fsync(temp.Fd()) != 0 || !temp.Close()) {
        error = std::strerror(errno);
        return false;
    }
    if (rename(temp.Name().c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    temp.Keep();
    return true;
}

} // namespace regtool
