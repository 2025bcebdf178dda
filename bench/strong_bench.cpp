// Bench driver for strong archives, through the container the engine uses, doing what a
// command would: open the archive with its password, then add, extract or list.
//
//   strong_bench kdf                                  seconds of one default key derivation
//   strong_bench --password-file F create ARCHIVE     a new archive with the default settings
//   strong_bench --password-file F add ARCHIVE PATH...   files, and folders with all below them
//   strong_bench --password-file F extract ARCHIVE FOLDER   every entry, folders made as stored
//   strong_bench --password-file F list ARCHIVE       path, name, size, attributes, time (TSV)
//
// Exit status 0 when the command did all its work. With STRONG_BENCH_PHASES=1 the seconds
// of the opening (the key derivation) and of the work after it go to standard error.
#include "StrongArchive.h"
#include "StrongKeys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

int Usage() {
    std::fprintf(stderr, "usage: strong_bench kdf | --password-file FILE "
                         "create|add|extract|list ARCHIVE [ARGS...]\n");
    return 2;
}

int Failed(const std::string& doing, const StrongResult& result) {
    std::fprintf(stderr, "strong_bench: %s: %s %s\n", doing.c_str(), result.entry.c_str(),
                 result.what.c_str());
    return 1;
}

bool AddFile(StrongArchive& archive, const fs::path& file, const std::string& storedPath) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        return false;
    }
    StrongEntry meta;
    meta.path = storedPath;
    meta.name = file.filename().string();
    meta.size = static_cast<std::uint64_t>(st.st_size);
    meta.attributes = 32;
    meta.modifiedSeconds = st.st_mtim.tv_sec;
    meta.modifiedNanoseconds = static_cast<std::uint32_t>(st.st_mtim.tv_nsec);
    FdSource source(fd);
    const StrongResult added = archive.Add(meta, source);
    ::close(fd);
    if (!added.Ok()) {
        Failed("add " + file.string(), added);
    }
    return added.Ok();
}

int Add(StrongArchive& archive, const std::vector<std::string>& paths) {
    for (const std::string& p : paths) {
        const fs::path top(p);
        if (!fs::is_directory(top)) {
            if (!AddFile(archive, top, "")) {
                return 1;
            }
            continue;
        }
        // Folders as the window's Add Folder Include Subfolders stores them: the folder's
        // name and the ones below it, '\'-separated.
        std::vector<fs::path> files;
        for (const auto& e : fs::recursive_directory_iterator(top)) {
            if (e.is_regular_file()) {
                files.push_back(e.path());
            }
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& f : files) {
            std::string stored = top.filename().string();
            const fs::path rel = fs::relative(f.parent_path(), top);
            if (rel != ".") {
                for (const auto& part : rel) {
                    stored += "\\" + part.string();
                }
            }
            if (!AddFile(archive, f, stored)) {
                return 1;
            }
        }
    }
    return 0;
}

int Extract(StrongArchive& archive, const fs::path& folder) {
    for (const StrongEntry& e : archive.Entries()) {
        fs::path target = folder;
        std::string part;
        for (const char c : e.path + "\\") {
            if (c == '\\') {
                if (!part.empty()) {
                    target /= part;
                }
                part.clear();
            } else {
                part += c;
            }
        }
        std::error_code ec;
        fs::create_directories(target, ec);
        // Into a temporary name, renamed only when every chunk authenticated.
        const fs::path temp = target / ("." + e.name + ".part");
        const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::fprintf(stderr, "strong_bench: cannot write %s\n", temp.c_str());
            return 1;
        }
        const StrongResult extracted = archive.Extract(e.id, fd);
        const timespec times[2] = {{e.modifiedSeconds, static_cast<long>(e.modifiedNanoseconds)},
                                   {e.modifiedSeconds, static_cast<long>(e.modifiedNanoseconds)}};
        ::futimens(fd, times);
        ::close(fd);
        if (!extracted.Ok()) {
            ::unlink(temp.c_str());
            return Failed("extract", extracted);
        }
        fs::rename(temp, target / e.name, ec);
        if (ec) {
            return 1;
        }
    }
    return 0;
}

int List(StrongArchive& archive) {
    std::string out;
    for (const StrongEntry& e : archive.Entries()) {
        const std::time_t t = e.modifiedSeconds;
        std::tm local{};
        localtime_r(&t, &local);
        char when[32];
        std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", &local);
        out += e.path + "\t" + e.name + "\t" + std::to_string(e.size) + "\t" +
               std::to_string(e.attributes) + "\t" + when + "\n";
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "kdf") {
        const std::array<unsigned char, 16> salt{};
        const auto start = std::chrono::steady_clock::now();
        const SecureBytes key = StrongKeys::PasswordKey("bench", salt, StrongKeys::DefaultKdf());
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::printf("%.6f\n", took.count());
        return key.Empty() ? 1 : 0;
    }
    if (args.size() < 4 || args[0] != "--password-file") {
        return Usage();
    }
    std::string password;
    std::getline(std::ifstream(args[1]), password);
    const std::string command = args[2];
    const std::string path = args[3];
    StrongArchive archive;
    if (command == "create") {
        const StrongResult made = archive.Create(path, password);
        return made.Ok() ? 0 : Failed("create", made);
    }
    StrongOpenOptions options;
    options.writable = command == "add";
    const auto start = std::chrono::steady_clock::now();
    const StrongResult opened = archive.Open(path, password, options);
    if (!opened.Ok()) {
        return Failed("open", opened);
    }
    const auto openedAt = std::chrono::steady_clock::now();
    int status = 2;
    if (command == "add" && args.size() >= 5) {
        status = Add(archive, {args.begin() + 4, args.end()});
    } else if (command == "extract" && args.size() == 5) {
        status = Extract(archive, args[4]);
    } else if (command == "list" && args.size() == 4) {
        status = List(archive);
    } else {
        return Usage();
    }
    if (std::getenv("STRONG_BENCH_PHASES") != nullptr) {
        const std::chrono::duration<double> open = openedAt - start;
        const std::chrono::duration<double> work = std::chrono::steady_clock::now() - openedAt;
        std::fprintf(stderr, "open %.3f s, %s %.3f s\n", open.count(), command.c_str(),
                     work.count());
    }
    return status;
}
