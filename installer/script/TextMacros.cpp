/*
 * Expands the installer's "$name$" macros in one fixed sequence of whole-text replacements,
 * reading the bound RunState on every call. File references go first, then fixed words and the
 * run's wording, then folder macros whose values come from the IO handler, then application
 * values. Later steps see text that earlier steps inserted, which lets a fallback or a title
 * insert another macro that is expanded afterwards; earlier steps never see later insertions.
 * ExpandText and ExpandPath differ only in whether "\n" becomes a line break.
 */
#include "installer/script/TextMacros.h"

#include "installer/script/RunState.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace installer {

namespace {

// The tag is followed by a record number closed by "#", as in "$file#$12#".
constexpr std::string_view kFileTag = "$file#$";

// Replaces every occurrence of macro in one pass. The value is only worked out when the
// macro occurs: folder values read the registry store and the file system.
template <typename Value>
void ReplaceAll(std::string& text, std::string_view macro, Value&& value) {
    std::size_t at = text.find(macro);
    if (at == std::string::npos)
        return;
    // value() runs once however many occurrences there are, so all of them get the same text.
    // Occurrences are found in the text as it was before this call, so inserted text is never
    // rescanned for the same macro.
    const std::string inserted = value();
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    while (at != std::string::npos) {
        out.append(text, from, at - from);
        out += inserted;
        from = at + macro.size();
        at = text.find(macro, from);
    }
    out.append(text, from, std::string::npos);
    text.swap(out);
}

void ReplaceFixed(std::string& text, std::string_view macro, std::string_view value) {
    ReplaceAll(text, macro, [value] { return std::string(value); });
}

// The reference number written after "$file#$": decimal digits in their plain form
// closed by "#". Any other form names no record (a leading zero, a sign or a blank
// would not match the reference the number is written back as).
bool ReadReference(const std::string& text, std::size_t from, std::size_t& number,
                   std::size_t& end) {
    std::size_t at = from;
    std::size_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        // Example: "$file#$12#" reads 12 and sets end just past the "#". "012#", a "12" at the
        // very end of the text, and a "#" with no digits before it are all refused.
        if (at == from && text[at] == '0')
            return false;
        const auto digit = static_cast<std::size_t>(text[at] - '0');
        // Refuses the number before value * 10 + digit could pass SIZE_MAX.
        if (value > (SIZE_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
        ++at;
    }
    if (at == from || at >= text.size() || text[at] != '#')
        return false;
    number = value;
    end = at + 1;
    return true;
}

std::string OwnFolder() {
    char buffer[4096];
    // readlink writes no terminator, so the name is built from the returned length. If the link
    // cannot be read, or holds no '/', the root is used. The folder keeps its trailing '/'.
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return "/";
    const std::string self(buffer, static_cast<std::size_t>(length));
    const std::size_t slash = self.rfind('/');
    return slash == std::string::npos ? std::string("/") : self.substr(0, slash + 1);
}

} // namespace

std::string TextMacros::ExpandText(const std::string& text) const {
    return Expand(text, true);
}

std::string TextMacros::ExpandPath(const std::string& text) const {
    return Expand(text, false);
}

std::string TextMacros::CollapseBackslashes(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        out += text[at];
        if (text[at] == '\\' && at + 1 < text.size() && text[at + 1] == '\\')
            ++at;
    }
    return out;
}

std::string TextMacros::ParentFolder(const std::string& path) {
    const std::size_t at = path.find_last_of("\\/");
    // The result keeps its separator so that a name can be appended directly. A path with no
    // separator comes back unchanged, which InstallDir checks for.
    return at == std::string::npos ? path : path.substr(0, at + 1);
}

// One left-to-right pass: inserted paths are not looked at again, so a path that itself
// holds a reference cannot make the scan run forever, and a reference that is not
// replaced is stepped over by one character so that one starting inside it still counts.
std::string TextMacros::FileReferences(const std::string& text) const {
    std::size_t at = text.find(kFileTag);
    if (at == std::string::npos)
        return text;
    const Files& files = state_.FileList;
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    while (at != std::string::npos) {
        std::size_t number = 0;
        std::size_t end = 0;
        const FileClass* file = nullptr;
        // Numbers are 1-based against FileList; 0, or a number above Count, leaves the reference
        // as written.
        if (ReadReference(text, at + kFileTag.size(), number, end) && number >= 1 &&
            number <= files.Count())
            file = files.Item(number);
        if (file == nullptr) {
            // The search restarts at at + 1 rather than at end, so a tag that begins inside the
            // refused text is still found.
            at = text.find(kFileTag, at + 1);
            continue;
        }
        out.append(text, from, at - from);
        std::string folder = CollapseBackslashes(file->strPath());
        // A separator is added only to a non-empty folder; an empty strPath gives just the
        // destination name.
        if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
            folder += '\\';
        out += folder;
        out += file->strDestName();
        from = end;
        at = text.find(kFileTag, from);
    }
    out.append(text, from, std::string::npos);
    return out;
}

std::string TextMacros::InstallDir() const {
    const std::string folder = ParentFolder(state_.ScriptPath);
    // The comparison with ScriptPath catches a script path with no separator, for which
    // ParentFolder returned the path itself.
    if (folder != state_.ScriptPath && state_.IO.DirExist(folder))
        return folder;
    return OwnFolder();
}

