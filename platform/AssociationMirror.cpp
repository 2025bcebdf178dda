/*
 * Mirrors file types from the per-user registry store into freedesktop files, so a file manager
 * can open them with the registered command. Registered reads each ".ext" key that leads to a type
 * with a non-blank open command, and groups extensions of one type under one mirror name. Refresh
 * holds an exclusive lock across processes while it writes one shared-mime-info package and one
 * hidden desktop entry per type, removes marked files whose types are gone, and rewrites our lines
 * in mimeapps.list. It then runs the desktop database tools, but only for what changed. Ownership
 * rests on the "kv-" name prefix plus the mark string inside each file: a file without the mark is
 * never overwritten or deleted.
 */
#include "AssociationMirror.h"

#include "FolderChain.h"

#include "KnownFolders.h"
#include "PlainText.h"
#include "RegistryStore.h"
#include "ShortcutFile.h"
#include "UniqueDir.h"
#include "UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace platform {

namespace {

// Our MIME types are this prefix plus the mirror name, e.g. "kv-tvafile" becomes
// "application/x-kv-tvafile"; UpdateMimeApps recognises our mimeapps.list keys by this prefix
// followed by "kv-".
constexpr const char* kMimePrefix = "application/x-";

bool MakeFolders(const std::string& path) {
    return MakeFolderChain(path, {}, 0755);
}

// stat follows links, so a link to a regular file reads through; a missing path, a folder or an
// unreadable file gives false, and callers use Exists to tell "absent" from "occupied by something
// else".
bool ReadWhole(const std::string& path, std::string& bytes) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    bytes = ss.str();
    return true;
}

// lstat, not stat: a dangling symlink still counts as present, so nothing is created where a link
// of that name lies.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// When text is shorter than the prefix, compare checks the whole text against the prefix, which is
// unequal, so the result is false without reading past the end.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Used for attribute values and element text alike, so all five XML specials are escaped; bytes at
// or above 0x80 pass unchanged, keeping UTF-8 intact, while newline and carriage return are
// dropped with the other control bytes.
std::string XmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            if (byte >= 0x20 || c == '\t')
                out += c; // other control characters are not allowed in XML 1.0
        }
    }
    return out;
}

// An extension usable in a glob: no separators, no glob syntax, no control characters.
bool UsableExtension(const std::string& extension) {
    // The extension ends up inside a glob pattern "*.ext", so an empty one would match every file.
    if (extension.empty())
        return false;
    for (char c : extension) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == '/' || c == '\\' || c == '*' || c == '?' ||
            c == '[' || c == ']')
            return false;
    }
    return true;
}

// A DefaultIcon value ("file,index") as an icon for the desktop: only image files are of use.
std::string IconOf(const std::string& value) {
    std::string file = value;
    const std::size_t comma = file.rfind(',');
    if (comma != std::string::npos)
        file = file.substr(0, comma);
    file = PlainText::TrimBlanks(file);
    if (file.size() >= 2 && file.front() == '"' && file.back() == '"')
        file = file.substr(1, file.size() - 2);
    if (file.empty())
        return {};
    file = ShortcutFile::HostProgram(file);
    std::string lower;
    for (char c : file)
        lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    const bool image =
        EndsWith(lower, ".png") || EndsWith(lower, ".svg") || EndsWith(lower, ".xpm");
    struct stat st {};
    if (!image || file.front() != '/' || ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return file;
}

// Runs a desktop tool, output discarded; whether it exists or succeeds does not matter.
void RunQuietly(const std::vector<std::string>& argv) {
    // A failed fork is ignored, like a missing tool.
    const pid_t child = ::fork();
    if (child < 0)
        return;
    if (child == 0) {
        // In the child, all three standard streams go to /dev/null; execvp searches PATH, and the
        // child exits with 127 when the tool cannot be started.
        const int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            ::dup2(devnull, STDIN_FILENO);
            ::dup2(devnull, STDOUT_FILENO);
            ::dup2(devnull, STDERR_FILENO);
        }
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execvp(args.front(), args.data());
        ::_exit(127);
    }
    // The parent waits for the tool to finish, retrying when a signal interrupts the wait, so no
    // zombie is left behind and later steps run after the tool is done.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

// Our file: "kv-" name with the given suffix and our mark inside.
bool IsOurs(const std::string& path, const std::string& mark) {
    // The mark may sit anywhere in the content; folders and unreadable files never count as ours.
    std::string bytes;
    return ReadWhole(path, bytes) && bytes.find(mark) != std::string::npos;
}

// Writes bytes unless the file already holds them; a file there without our mark is
// left alone. True when the file was written.
bool WriteOurs(const std::string& path, const std::string& bytes, const std::string& mark,
               unsigned mode) {
    // Outcomes: a regular file with identical bytes or without our mark is left alone (false); any
    // other existing entry is left alone (false); otherwise, whether the path is absent or holds
    // our older content, the file is replaced atomically.
    std::string current;
    if (ReadWhole(path, current)) {
        if (current == bytes || current.find(mark) == std::string::npos)
            return false;
    } else if (Exists(path)) {
        return false; // a folder or link of that name is not ours
    }
    return ShortcutFile::WriteFileAtomically(path, bytes, mode);
}

// Removes our files of this suffix whose names are not wanted. True when one went.
bool RemoveStale(const std::string& folder, const std::string& suffix, const std::string& mark,
                 const std::set<std::string>& wanted) {
    // Example: "kv-tvafile.xml" has stem "kv-tvafile"; it is removed only when that stem is not in
    // wanted and the file holds the mark. An unreadable folder removes nothing.
    bool removed = false;
    std::vector<std::string> stale;
    {
        UniqueDir dir(folder);
        if (!dir.Get())
            return false;
        while (const dirent* entry = ::readdir(dir.Get())) {
            const std::string name = entry->d_name;
            if (!StartsWith(name, "kv-") || !EndsWith(name, suffix))
                continue;
            const std::string stem = name.substr(0, name.size() - suffix.size());
            if (wanted.count(stem) == 0 && IsOurs(folder + "/" + name, mark))
                stale.push_back(folder + "/" + name);
        }
    }
    for (const std::string& path : stale)
        removed = ::unlink(path.c_str()) == 0 || removed;
    return removed;
}

} // namespace

