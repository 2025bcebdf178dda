// File types of the contents list: the registry store first, then the desktop's MIME
// database, then "EXT File"; one cache position per extension, whatever its case.
#include "AppSettings.h"
#include "FileTypeCache.h"
#include "Sandbox.h"

#include <QMimeDatabase>

using manager::FileTypeCache;

namespace {

constexpr std::uint32_t kClassesRoot = wbxIOHandler::HKEY_CLASSES_ROOT;

// The default value of an HKEY_CLASSES_ROOT key.
void SetClassValue(const std::string& key, const std::string& value) {
    ASSERT_TRUE(manager::IO().SetRegValue(key, "", "", value, "", kClassesRoot));
}

class FileTypesTest : public kvtest::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        Cache().Clear();
    }
    void TearDown() override {
        Cache().Clear();
        SandboxTest::TearDown();
    }
    static FileTypeCache& Cache() { return FileTypeCache::Instance(); }
    static QString TypeOf(const QString& name) {
        Cache().LookUpFileType(name);
        return Cache().TypeName(Cache().FindTypeIndex(name));
    }
};

TEST_F(FileTypesTest, ExtensionOf) {
    const struct {
        const char* name;
        const char* ext;
    } cases[] = {{"a.TXT", "txt"},      {"README", ""},     {".", ""}, {"name.", ""},
                 {".bashrc", "bashrc"}, {"x.tar.GZ", "gz"}, {"", ""},  {"Ünï.ÄB", "äb"}};
    for (const auto& c : cases)
        EXPECT_EQ(FileTypeCache::ExtensionOf(QString::fromUtf8(c.name)), QString::fromUtf8(c.ext))
            << c.name;
}

TEST_F(FileTypesTest, TheRegistryStoreComesFirst) {
    SetClassValue(".kvx", "kvxclass");
    SetClassValue("kvxclass", "Keepvault Test Document");
    // Without a class value, the extension + "file" key names the type.
    SetClassValue("zzqfile", "ZZQ Thing");
    // A class key whose value is blank gives the extension itself.
    SetClassValue(".blk", "blkclass");
    SetClassValue("blkclass", "   ");
    // The registry wins over the MIME database.
    SetClassValue(".png", "pngfile");
    SetClassValue("pngfile", "Registry Picture");

    EXPECT_EQ(TypeOf("a.kvx"), "Keepvault Test Document");
    EXPECT_EQ(TypeOf("b.ZZQ"), "ZZQ Thing");
    EXPECT_EQ(TypeOf("c.blk"), "blk");
    EXPECT_EQ(TypeOf("d.png"), "Registry Picture");
}

TEST_F(FileTypesTest, TheMimeDatabaseFillsInThenExtFile) {
    const QMimeType png = QMimeDatabase().mimeTypeForFile("x.png", QMimeDatabase::MatchExtension);
    const QString type = TypeOf("photo.png");
    if (png.isValid() && !png.isDefault())
        EXPECT_EQ(type, png.comment());
    else
        EXPECT_EQ(type, "PNG File");
    EXPECT_NE(type, "png");
    // Nobody knows this one.
    EXPECT_EQ(TypeOf("odd.qqzzkv"), "QQZZKV File");
    EXPECT_FALSE(Cache().Icon(Cache().FindTypeIndex("odd.qqzzkv")).isNull());
}

TEST_F(FileTypesTest, NamesWithoutAnExtensionUseTheDotKey) {
    SetClassValue(".", "dotclass");
    SetClassValue("dotclass", "Plain Name");
    EXPECT_EQ(TypeOf("README"), "Plain Name");
    // "." and "README" share the position of the empty extension.
    Cache().LookUpFileType(".");
    EXPECT_EQ(Cache().Count(), 1);
    EXPECT_EQ(Cache().FindTypeIndex("."), Cache().FindTypeIndex("README"));
    EXPECT_EQ(Cache().Key(0), ".");
}

TEST_F(FileTypesTest, NoExtensionAndNoRegistryGivesBlankFile) {
    // The empty extension in upper case followed by " File".
    EXPECT_EQ(TypeOf("Makefile"), " File");
}

TEST_F(FileTypesTest, OneCachePositionPerExtensionInFirstSeenOrder) {
    EXPECT_EQ(Cache().FindTypeIndex("a.TXT"), -1);
    Cache().LookUpFileType("a.TXT");
    Cache().LookUpFileType("pic.png");
    // A known extension is not looked up again, even when the registry changed.
    SetClassValue(".txt", "txtclass");
    SetClassValue("txtclass", "Changed");
    const QString before = Cache().TypeName(0);
    Cache().LookUpFileType("b.txt");
    EXPECT_EQ(Cache().Count(), 2);
    EXPECT_EQ(Cache().FindTypeIndex("a.TXT"), 0);
    EXPECT_EQ(Cache().FindTypeIndex("b.txt"), 0);
    EXPECT_EQ(Cache().FindTypeIndex("pic.PNG"), 1);
    EXPECT_EQ(Cache().TypeName(0), before);
    EXPECT_EQ(Cache().TypeName(5), QString());
    EXPECT_TRUE(Cache().Icon(-1).isNull());
    // The free functions work on the same cache.
    EXPECT_EQ(manager::FindTypeIndex("c.Txt"), 0);
    manager::LookUpFileType("d.new1");
    EXPECT_EQ(manager::FindTypeIndex("d.NEW1"), 2);
    EXPECT_EQ(manager::ExtensionOf("d.NEW1"), "new1");
}

} // namespace
