/*
 * Builds the per-test sandbox: a fresh folder under the starting temporary folder, with HOME, the
 * XDG folders and TMPDIR pointed into it, plus small helpers for commands, times and shell
 * quoting. The constructor saves each listed variable before changing it and the destructor
 * restores them, so sandboxes nest. The one made in main wraps the whole run, and SandboxTest
 * makes and destroys another around each test. Destroying a sandbox restores the environment
 * first, then deletes its tree.
 */
#include "Sandbox.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace kvtest {
namespace {

// Every variable saved and restored. The two *_DIRS lists are saved but never changed, and
// TVA_PASSWORD is removed for the sandbox's lifetime.
const char* const kVariables[] = {"HOME",           "XDG_DATA_HOME",   "XDG_CONFIG_HOME",
                                  "XDG_CACHE_HOME", "XDG_STATE_HOME",  "XDG_DATA_DIRS",
                                  "XDG_CONFIG_DIRS", "XDG_RUNTIME_DIR", "TMPDIR",
                                  "TVA_PASSWORD"};

std::string BaseTemp() {
    // The folder the test program was started with; never the sandbox of another test.
    static const std::string base = [] {
        const char* t = std::getenv("TMPDIR");
        std::string b = (t && *t) ? t : "/tmp";
        return b;
    }();
    return base;
}

} // namespace

Sandbox::Sandbox() {
    std::string pattern = BaseTemp() + "/kvtest-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated copy.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
        // Nothing has been saved or changed yet, so throwing here leaves the environment as it
        // was.
        throw std::runtime_error("cannot make a sandbox folder under " + BaseTemp());
    }
    root_ = buf.data();
    for (const char* name : kVariables) {
        const char* v = std::getenv(name);
        // nullopt records an unset variable, so the destructor unsets it again instead of setting
        // it to empty.
        saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
    }
    const std::string home = root_ + "/home";
    const std::map<std::string, std::string> values = {
        {"HOME", home},
        {"XDG_DATA_HOME", home + "/.local/share"},
        {"XDG_CONFIG_HOME", home + "/.config"},
        {"XDG_CACHE_HOME", home + "/.cache"},
        {"XDG_STATE_HOME", home + "/.local/state"},
        {"XDG_RUNTIME_DIR", root_ + "/run"},
        {"TMPDIR", root_ + "/tmp"},
    };
    for (const auto& [name, value] : values) {
        // Each folder is made before its variable names it.
        fs::create_directories(value);
        setenv(name.c_str(), value.c_str(), 1);
    }
    // The runtime folder is made owner-only, as XDG_RUNTIME_DIR requires.
    chmod((root_ + "/run").c_str(), 0700);
    unsetenv("TVA_PASSWORD");
}

Sandbox::~Sandbox() {
    for (const auto& [name, value] : saved_) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    std::error_code ec;
    // Read-only files and folders made by a test must not stop the clean-up.
    for (auto it = fs::recursive_directory_iterator(root_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Adds owner rwx to every entry so that folders a test made read-only, such as mode 0555,
        // can be emptied. The error_code overloads keep the destructor from throwing.
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(root_, ec);
}

// Plain concatenation, so Path("") ends in a slash.
std::string Sandbox::Path(const std::string& relative) const { return root_ + "/" + relative; }

std::string Sandbox::WriteFile(const std::string& relative, const std::string& bytes) const {
    const std::string path = Path(relative);
    // Missing parent folders are made, and the file is truncated and written in binary, byte for
    // byte.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string Sandbox::ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Made in SetUp, after the process sandbox, and reset in TearDown, so each test sees a new tree
// and the next one starts from restored variables.
void SandboxTest::SetUp() { box_.emplace(); }
void SandboxTest::TearDown() { box_.reset(); }

CommandResult RunCommand(const std::string& commandLine) {
    CommandResult r;
    FILE* p = popen(commandLine.c_str(), "r");
    if (!p) {
        return r;
    }
    char buf[4096];
    size_t n;
    // Only stdout is captured, read until end of file; stderr goes wherever the test program's
    // goes.
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) {
        r.out.append(buf, n);
    }
    int st = pclose(p);
    // A command killed by a signal, or one popen could not start, gives -1.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // -1 lets mktime decide whether daylight saving applies; month 1 becomes tm_mon 0.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

std::string ShellQuote(const std::string& text) {
    std::string q = "'";
    for (char c : text) {
        if (c == '\'') {
            // A quote ends the quoted run, adds an escaped quote and reopens the run, so it's
            // becomes 'it'\''s'.
            q += "'\\''";
        } else {
            q += c;
        }
    }
    return q + "'";
}

} // namespace kvtest
