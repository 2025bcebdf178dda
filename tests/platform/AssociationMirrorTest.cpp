// File types of the registry store mirrored into the desktop on the association-changed
// notification: MIME package, hidden desktop entry and default application written,
// updated and removed again, other people's files and lines left alone, and the desktop's
// own tools seeing the result when they are installed.
#include "AssociationMirror.h"
#include "RegistryStore.h"
#include "ShellNotify.h"
#include "ShortcutFile.h"

#include "Sandbox.h"

#include <sys/stat.h>

#include <string>

using platform::AssociationMirror;
using platform::Hive;
using platform::RegistryStore;
using platform::ShortcutFile;

namespace {

// Each test gets a fresh sandbox plus an executable script at "Program Files/Viewer/viewer". The
// registered open commands point at this script, so the mirror has a real program to resolve.
class AssociationMirrorTest : public kvtest::SandboxTest {
protected:
    void SetUp() override {
        kvtest::SandboxTest::SetUp();
        viewer = WriteFile("Program Files/Viewer/viewer", "#!/bin/sh\nexit 0\n");
        ::chmod(viewer.c_str(), 0755);
    }
    // Every registration and deletion in these tests goes through the per-user store, and the
    // assertions show the mirror reading that same store.
    static RegistryStore& Store() { return RegistryStore::ForUser(); }
    // What the installer and keepvault write for a type.
    static void Register(const std::string& extension, const std::string& type,
                         const std::string& description, const std::string& command) {
        // All three writes set the key's default value (empty value name). For example,
        // Register(".tva", "tvafile", ...) makes .tva name tvafile, gives tvafile its description,
        // and stores the command under tvafile\Shell\Open\command.
        Store().SetString(Hive::ClassesRoot, extension, "", type);
        Store().SetString(Hive::ClassesRoot, type, "", description);
        Store().SetString(Hive::ClassesRoot, type + "\\Shell\\Open\\command", "", command);
    }
    // The assertions run directly after this call, so the mirror must finish rewriting its files
    // before the notification returns.
    static void Notify() { platform::SHChangeNotify(platform::SHCNE_ASSOCCHANGED, 0); }
    static bool Exists(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0;
    }
    // Mirror names like "kv-tvafile" map to kv-tvafile.xml in the packages folder; Desktop maps
    // them to kv-tvafile.desktop in the applications folder.
    static std::string Package(const std::string& name) {
        return AssociationMirror::PackagesFolder() + "/" + name + ".xml";
    }
    static std::string Desktop(const std::string& name) {
        return AssociationMirror::ApplicationsFolder() + "/" + name + ".desktop";
    }
    // Reports whether the shell finds the tool on PATH; used to skip checks that need desktop
    // utilities.
    static bool Have(const std::string& tool) {
        return kvtest::RunCommand("command -v " + tool + " >/dev/null 2>&1").status == 0;
    }

    std::string viewer;
};

TEST_F(AssociationMirrorTest, RegisteredTypeIsMirroredAndRemovedWithItsKeys) {
    // The command names "viewer.exe", which does not exist. The expected Exec drops ".exe" and
    // turns the quoted "%1" into %f.
    Register(".tva", "tvafile", "Tessellar Encrypted Archive", "\"" + viewer + ".exe\" \"%1\"");
    Notify();

    // The MIME type is "application/x-" plus the mirror name, the description becomes the comment,
    // and the extension becomes the glob "*.tva".
    const std::string package = ReadFile(Package("kv-tvafile"));
    EXPECT_NE(package.find("<mime-type type=\"application/x-kv-tvafile\">"), std::string::npos);
    EXPECT_NE(package.find("<comment>Tessellar Encrypted Archive</comment>"), std::string::npos);
    EXPECT_NE(package.find("<glob pattern=\"*.tva\"/>"), std::string::npos);

    const auto entry = ShortcutFile::Read(Desktop("kv-tvafile"));
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->Name, "Tessellar Encrypted Archive");
    EXPECT_EQ(entry->Exec, "\"" + viewer + "\" %f"); // ".exe" dropped: only "viewer" exists
    EXPECT_EQ(entry->MimeType, "application/x-kv-tvafile;");
    EXPECT_TRUE(entry->NoDisplay);
    EXPECT_NE(ReadFile(AssociationMirror::MimeAppsList())
                  .find("[Default Applications]\napplication/x-kv-tvafile=kv-tvafile.desktop;\n"),
              std::string::npos);