std::string TextMacros::Expand(const std::string& input, bool lineBreaks) const {
    std::string text;
    try {
        text = input;
        // Nothing to do for plain texts; most texts shown have no macro.
        if (text.find('$') == std::string::npos && text.find("\\n") == std::string::npos)
            return text;
        const RunState& s = state_;
        const wbxIOHandler& io = s.IO;
        const bool accepted = s.AcceptState == 1;
        const bool uninstall = s.UninstallMode;

        // File references are replaced before every other step, so a record path containing
        // "$appdir$" is expanded by the steps that follow.
        text = FileReferences(text);
        ReplaceFixed(text, "$wiz$", "Gantrix 1.0");
        ReplaceFixed(text, "$regfname$", s.FirstName);
        ReplaceAll(text, "$accept$", [&] { return std::to_string(s.AcceptState); });
        ReplaceFixed(text, "$acceptbln$", accepted ? "True" : "False");
        ReplaceFixed(text, "$acceptstr$", accepted ? "Yes" : "No");
        ReplaceFixed(text, "$reglname$", s.LastName);
        ReplaceFixed(text, "$,$", ",");
        if (lineBreaks)
            ReplaceFixed(text, "\\n", "\r\n");
        ReplaceFixed(text, "$result$", s.RunSucceeded ? "" : " not");
        // The failure title inserts "$wact$", which the wording steps below replace, so this step
        // must come before them.
        ReplaceFixed(text, "$resulttitle$",
                     s.RunSucceeded ? "Successfully Completed" : "Error During $wact$");
        // The repair wording replaces these macros first; the general lines that follow then find
        // none of them left.
        if (s.RepairChosen) {
            ReplaceFixed(text, "$wact$", "Repairation");
            ReplaceFixed(text, "$wact2$", "repairation");
            ReplaceFixed(text, "$wact3$", "settings in");
            ReplaceFixed(text, "$wwact$", "Repair");
            ReplaceFixed(text, "$wwact2$", "repair");
        }
        ReplaceFixed(text, "$wact$", uninstall ? "Uninstallation" : "Installation");
        ReplaceFixed(text, "$wact2$", uninstall ? "uninstallation" : "installation");
        ReplaceFixed(text, "$wact3$", uninstall ? "from" : "on");
        ReplaceFixed(text, "$wwact$", uninstall ? "Uninstall" : "Install");
        ReplaceFixed(text, "$wwact2$", uninstall ? "uninstall" : "install");
        // When no '$' is left, the folder lookups below, which call the IO handler, are skipped.
        if (text.find('$') == std::string::npos)
            return text;

        // A folder with no value here becomes empty, or the macro of its fallback,
        // which a later step expands.
        const auto special = [&io](std::int32_t id) { return io.GetSpecialPath(id); };
        const auto orElse = [&special](std::int32_t id, const char* fallback) {
            return [&special, id, fallback] {
                std::string folder = special(id);
                return folder.empty() ? std::string(fallback) : folder;
            };
        };
        const auto folder = [&special](std::int32_t id) {
            return [&special, id] { return special(id); };
        };
        // Each common folder falls back to its per-user macro, whose step comes later in this
        // list. So "$commonstartmenudir$" with no value of its own ends up as the value of
        // "$startmenudir$".
        ReplaceAll(text, "$commonstartmenudir$", orElse(22, "$startmenudir$"));
        ReplaceAll(text, "$commondesktopdir$", orElse(25, "$desktopdir$"));
        ReplaceAll(text, "$commonprogfilesdir$", orElse(23, "$progfilesdir$"));
        ReplaceAll(text, "$commonstartupdir$", orElse(24, "$startupdir$"));
        ReplaceAll(text, "$commonprogramsmenudir$", orElse(0x10003, "$programsmenudir$"));
        ReplaceAll(text, "$programsmenudir$", [&special] {
            std::string own = special(0x10002);
            return own.empty() ? special(0x10003) : own;
        });
        ReplaceAll(text, "$commonfilesdir$", folder(0x10001));
        ReplaceAll(text, "$desktopdir$", folder(16));
        ReplaceAll(text, "$appdatadir$", folder(26));
        ReplaceAll(text, "$favoritesdir$", folder(6));
        ReplaceAll(text, "$fontsdir$", folder(20));
        ReplaceAll(text, "$personaldir$", folder(5));
        // With no value, the program files folder becomes the literal "C:\", which
        // ScriptPaths::ToHostPath turns into the root.
        ReplaceAll(text, "$progfilesdir$", orElse(0x10000, "C:\\"));
        ReplaceAll(text, "$sendtodir$", folder(9));
        ReplaceAll(text, "$startmenudir$", folder(11));
        ReplaceAll(text, "$startupdir$", folder(7));

        ReplaceFixed(text, "$appdir$", s.AppDir);
        ReplaceFixed(text, "$apppath$", s.AppDir);
        ReplaceAll(text, "$installdir$", [this] { return InstallDir(); });
        ReplaceAll(text, "$windir$", [&io] { return io.GetWinDir(); });
        ReplaceAll(text, "$winsysdir$", [&io] { return io.GetWinSysDir(); });
        ReplaceAll(text, "$tempdir$", [&io] { return io.GetTempDir(); });
        ReplaceFixed(text, "$app$", s.AppName);
        ReplaceFixed(text, "$company$", s.CompanyName);
        ReplaceFixed(text, "$appname$", s.AppName);
        ReplaceAll(text, "$version$", [&s] {
            // The script is read only when "$version$" occurs; a missing "version" key gives the
            // wizard title.
            return s.Script().ReadScriptValue("Gantry", "version", 0, s.WizardTitle);
        });
        return text;
    } catch (...) {
        // The steps that finished before an exception stay applied; the macro being replaced at
        // the time is left as it was.
        return text;
    }
}

} // namespace installer