std::string AssociationMirror::PackagesFolder() {
    return KnownFolders::DataHome() + "/mime/packages";
}
std::string AssociationMirror::ApplicationsFolder() {
    return KnownFolders::Programs();
}
std::string AssociationMirror::MimeAppsList() {
    return KnownFolders::ConfigHome() + "/mimeapps.list";
}

// The name is lowercased (ASCII only); letters, digits and ". + _ -" are kept and every other byte
// becomes '-'. Example: "Tva File" gives "kv-tva-file", while "..." has no letter or digit left
// and gives empty.
std::string AssociationMirror::MirrorName(const std::string& typeName) {
    std::string out;
    bool any = false;
    for (char c : typeName) {
        char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        const bool keep = (lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9') ||
                          lower == '.' || lower == '+' || lower == '_' || lower == '-';
        out += keep ? lower : '-';
        any = any || ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9'));
    }
    return any ? "kv-" + out : std::string();
}

std::vector<AssociationMirror::FileType> AssociationMirror::Registered() {
    RegistryStore& store = RegistryStore::ForUser();
    std::map<std::string, FileType> byName;
    // Only subkeys of the root shaped ".ext" with a usable extension are considered; their default
    // value must be a non-empty string naming the type.
    for (const std::string& key : store.SubKeys(Hive::ClassesRoot, "")) {
        if (key.size() < 2 || key.front() != '.' || !UsableExtension(key.substr(1)))
            continue;
        const auto type = store.GetValue(Hive::ClassesRoot, key, "");
        if (!type || type->type != RegType::Sz || type->data.empty())
            continue;
        const std::string& typeName = type->data;
        const std::string name = MirrorName(typeName);
        // The type name is joined with "\\Shell\\Open\\command" below, so a backslash inside it
        // would address a different key.
        if (name.empty() || typeName.find('\\') != std::string::npos)
            continue;
        const auto command =
            store.GetValue(Hive::ClassesRoot, typeName + "\\Shell\\Open\\command", "");
        if (!command || command->type != RegType::Sz ||
            PlainText::TrimBlanks(command->data).empty())
            continue;
        // Extensions of one type share one entry: ".tva" and ".tvb" both naming "tvafile" give a
        // single FileType with Extensions {tva, tvb}. When a different type name maps to the same
        // mirror name, the type seen first in SubKeys order keeps it.
        auto found = byName.find(name);
        if (found == byName.end()) {
            FileType entry;
            entry.Name = name;
            entry.MimeType = kMimePrefix + name;
            entry.TypeName = typeName;
            const auto description = store.GetValue(Hive::ClassesRoot, typeName, "");
            entry.Description =
                description && description->type == RegType::Sz ? description->data : std::string();
            const auto icon = store.GetValue(Hive::ClassesRoot, typeName + "\\DefaultIcon", "");
            entry.Icon = icon && icon->type == RegType::Sz ? IconOf(icon->data) : std::string();
            entry.Command = command->data;
            found = byName.emplace(name, entry).first;
        } else if (found->second.TypeName != typeName) {
            continue; // two type names with one mirror name: the first keeps it
        }
        found->second.Extensions.push_back(key.substr(1));
    }
    // byName is a std::map, so the result is ordered by mirror name.
    std::vector<FileType> out;
    for (auto& [name, type] : byName)
        out.push_back(std::move(type));
    return out;
}

// The mark follows the XML declaration as a comment; the comment element falls back to the type
// name when there is no description, and each extension gets its own glob.
std::string AssociationMirror::PackageText(const FileType& type) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    text += std::string(kPackageMark) + "\n";
    text += "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    text += "  <mime-type type=\"" + XmlEscape(type.MimeType) + "\">\n";
    const std::string comment = type.Description.empty() ? type.TypeName : type.Description;
    text += "    <comment>" + XmlEscape(comment) + "</comment>\n";
    for (const std::string& extension : type.Extensions)
        text += "    <glob pattern=\"*." + XmlEscape(extension) + "\"/>\n";
    text += "  </mime-type>\n";
    text += "</mime-info>\n";
    return text;
}

