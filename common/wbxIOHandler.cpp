// Path tests, folder creation and profile access.
#include "wbxIOHandler.h"

#include "FolderChain.h"
#include "KnownFolders.h"
#include "ProfileFile.h"

#include <sys/stat.h>

#include <cerrno>

namespace {

bool Blank(const std::string& text) {
    return text.find_first_not_of(' ') == std::string::npos;
}

} // namespace

std::string wbxIOHandler::CleanString(const std::string& text) const {
    return text.substr(0, text.find('\0'));
}

// Names made here must stay valid on Windows too, hence the backslash and colon are
// refused although POSIX would take them.
bool wbxIOHandler::Dirable(const std::string& path, bool relative) const {
    if (path.empty())
        return false;
    if (relative == (path.front() == '/'))
        return false;
    if (path.find("//") != std::string::npos)
        return false;
    for (char c : path) {
        switch (c) {
        case '?':
        case '*':
        case '"':
        case '|':
        case '<':
        case '>':
        case ':':
        case '\\':
        case '\0':
            return false;
        default:
            break;
        }
    }
    return true;
}

bool wbxIOHandler::DirExist(const std::string& path) const {
    if (Blank(path))
        return false;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// No drive letters here: the one "drive" is the root of the file system.
bool wbxIOHandler::DriveExist(const std::string& drive) const {
    return !drive.empty() && drive.front() == '/';
}

bool wbxIOHandler::FileExist(const std::string& path) const {
    if (Blank(path))
        return false;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string wbxIOHandler::Diriz(const std::string& path) const {
    if (path.empty() || path.back() == '/')
        return path;
    return path + "/";
}

bool wbxIOHandler::MkCascadeDir(const std::string& path) const {
    try {
        const std::string cleaned = CleanString(path);
        if (Blank(cleaned))
            return false;
        const std::string folder = Diriz(cleaned);
        return DirExist(folder) || platform::MakeFolderChain(folder);
    } catch (...) {
        return false;
    }
}

std::string wbxIOHandler::GetProfile(const std::string& iniFile, const std::string& section,
                                     const std::string& key,
                                     const std::string& defaultValue) const {
    try {
        return platform::ProfileFile::Read(iniFile, section, key, defaultValue);
    } catch (...) {
        return defaultValue;
    }
}

bool wbxIOHandler::SetProfile(const std::string& iniFile, const std::string& section,
                              const std::string& key, const std::string& value) const {
    try {
        return platform::ProfileFile::Write(iniFile, section, key, value);
    } catch (...) {
        return false;
    }
}

// The Windows, system and temporary folders always exist on Windows and callers append
// names to them directly, so the separator is there even before the folder is made.
std::string wbxIOHandler::GetWinDir() const {
    try {
        return Diriz(platform::KnownFolders::Windows());
    } catch (...) {
        return {};
    }
}

std::string wbxIOHandler::GetWinSysDir() const {
    try {
        return Diriz(platform::KnownFolders::System());
    } catch (...) {
        return {};
    }
}

std::string wbxIOHandler::GetTempDir() const {
    try {
        return Diriz(platform::KnownFolders::Temp());
    } catch (...) {
        return {};
    }
}