    // Unchanged registry: nothing to do.
    EXPECT_FALSE(AssociationMirror::Refresh());

    // Deleting both the extension key and the type key must remove the package, the desktop entry
    // and the mimeapps.list line.
    Store().DeleteKey(Hive::ClassesRoot, ".tva");
    Store().DeleteKey(Hive::ClassesRoot, "tvafile");
    Notify();
    EXPECT_FALSE(Exists(Package("kv-tvafile")));
    EXPECT_FALSE(Exists(Desktop("kv-tvafile")));
    EXPECT_EQ(ReadFile(AssociationMirror::MimeAppsList()).find("kv-tvafile"), std::string::npos);
}

TEST_F(AssociationMirrorTest, SeveralExtensionsOfOneTypeAndTypesWithoutCommand) {
    // The description holds <, >, & and a double quote, which must come out XML-escaped. The
    // command has no "%1".
    Register(".txv", "Demo.Doc", "Demo <doc> & \"more\"", viewer);
    // A second extension naming the same type lands in the same package as a second glob.
    Store().SetString(Hive::ClassesRoot, ".dmo", "", "Demo.Doc");
    // A type with no Shell\Open\command key gets neither a package nor a desktop entry.
    Store().SetString(Hive::ClassesRoot, ".nocmd", "", "NoCommand"); // no open command
    Store().SetString(Hive::ClassesRoot, "NoCommand", "", "Nothing to run");
    Notify();
    // "Demo.Doc" becomes "kv-demo.doc": the mirror name is lowercased.
    const std::string package = ReadFile(Package("kv-demo.doc"));
    EXPECT_NE(package.find("<glob pattern=\"*.txv\"/>"), std::string::npos);
    EXPECT_NE(package.find("<glob pattern=\"*.dmo\"/>"), std::string::npos);
    EXPECT_NE(package.find("Demo &lt;doc&gt; &amp; &quot;more&quot;"), std::string::npos);
    // No "%1" in the command: the file is passed at the end.
    EXPECT_EQ(ShortcutFile::Read(Desktop("kv-demo.doc"))->Exec, "\"" + viewer + "\" %f");
    EXPECT_FALSE(Exists(Package("kv-nocommand")));
    EXPECT_FALSE(Exists(Desktop("kv-nocommand")));
}

TEST_F(AssociationMirrorTest, OtherLinesAndFilesAreKept) {
    // The list mixes other programs' lines with two kv- lines. kv-gone has no registry entry
    // behind it; kv-mine points at a desktop file the mirror did not write.
    const std::string list =
        WriteFile("home/.config/mimeapps.list", "[Added Associations]\n"
                                                "text/plain=gedit.desktop;\n"
                                                "\n"
                                                "[Default Applications]\n"
                                                "image/png=eog.desktop\n"
                                                "application/x-kv-gone=kv-gone.desktop;\n"
                                                "application/x-kv-mine=my-own.desktop\n");
    // Files of the same prefix that the mirror did not write.
    const std::string foreignDesktop =
        WriteFile("home/.local/share/applications/kv-mine.desktop", "[Desktop Entry]\nName=x\n");
    // These foreign kv- files must survive every refresh unchanged.
    const std::string foreignPackage =
        WriteFile("home/.local/share/mime/packages/kv-other.xml", "<mime-info/>\n");
    Register(".tva", "tvafile", "Archive", viewer + " \"%1\"");
    // "Mine" maps to kv-mine, whose desktop file already belongs to someone else, so nothing is
    // mirrored for it.
    Register(".min", "Mine", "Mine", viewer);
    Notify();

    // The stale kv-gone line is dropped, the foreign kv-mine line is kept, and the new tvafile
    // line is appended at the end of its section.
    EXPECT_EQ(ReadFile(list), "[Added Associations]\n"
                              "text/plain=gedit.desktop;\n"
                              "\n"
                              "[Default Applications]\n"
                              "image/png=eog.desktop\n"
                              "application/x-kv-mine=my-own.desktop\n"
                              "application/x-kv-tvafile=kv-tvafile.desktop;\n");
    EXPECT_EQ(ReadFile(foreignDesktop), "[Desktop Entry]\nName=x\n");
    EXPECT_EQ(ReadFile(foreignPackage), "<mime-info/>\n");
    EXPECT_FALSE(Exists(Package("kv-mine"))); // its desktop file name is taken
    EXPECT_TRUE(Exists(Desktop("kv-tvafile")));

    // Deleting only the extension leaves tvafile with no extension, and its line goes away.
    Store().DeleteKey(Hive::ClassesRoot, ".tva");
    Notify();
    EXPECT_EQ(ReadFile(list), "[Added Associations]\n"
                              "text/plain=gedit.desktop;\n"
                              "\n"
                              "[Default Applications]\n"
                              "image/png=eog.desktop\n"
                              "application/x-kv-mine=my-own.desktop\n");
    EXPECT_TRUE(Exists(foreignDesktop));
    EXPECT_TRUE(Exists(foreignPackage));
}

