// Fonts: a real font copied into the sandbox is accepted and the cache of its folder is
// refreshed; files that are no fonts are refused. fontconfig is pointed at a cache
// folder inside the sandbox, so its caches are never written elsewhere.
#include "FontTable.h"
#include "KnownFolders.h"
#include "Sandbox.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

using platform::FontTable;

namespace {

const char* const kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontTableTest : public kvtest::SandboxTest {
protected:
    void SetUp() override {
        kvtest::SandboxTest::SetUp();
        cacheDir = Path("fontcache");
        ::mkdir(cacheDir.c_str(), 0755);
        const std::string conf = WriteFile(
            "fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig>\n  <cachedir>" + cacheDir +
                              "</cachedir>\n  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf"
                              "</include>\n</fontconfig>\n");
        const char* old = std::getenv("FONTCONFIG_FILE");
        if (old != nullptr)
            saved = old;
        hadSaved = old != nullptr;
        ::setenv("FONTCONFIG_FILE", conf.c_str(), 1);
        fonts = platform::KnownFolders::Fonts();
        kvtest::RunCommand("mkdir -p " + kvtest::ShellQuote(fonts));
    }
    void TearDown() override {
        if (hadSaved)
            ::setenv("FONTCONFIG_FILE", saved.c_str(), 1);
        else
            ::unsetenv("FONTCONFIG_FILE");
        kvtest::SandboxTest::TearDown();
    }
    // Cache files fc-cache wrote into the sandbox's cache folder.
    int CacheFiles() const {
        int count = 0;
        DIR* dir = ::opendir(cacheDir.c_str());
        if (dir == nullptr)
            return 0;
        while (const dirent* entry = ::readdir(dir))
            count += std::string(entry->d_name).find(".cache-") != std::string::npos ? 1 : 0;
        ::closedir(dir);
        return count;
    }
    std::string InstallFont(const std::string& name) {
        const std::string target = fonts + "/" + name;
        kvtest::RunCommand("cp " + kvtest::ShellQuote(kSystemFont) + " " +
                           kvtest::ShellQuote(target));
        return target;
    }

    std::string cacheDir;
    std::string fonts;
    std::string saved;
    bool hadSaved = false;
};

TEST_F(FontTableTest, RealFontIsAddedAndItsFolderCached) {
    ASSERT_EQ(::access(kSystemFont, R_OK), 0) << "fonts-dejavu-core is needed";
    const std::string font = InstallFont("Demo Sans.ttf");
    EXPECT_GT(FontTable::AddFontResourceA(font), 0);
    EXPECT_GT(CacheFiles(), 0);

    // Removing while the file is still there, and once it is gone.
    EXPECT_NE(FontTable::RemoveFontResourceA(font), 0);
    ::unlink(font.c_str());
    EXPECT_NE(FontTable::RemoveFontResourceA(font), 0);
}

TEST_F(FontTableTest, WhatIsNoFontIsRefused) {
    ::mkdir(Path("folder.ttf").c_str(), 0755);
    for (const std::string& path :
         {WriteFile("notes.ttf", "this is plain text, not a font\n"), WriteFile("empty.ttf", ""),
          Path("missing.ttf"), Path("folder.ttf")}) {
        EXPECT_EQ(FontTable::AddFontResourceA(path), 0) << path;
    }
    EXPECT_EQ(FontTable::RemoveFontResourceA(Path("notes.ttf")), 0);
    EXPECT_EQ(CacheFiles(), 0);
}

} // namespace
