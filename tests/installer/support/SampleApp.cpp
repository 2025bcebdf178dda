/*
 * Builds a small application for installer tests: a setup script, its files laid out loose or
 * packed into cabinets, and helpers that load an install or uninstall run into the installer's
 * state. The constructor supplies the default files. AddFont and callers' edits to files,
 * makeLink, encrypt, withRegistry and extraGantry change what Script renders. Write turns the
 * result into a folder of media and returns the script's path. LoadInstall, SelectAll,
 * LoadUninstall and SelectWithPages then prepare a RunState for a run, and LoadInstall,
 * LoadUninstall and UninstallLines each set the same "Gantry" file header first.
 */
#include "tests/installer/support/SampleApp.h"

#include "Sandbox.h"
#include "installer/pages/SelectionPages.h"
#include "installer/script/ScriptLoader.h"
#include "installer/script/TextMacros.h"
#include "platform/FolderChain.h"

#if __has_include("CabinetSetWriter.h")
#include "tests/installer/support/CabinetSetWriter.h"
// Defined only when the cabinet set writer's header is found; without it, the CabinetSet layout
// fails in Write with an error message.
#define KV_SAMPLE_HAS_CABINET_SET 1
#endif

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace kvtest {

namespace {

void MakeFolders(const std::string& folder) {
    platform::MakeFolderChain(folder, {}, 0755);
}

// Replaces any existing file; returns false when the file can't be opened or fully written.
bool Put(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Deterministic bytes from a linear congruential step, so the same size and seed always give the
// same content and stored fixtures stay stable. Each byte is bits 16 to 23 of the state: seed 1
// gives v = 1103527590, v >> 16 = 16838 = 0x41C6, so the first byte is 0xC6.
std::string Pattern(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    unsigned v = seed;
    for (char& c : bytes) {
        v = v * 1103515245u + 12345u;
        c = static_cast<char>(v >> 16);
    }
    return bytes;
}

// Reads the first listed font file that opens; an empty result means neither opened, which AddFont
// reports as false.
std::string FontBytes() {
    const char* const candidates[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                      "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"};
    for (const char* path : candidates) {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream bytes;
            bytes << in.rdbuf();
            return bytes.str();
        }
    }
    return std::string();
}

} // namespace

// The 70000-byte program spans three 32768-byte blocks in the cabinet set writer, the last one
// partial. shared.lib is file 3, the first file of the script's second component, and the empty
// file covers zero-length data in a two-level folder.
SampleApp::SampleApp() {
    files.push_back({"prog.bin", Pattern(70000, 1), "$appdir$", "", "", ""});
    files.push_back({"readme.txt", "Read me first.\r\n", "$appdir$docs", "", "", ""});
    files.push_back({"shared.lib", Pattern(3000, 2), "$appdir$lib", "share", "", ""});
    files.push_back({"empty.dat", "", "$appdir$data\\deep", "", "", "zero.dat"});
}

// Appends at the end, so the font takes the next file number and joins the second component in
// Script.
bool SampleApp::AddFont() {
    const std::string font = FontBytes();
    if (font.empty())
        return false;
    files.push_back({"sample.ttf", font, "$appdir$fonts", "font", "", ""});
    return true;
}

std::string SampleApp::Script(Layout layout) const {
    std::ostringstream s;
    s << "[Gantry]\r\nName=" << name << "\r\nCompany=Sample Co\r\nversion=1.0\r\nRepair=yes\r\n";
    // Both cabinet layouts name sample1.cab, the first cabinet of a set; LooseBeside names
    // missing.cab, which Write never creates.
    if (layout == Layout::Cabinet || layout == Layout::CabinetSet)
        s << "Cabinet=yes\r\nCabFile=sample1.cab\r\n";
    else if (layout == Layout::LooseBeside)
        s << "Cabinet=yes\r\nCabFile=missing.cab\r\n";
    else
        s << "Cabinet=no\r\n";
    s << "Encrypt=" << (encrypt ? "yes" : "no") << "\r\n";
    s << "MakeLink=" << (makeLink ? "yes" : "no") << "\r\n";
    s << extraGantry;
    s << "\r\n[Step5]\r\nprop=1\r\nset=yes\r\n";
    s << "\r\n[Step6]\r\nset=$appname$\r\nprop=Shortcuts\r\n";
    s << "\r\n[Shortcuts]\r\nicon1=Sample Program\r\nset1=1\r\n"
         "icon2=Read Me\r\nset2=2\r\npath2=Docs\r\n"
         "icon3=Uninstall Sample\r\nset3=-1\r\n";
    // Component 1: the program and the read-me; component 2: everything else.
    std::string rest;
    // File numbers are 1-based: with the four default files, rest is "3,4"; with the font and one
    // more file added, it is "3,4,5,6".
    for (std::size_t i = 3; i <= files.size(); ++i)
        rest += (rest.empty() ? "" : ",") + std::to_string(i);
    s << "\r\n[type1]\r\nname=Full\r\nset=1,2\r\n[type2]\r\nname=Minimal\r\nset=1\r\n";
    // Component 1 holds file 1 and, when there are at least two files, file 2.
    s << "\r\n[component1]\r\nname=Program\r\nset=1" << (files.size() >= 2 ? ",2" : "")
      << "\r\nlevel=hard\r\n";
    if (!rest.empty())
        s << "[component2]\r\nname=Extras\r\nset=" << rest << "\r\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
        const SampleFile& f = files[i];
        s << "\r\n[file" << i + 1 << "]\r\nname=" << f.name << "\r\npath=" << f.path << "\r\n";
        // Only the Loose layout gives each file a source line, matching the files/ subfolder that
        // Write fills for that layout.
        if (layout == Layout::Loose)
            s << "source=$installdir$files\r\n";
        // Empty props, level and destName values are left out of the section altogether.
        if (!f.props.empty())
            s << "prop=" << f.props << "\r\n";
        if (!f.level.empty())
            s << "level=" << f.level << "\r\n";
        if (!f.destName.empty())
            s << "destname=" << f.destName << "\r\n";
    }
    // Writes a file type plus two keys and two values under kCompanyKey and kAppKey, each with its
    // own level: yes, hard or none.
    if (withRegistry) {
        s << "\r\n[registry]\r\n"
          << "type1=yes^" << kTypeExtension << "^" << kTypeName
          << "^Sample document^$appdir$prog.bin,0^$appdir$prog.bin %1\r\n"
          << "key_name1=" << name << "\r\nkey_root1=HKEY_CURRENT_USER\r\nkey_key1=" << kCompanyKey
          << "\r\nkey_level1=yes\r\n"
          << "key_name2=Kept Key\r\nkey_root2=HKEY_CURRENT_USER\r\nkey_key2=" << kCompanyKey
          << "\r\nkey_level2=hard\r\n"
          << "val_data1=$appdir$\r\nval_name1=InstallDir\r\nval_root1=HKEY_CURRENT_USER\r\n"
          << "val_key1=" << kAppKey << "\r\nval_level1=yes\r\n"
          << "val_data2=skipped\r\nval_name2=Skipped\r\nval_root2=HKEY_CURRENT_USER\r\n"
          << "val_key2=" << kAppKey << "\r\nval_level2=none\r\n";
    }
    return s.str();
}