// Letters are lowercased and spaces and slashes become dashes, so "../../evil" cannot leave the
// mirror's folders. A type made only of slashes gives an empty name.
TEST_F(AssociationMirrorTest, NamesAreMadeSafe) {
    struct Case {
        const char* type;
        const char* name;
    } cases[] = {
        {"tvafile", "kv-tvafile"},
        {"My App.Document", "kv-my-app.document"},
        {"../../evil", "kv-..-..-evil"},
        {"///", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AssociationMirror::MirrorName(c.type), c.name) << c.type;
    // Extensions that would be glob syntax or paths are not mirrored.
    Register(".a*b", "Globby", "Globby", viewer);
    // An extension containing "*" or "/" would act as glob syntax or a path, so neither type may
    // appear in Registered().
    Register(".x/y", "Slashy", "Slashy", viewer);
    Notify();
    EXPECT_TRUE(AssociationMirror::Registered().empty());
}

// Skipped unless both xdg-mime and update-mime-database are on PATH.
TEST_F(AssociationMirrorTest, DesktopToolsSeeTheAssociation) {
    if (!Have("xdg-mime") || !Have("update-mime-database"))
        GTEST_SKIP() << "xdg-utils or shared-mime-info not installed";
    Register(".tva", "tvafile", "Tessellar Encrypted Archive", "\"" + viewer + "\" \"%1\"");
    Notify();
    // The notification must also have rebuilt the user's MIME database, which leaves mime.cache
    // behind.
    ASSERT_TRUE(Exists(Path("home/.local/share/mime/mime.cache")));
    const std::string archive = WriteFile("docs/secret.tva", "TVA1 not really");

    // Unsetting XDG_CURRENT_DESKTOP makes xdg-mime take its generic lookup instead of a
    // desktop-specific one.
    const auto defaultApp = kvtest::RunCommand("env -u XDG_CURRENT_DESKTOP xdg-mime query default "
                                               "application/x-kv-tvafile 2>/dev/null");
    EXPECT_EQ(defaultApp.out, "kv-tvafile.desktop\n");
    if (Have("gio")) {
        // Under GNOME, xdg-mime asks gio for the file type, hence the gio check. The content is
        // not a real archive, so only the glob can match it.
        const auto type = kvtest::RunCommand("XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype " +
                                             kvtest::ShellQuote(archive) + " 2>/dev/null");
        EXPECT_EQ(type.out, "application/x-kv-tvafile\n");
    }
    if (Have("desktop-file-validate")) {
        const auto valid = kvtest::RunCommand("desktop-file-validate " +
                                              kvtest::ShellQuote(Desktop("kv-tvafile")) + " 2>&1");
        EXPECT_EQ(valid.status, 0) << valid.out;
    }

    // Once the extension is gone, xdg-mime must print no default at all.
    Store().DeleteKey(Hive::ClassesRoot, ".tva");
    Notify();
    const auto gone = kvtest::RunCommand("env -u XDG_CURRENT_DESKTOP xdg-mime query default "
                                         "application/x-kv-tvafile 2>/dev/null");
    EXPECT_EQ(gone.out, "");
}

} // namespace
