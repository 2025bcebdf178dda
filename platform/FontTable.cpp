/*
 * Decides whether a file is a font by having fontconfig's FreeType query read that file directly,
 * and refreshes the font cache of the file's folder by spawning fc-cache. The add and remove
 * functions count faces first and refresh only when the file is a readable font. The remove
 * function also refreshes when the file is already gone. SpawnActions owns the file actions that
 * silence the child's output.
 */
#include "FontTable.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
// fcfreetype.h needs the declarations of fontconfig.h first.
#include <fontconfig/fcfreetype.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

extern char** environ;

namespace platform {

namespace {

// This is the deleter that lets unique_ptr release a fontconfig font set.
struct FontSetFree {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// posix_spawn_file_actions_t with its cleanup.
class SpawnActions {
public:
    SpawnActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
    ~SpawnActions() {
        if (ok_)
            ::posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    bool Ok() const { return ok_; }
    posix_spawn_file_actions_t* Get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
    bool ok_ = false;
};

} // namespace

int FontTable::FaceCount(const std::string& path) {
    // stat follows links, so a link to a regular file passes, while folders, devices and pipes
    // return 0 before fontconfig opens anything.
    if (!IsRegularFile(path))
        return 0;
    // Only this file is read: fontconfig's own configuration (and every font of the
    // system) is not loaded for it.
    std::unique_ptr<FcFontSet, FontSetFree> set(FcFontSetCreate());
    if (!set)
        return 0;
    const auto* file = reinterpret_cast<const FcChar8*>(path.c_str());
    int count = 0;
    // An id of (unsigned)-1 asks fontconfig to query every face in the file. The patterns found
    // are added to set, and the return value is how many there were.
    const unsigned int faces =
        FcFreeTypeQueryAll(file, static_cast<unsigned int>(-1), nullptr, &count, set.get());
    // A nonzero count is trusted only when patterns actually landed in the set.
    return static_cast<int>(faces > 0 && set->nfont > 0 ? faces : 0);
}

void FontTable::RefreshFolderCache(const std::string& folder) {
    SpawnActions actions;
    if (!actions.Ok())
        return;
    // Quiet: the tool's output is not ours to show.
    ::posix_spawn_file_actions_addopen(actions.Get(), 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(actions.Get(), 2, "/dev/null", O_WRONLY, 0);
    std::string tool = "fc-cache";
    // argv needs char* entries, so the tool name is held in a local string to get writable
    // storage, and the folder's text is cast.
    std::vector<char*> argv{tool.data(), const_cast<char*>(folder.c_str()), nullptr};
    pid_t child = -1;
    // posix_spawnp looks up fc-cache through PATH and passes on this process's environment.
    if (::posix_spawnp(&child, "fc-cache", actions.Get(), nullptr, argv.data(), environ) != 0)
        return; // no such tool: fontconfig rescans a changed folder on its own
    int status = 0;
    // The wait reaps the child, so the refresh has finished before the call returns; a wait
    // interrupted by a signal is repeated.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

int FontTable::AddFontResourceA(const std::string& path) {
    const int faces = FaceCount(path);
    if (faces > 0)
        RefreshFolderCache(FolderOf(path));
    return faces;
}

int FontTable::RemoveFontResourceA(const std::string& path) {
    struct stat st {};
    // A file that no longer exists counts as one face, so its folder's cache is still refreshed to
    // drop it.
    const bool gone = ::stat(path.c_str(), &st) != 0;
    const int faces = gone ? 1 : FaceCount(path);
    if (faces > 0)
        RefreshFolderCache(FolderOf(path));
    return faces;
}

} // namespace platform