std::string AssociationMirror::DesktopText(const FileType& type) {
    // An empty Exec line makes the whole text empty; Refresh then leaves this type out, and any
    // earlier files for it are removed as stale.
    const std::string exec = ShortcutFile::ExecLine(type.Command, "%f");
    if (exec.empty())
        return {};
    const std::string name = type.Description.empty() ? type.TypeName : type.Description;
    std::string text = "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Version=1.0\n";
    text += "Name=" + ShortcutFile::EscapeValue(name) + "\n";
    text += "Exec=" + ShortcutFile::EscapeValue(exec) + "\n";
    text += "MimeType=" + type.MimeType + ";\n";
    if (!type.Icon.empty())
        text += "Icon=" + ShortcutFile::EscapeValue(type.Icon) + "\n";
    text += "NoDisplay=true\n";
    text += "Terminal=false\n";
    text += std::string(kDesktopMark) + "\n";
    return text;
}

// The [Default Applications] lines of the mirror: ours ("application/x-kv-x=kv-x.desktop")
// are set or removed, every other line stays as it is. A default the user chose for one
// of our types is kept.
bool AssociationMirror::UpdateMimeApps(const std::vector<FileType>& types) {
    // A missing list is fine, but a folder or other non-regular entry at that path stops the
    // update.
    const std::string path = MimeAppsList();
    std::string current;
    const bool existed = ReadWhole(path, current);
    if (!existed && Exists(path))
        return false;

    std::map<std::string, std::string> wanted; // mime type -> desktop id
    for (const FileType& type : types)
        wanted[type.MimeType] = type.Name + ".desktop";

    std::vector<std::string> lines;
    {
        std::istringstream in(current);
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
    }
    const std::string section = "[Default Applications]";
    std::vector<std::string> out;
    std::set<std::string> settled;
    bool inDefaults = false;
    int defaultsSeen = 0;
    std::ptrdiff_t insertAt = -1; // after the last line of the first defaults section
    // Each line is copied through except our own default entries. Carriage returns are stripped,
    // so a CRLF file comes back with plain newlines.
    for (std::string line : lines) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string trimmed = PlainText::TrimBlanks(line);
        if (!trimmed.empty() && trimmed.front() == '[') {
            // Every section header switches the state; only the first [Default Applications]
            // section receives the new lines.
            inDefaults = trimmed == section;
            out.push_back(line);
            if (inDefaults && ++defaultsSeen == 1)
                insertAt = static_cast<std::ptrdiff_t>(out.size());
            continue;
        }
        if (inDefaults) {
            const std::size_t eq = trimmed.find('=');
            const std::string key =
                eq == std::string::npos ? "" : PlainText::TrimBlanks(trimmed.substr(0, eq));
            // A key with our prefix whose value is exactly our desktop id was written by us.
            // Example: "application/x-kv-tvafile=kv-tvafile.desktop;" is written out once if that
            // type is still wanted; it is dropped when the type is gone or when it is a repeat.
            if (StartsWith(key, std::string(kMimePrefix) + "kv-")) {
                std::string value = PlainText::TrimBlanks(trimmed.substr(eq + 1));
                while (!value.empty() && value.back() == ';')
                    value.pop_back();
                const std::string ours = key.substr(std::string(kMimePrefix).size()) + ".desktop";
                if (value == ours) {
                    auto want = wanted.find(key);
                    if (want != wanted.end() && settled.insert(key).second)
                        out.push_back(key + "=" + want->second + ";");
                    continue; // ours and no longer wanted (or a duplicate): dropped
                }
                // Any other value is the user's choice: it is kept as written, and settled stops
                // us from adding our own line for that type.
                settled.insert(key); // the user's own choice
            }
            out.push_back(line);
            // insertAt follows the last non-blank line of the first defaults section, so added
            // lines go before any blank lines that trail it.
            if (defaultsSeen == 1 && !trimmed.empty())
                insertAt = static_cast<std::ptrdiff_t>(out.size());
            continue;
        }
        out.push_back(line);
    }
    std::vector<std::string> added;
    for (const auto& [mime, desktop] : wanted) {
        if (settled.count(mime) == 0)
            added.push_back(mime + "=" + desktop + ";");
    }
    if (!added.empty()) {
        // With no defaults section at all, one is appended, separated from earlier content by a
        // blank line.
        if (insertAt < 0) {
            if (!out.empty() && !PlainText::TrimBlanks(out.back()).empty())
                out.push_back("");
            out.push_back(section);
            insertAt = static_cast<std::ptrdiff_t>(out.size());
        }
        out.insert(out.begin() + insertAt, added.begin(), added.end());
    }
    std::string text;
    for (const std::string& line : out)
        text += line + "\n";
    // Nothing is written when the text is unchanged, and a missing list is never created just to
    // hold nothing.
    if (text == current || (!existed && added.empty()))
        return false;
    // The config folder is created only when there is something to write.
    if (!MakeFolders(KnownFolders::ConfigHome()))
        return false;
    return ShortcutFile::WriteFileAtomically(path, text, 0644);
}

