/*
 * Walks the selected file records in order, turning each into final script-form and host paths,
 * making its target folder, asking before an existing file is replaced, then copying it and
 * applying sharing, self-registration and font installation as its properties ask. CabinetSource
 * prepares the sources first, and its temporary files under the extraction folder mark the sources
 * that the copy may take over by link. Every failure or abort goes through one stop path, which
 * logs and reports the error and closes the preparation window. Progress after each record is the
 * rounded share of records done.
 */
#include "installer/run/FileInstaller.h"

#include "installer/run/CabinetSource.h"
#include "installer/run/CopyAction.h"
#include "installer/run/FontAction.h"
#include "installer/run/MakeDirAction.h"
#include "installer/run/RegisterAction.h"
#include "installer/run/ShareAction.h"
#include "installer/script/ScriptPaths.h"
#include "installer/script/TextMacros.h"
#include "platform/HostPath.h"
#include "platform/VersionResource.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <unordered_set>

namespace installer {

namespace {

using platform::WithSlash;

const char* const kCopyFailed = "Can not copy file ";

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A file (not a folder) is there.
bool IsFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::int64_t Length(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    return static_cast<std::int64_t>(st.st_size);
}

// Script form: a folder ends in a backslash (a host folder may already end in "/").
std::string WithBackslash(const std::string& folder) {
    if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        return folder;
    return folder + "\\";
}

// i * 100 / count to the nearest integer, halves to even.
int Percent(std::size_t i, std::size_t count) {
    if (count == 0)
        return 100;
    // Worked numbers: i=3, count=8 gives 300/8 = 37 with remainder 4; twice 8 equals count and 37
    // is odd, so 38; i=1, count=8 gives 12.5, and 12 is even, so it stays 12.
    const std::uint64_t scaled = std::uint64_t{i} * 100;
    std::uint64_t quotient = scaled / count;
    const std::uint64_t twice = (scaled % count) * 2;
    if (twice > count || (twice == count && quotient % 2 == 1))
        ++quotient;
    return static_cast<int>(quotient);
}

// FormatByte takes a 32-bit count; longer files are shown with the same grouping
// instead of a wrapped (negative) number.
std::string SizeText(const wbxIOHandler& io, std::int64_t bytes) {
    if (bytes <= INT32_MAX)
        return io.FormatByte(static_cast<std::int32_t>(bytes), 0, true);
    // "1,000" is 5 characters; substr(1, 1) drops the leading "1" and the trailing "000", leaving
    // only the separator.
    const std::string thousand = io.FormatByte(1000, 0, false); // "1,000": the separator
    const std::string separator = thousand.substr(1, thousand.size() - 4);
    std::string digits = std::to_string(bytes);
    // Groups from the right: 3000000000 has 10 digits, so inserts go at 7, 4 and 1, giving
    // "3,000,000,000".
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, separator);
    return digits + " Bytes";
}

} // namespace

FileInstaller::FileInstaller(ActionContext& context, CabinetSource& sources)
    : context_(context), sources_(sources) {}

// The folder is expanded and turned into a host path before MakeDirAction creates and logs each
// missing folder.
bool FileInstaller::make_dirs(const std::string& folder) {
    return MakeDirAction::Perform(context_,
                                  ScriptPaths::HostPath(TextMacros(context_.State), folder));
}