// Returns the script's path, or an empty string with error set; error is cleared first, so a
// message always belongs to the latest call.
std::string SampleApp::Write(const std::string& folder, Layout layout) {
    error.clear();
    MakeFolders(folder);
    const std::string scriptPath = folder + "/setup.ini";
    if (!Put(scriptPath, Script(layout))) {
        error = "cannot write " + scriptPath;
        return "";
    }
    // Loose files go to files/ beside the script, and LooseBeside files sit next to the script
    // itself; cabinet layouts stage the files in a subfolder that is removed once packed.
    const std::string files_folder = layout == Layout::Loose ? folder + "/files" : folder;
    const std::string staging = layout == Layout::Cabinet || layout == Layout::CabinetSet
                                    ? folder + "/cabinet-staging"
                                    : files_folder;
    MakeFolders(staging);
    for (const SampleFile& f : files)
        if (!Put(staging + "/" + f.name, f.content)) {
            error = "cannot write " + f.name;
            return "";
        }
    if (layout == Layout::Cabinet) {
        std::string names;
        for (const SampleFile& f : files)
            names += " " + ShellQuote(f.name);
        // gcab creates (-c) a compressed (-z) cabinet from inside staging, so entry names carry no
        // folder; stderr is merged into out for the error text.
        const CommandResult made =
            RunCommand("cd " + ShellQuote(staging) + " && gcab -c -z " +
                       ShellQuote(folder + "/sample1.cab") + names + " 2>&1");
        // Staging is removed before the status is checked, so it goes even when gcab fails.
        RunCommand("rm -rf " + ShellQuote(staging));
        if (made.status != 0) {
            error = "gcab failed: " + made.out;
            return "";
        }
    }
    if (layout == Layout::CabinetSet) {
#ifdef KV_SAMPLE_HAS_CABINET_SET
        // Writes sample1.cab and sample2.cab from the files' contents; staging is removed only
        // when that succeeds.
        if (!WriteCabinetSet(staging, folder, files)) {
            error = "the cabinet set could not be written";
            return "";
        }
        RunCommand("rm -rf " + ShellQuote(staging));
#else
        error = "no cabinet set writer in this tree";
        return "";
#endif
    }
    return scriptPath;
}