bool AssociationMirror::Refresh() {
    RegistryStore& store = RegistryStore::ForUser();
    if (!store.Usable())
        return false; // an unreadable registry must not look like "every type removed"

    // One refresh at a time, across processes, so mimeapps.list edits never cross.
    const std::string root = KnownFolders::Root();
    if (!MakeFolders(root))
        return false;
    // O_CLOEXEC keeps the lock descriptor out of the tools that RunQuietly starts.
    UniqueFd lock(
        ::open((root + "/association-mirror.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock.Get() < 0)
        return false;
    // Blocks until any other refresh releases the lock, retrying when a signal interrupts the
    // wait.
    while (::flock(lock.Get(), LOCK_EX) != 0 && errno == EINTR) {
    }

    const std::vector<FileType> types = Registered();
    const std::string packages = PackagesFolder();
    const std::string applications = ApplicationsFolder();
    std::set<std::string> packageNames;
    std::set<std::string> desktopNames;
    std::vector<FileType> mirrored;
    bool mimeChanged = false;
    bool desktopChanged = false;
    for (const FileType& type : types) {
        const std::string desktop = DesktopText(type);
        if (desktop.empty())
            continue;
        const std::string packagePath = packages + "/" + type.Name + ".xml";
        const std::string desktopPath = applications + "/" + type.Name + ".desktop";
        // A file of that name that we did not write keeps the type out of the mirror.
        if ((Exists(packagePath) && !IsOurs(packagePath, kPackageMark)) ||
            (Exists(desktopPath) && !IsOurs(desktopPath, kDesktopMark)))
            continue;
        // If the folders cannot be made, the type's names are not recorded, so any earlier files
        // for it count as stale.
        if (!MakeFolders(packages) || !MakeFolders(applications))
            continue;
        // WriteOurs sits first in each "||", so every type is written even after an earlier change
        // has set the flag.
        mimeChanged = WriteOurs(packagePath, PackageText(type), kPackageMark, 0644) || mimeChanged;
        desktopChanged = WriteOurs(desktopPath, desktop, kDesktopMark, 0644) || desktopChanged;
        // Names are recorded even when nothing was written, so unchanged files are not taken for
        // stale ones.
        packageNames.insert(type.Name);
        desktopNames.insert(type.Name);
        mirrored.push_back(type);
    }
    mimeChanged = RemoveStale(packages, ".xml", kPackageMark, packageNames) || mimeChanged;
    desktopChanged =
        RemoveStale(applications, ".desktop", kDesktopMark, desktopNames) || desktopChanged;
    // Only types that passed every check above get a default-application line.
    const bool listChanged = UpdateMimeApps(mirrored);

    const std::string mimeRoot = KnownFolders::DataHome() + "/mime";
    // Each database tool runs only when its part changed and its folder exists; a missing or
    // failing tool changes nothing here.
    if (mimeChanged && Exists(mimeRoot))
        RunQuietly({"update-mime-database", mimeRoot});
    if ((desktopChanged || listChanged) && Exists(applications))
        RunQuietly({"update-desktop-database", applications});
    return mimeChanged || desktopChanged || listChanged;
}

} // namespace platform