bool FileInstaller::copy_files() {
    RunState& state = context_.State;
    InstallerUi& ui = context_.Ui;
    InstallLog& log = context_.Log;
    // Returns false so each failing step can end with return stop().
    const auto stop = [&] {
        log.WriteLog(kCopyFailed, LogKind::Error);
        log.add_report(kCopyFailed, LogKind::Error);
        ui.ShowPrep("", false, 0, true);
        return false;
    };

    // PrepareSources has already shown its own message; only the error lines are added here.
    if (!sources_.PrepareSources())
        return stop();

    // Files this run extracted itself (never loose files of the installation media).
    std::unordered_set<std::string> runFiles;
    const RunMarks& marks = context_.Marks;
    // Only a real cabinet extraction yields run files; the size check keeps the extraction folder
    // itself out of the set.
    if (!marks.CabinetPath.empty() && !marks.ExtractionFolder.empty())
        for (const std::string& temp : marks.TempFiles)
            if (temp.size() > marks.ExtractionFolder.size() &&
                temp.compare(0, marks.ExtractionFolder.size(), marks.ExtractionFolder) == 0)
                runFiles.insert(temp);

    const TextMacros macros(state);
    // Sources without a folder of their own, and relative ones, are taken beside the
    // script rather than from wherever the process happens to run.
    const std::string scriptFolder =
        state.ScriptPath.empty() ? std::string() : TextMacros::ParentFolder(state.ScriptPath);
    const auto fromScriptFolder = [&scriptFolder](const std::string& path) {
        return path.empty() || path.front() == '/' ? path : scriptFolder + path;
    };

    // Targets this run has written: a second file of the script for one of them replaces
    // the run's own file, not one that was there before.
    std::unordered_set<std::string> placed;
    const std::size_t count = state.SelectedFiles.Count();
    // Items are numbered from 1 to Count().
    for (std::size_t i = 1; i <= count; ++i) {
        FileClass* file = state.SelectedFiles.Item(i);
        if (file == nullptr)
            continue;

        // The record in its final form.
        file->strPath(
            TextMacros::CollapseBackslashes(macros.ExpandPath(WithBackslash(file->strPath()))));
        // An empty source means the file comes from the extraction folder, whether cabinet or
        // loose.
        if (file->strSource().empty())
            file->strSource(WithSlash(context_.Marks.ExtractionFolder));
        else
            file->strSource(TextMacros::CollapseBackslashes(
                macros.ExpandPath(WithBackslash(file->strSource()))));
        file->strName(macros.ExpandPath(file->strName()));
        // The target name defaults to the source name, then is expanded like the others.
        if (file->strDestName().empty())
            file->strDestName(file->strName());
        file->strDestName(macros.ExpandPath(file->strDestName()));

        const std::string targetFolder = WithSlash(ScriptPaths::ToHostPath(file->strPath()));
        const std::string target = ScriptPaths::ToHostPath(targetFolder + file->strDestName());
        const std::string source =
            fromScriptFolder(ScriptPaths::ToHostPath(file->strSource() + file->strName()));

        // The target folder is made before the first abort check, so a folder may exist for a file
        // that is never copied.
        if (!IsFolder(targetFolder) && !make_dirs(targetFolder))
            return stop();
        if (state.AbortRequested)
            return stop();
        // Checked before and after processing events: an abort seen only after processing ends the
        // run without error lines.
        ui.ProcessEvents();
        if (state.AbortRequested)
            return false; // cancelled: the run fails for that, without the error lines

        ui.SetStatus(file->strDestName() + "\r\nTo:\r\n" + targetFolder, "Copying...");
        log.add_report(target, LogKind::Copy);

        bool skipped = false;
        if (IsFile(target)) {
            // Files at the kHardWord level replace an existing file without asking.
            if (file->intLevel() != SetupScript::kHardWord) {
                const std::string question =
                    "File already exist in:\\n'" + targetFolder +
                    ".'\\n\\nDo you want to replace the existing file:\\n      '" +
                    file->strDestName() + "'\\n      Size: " + SizeText(state.IO, Length(target)) +
                    "\\n        Version: " + platform::VersionResource::GetFileVersion(target) +
                    "\\n\\nwith this one?\\n        '" + file->strName() +
                    "'\\n      Size: " + SizeText(state.IO, Length(source)) +
                    "\\n      Version: " + platform::VersionResource::GetFileVersion(source);
                // The second argument tells the prompt that this run itself wrote the file now in
                // the way.
                const PromptAnswer answer = ui.AskReplace(
                    macros.ExpandText(question), placed.count(target) != 0, state.WizardTitle);
                if (answer == PromptAnswer::Cancel) {
                    state.AbortRequested = true;
                    return stop();
                }
                skipped = answer == PromptAnswer::No;
                if (skipped)
                    log.add_report("The existing file was kept: " + target, LogKind::Comment);
            }
            // Marked whether or not the user was asked.
            if (!skipped)
                context_.Marks.ReplacedFile = true;
        }

        if (!skipped) {
            // The link takeover is tried only when the source string exactly matches an extracted
            // temporary file; an abort during the copy also stops.
            if (!CopyAction::Perform(source, target, runFiles.count(source) != 0) ||
                state.AbortRequested)
                return stop();
            // Logged only after the copy succeeded and before the property actions, so the file is
            // undone even if one of them fails.
            CopyAction::Record(log, target);
            placed.insert(target);

            const std::string& props = file->strProps();
            // Properties are matched as substrings, so "share" anywhere in the text triggers
            // sharing.
            if (props.find("share") != std::string::npos &&
                (!ShareAction::Perform(context_, target) || state.AbortRequested))
                return stop();
            if (props.find("register") != std::string::npos &&
                (!RegisterAction::Perform(context_, target, registerWait_) || state.AbortRequested))
                return stop();
            if (props.find("font") != std::string::npos &&
                (!FontAction::Perform(context_, target) || state.AbortRequested))
                return stop();
        }
        // What the uninstall file does not hold could not be undone: no further file.
        if (log.WriteFailed())
            return stop();
        ui.SetProgress(Percent(i, count));
    }
    return true;
}

} // namespace installer