// Reads an uninstall file's lines through a separate RunState, so no test's state is touched; it
// sets the same file header as the load helpers.
std::vector<std::string> SampleApp::UninstallLines(const std::string& uninstallFile) {
    installer::RunState reader;
    reader.Crypt.FileHeader("Gantry");
    installer::InstallLog log(reader);
    std::vector<std::string> lines;
    log.ReadLines(uninstallFile, lines);
    return lines;
}

// Unlike LoadUninstall, this reads the script path as given, with no decryption step, and also
// loads the selection after the names, steps and title.
void SampleApp::LoadInstall(installer::RunState& state, const std::string& scriptPath) {
    state.Crypt.FileHeader("Gantry");
    state.UninstallMode = false;
    state.ScriptPath = scriptPath;
    installer::ScriptLoader::LoadNames(state);
    installer::ScriptLoader::LoadStepList(state);
    state.WizardTitle = installer::TextMacros(state).ExpandText("$app$ $wact$ Wizard");
    installer::ScriptLoader::LoadSelection(state);
}

// Selects every listed file with all its attributes and builds the shortcut list. Entries for the
// uninstaller point at "$uninstalling$", and entries naming a file number that FileList doesn't
// hold are skipped.
void SampleApp::SelectAll(installer::RunState& state, const std::string& appDir) {
    const installer::TextMacros macros(state);
    state.AppDir = appDir;
    state.SelectedFiles = installer::Files();
    for (const installer::FileClass& f : state.FileList)
        state.SelectedFiles.Add(f.strName(), f.strPath(), f.strSource(), f.intLevel(),
                                f.strVersion(), f.strProps(), f.strDestName());
    state.IconList = installer::IconCollect();
    state.IconList.strName(macros.ExpandText("$appname$"));
    for (const installer::ShortcutEntry& entry :
         installer::ScriptLoader::ReadShortcuts(state.ScriptPath)) {
        if (entry.file == installer::ShortcutEntry::kUninstaller) {
            state.IconList.Add(macros.ExpandText(entry.title), "$uninstalling$", "");
            continue;
        }
        const installer::FileClass* f = state.FileList.Item(static_cast<std::size_t>(entry.file));
        if (f == nullptr)
            continue;
        // The shortcut target is the file's expanded folder plus its expanded dest name, made
        // relative to $appdir$: with $appdir$ expanding to D\, a folder of D\docs and a dest name
        // of readme.txt give docs\readme.txt.
        std::string folder =
            installer::TextMacros::CollapseBackslashes(macros.ExpandPath(f->strPath()));
        // A separator is added so that the dest name doesn't run into the folder's last part.
        if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
            folder += '\\';
        std::string target = folder + macros.ExpandText(f->strDestName());
        const std::string app = macros.ExpandText("$appdir$");
        if (!app.empty() && target.compare(0, app.size(), app) == 0)
            target = target.substr(app.size());
        // Leading separators are stripped for a prefix that didn't end in one, leaving a target
        // relative to the application folder.
        while (!target.empty() && (target.front() == '\\' || target.front() == '/'))
            target.erase(0, 1);
        state.IconList.Add(macros.ExpandText(entry.title), target, macros.ExpandText(entry.path));
    }
}

void SampleApp::LoadUninstall(installer::RunState& state, const std::string& uninstallFile,
                              bool repair) {
    state.Crypt.FileHeader("Gantry");
    state.UninstallMode = true;
    state.RepairChosen = repair;
    state.ScriptPath = uninstallFile;
    // The result of DecryptFile is used only when a file exists at that path; otherwise the temp
    // path is removed and ScriptPath stays the uninstall file.
    const std::string temp = state.Crypt.get_temp();
    state.PlainScriptPath = state.Crypt.DecryptFile(
        uninstallFile, installer::wbxCryptHandler::InstallerKey(), true, temp);
    struct stat st {};
    if (!state.PlainScriptPath.empty() && ::stat(state.PlainScriptPath.c_str(), &st) == 0)
        state.ScriptPath = state.PlainScriptPath;
    else if (!temp.empty())
        ::unlink(temp.c_str());
    installer::ScriptLoader::LoadNames(state);
    installer::ScriptLoader::LoadStepList(state);
    state.WizardTitle = installer::TextMacros(state).ExpandText("$app$ $wact$ Wizard");
}

// Runs the selection pages' three steps on the rig's context: the components page first, then file
// collection, then groups.
void SelectWithPages(RunRig& rig) {
    installer::SelectionPages pages(rig.context);
    pages.PrepareComponentsPage();
    pages.collect_files();
    pages.load_groups();
}

} // namespace kvtest
