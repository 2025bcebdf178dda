/*
 * Exercises RegistryStore against a fresh database in the sandbox. Key paths and value names match
 * without regard to letter case, including letters beyond ASCII, while keeping the spelling first
 * written. Further tests cover extra backslashes in paths, the default value, typed data and its
 * byte order, recursive deletion, hive names, seeding of known folders only when a database is
 * created, and the per-user store that follows XDG_DATA_HOME. A final test checks that one
 * connection sees another connection's changes. Most tests open their own store on DbPath; the
 * Text helper turns a lookup into one comparable string.
 */
#include "RegistryStore.h"

#include "KnownFolders.h"
#include "Sandbox.h"

#include <sqlite3.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using platform::Hive;
using platform::KnownFolders;
using platform::RegistryStore;
using platform::RegType;
using platform::RegValue;

namespace {

const char* const kCurrentVersion = "Software\\Microsoft\\Windows\\CurrentVersion";
const char* const kShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

class RegistryStoreTest : public kvtest::SandboxTest {
protected:
    // The file sits inside the sandbox, so each test starts without a database and its first open
    // creates and seeds one.
    std::string DbPath() const { return Path("db/registry.sqlite3"); }

    // A missing value yields the marker text instead of throwing, so one EXPECT_EQ checks both
    // presence and data and prints something readable on failure.
    static std::string Text(RegistryStore& store, Hive hive, const std::string& key,
                            const std::string& name) {
        const auto value = store.GetValue(hive, key, name);
        return value ? value->data : std::string("<missing>");
    }
};

// The second write differs from the first only in letter case. The test expects it to update the
// data while the stored key path and value name keep the first spelling.
TEST_F(RegistryStoreTest, NamesCompareWithoutCaseAndKeepTheirFirstCase) {
    RegistryStore store(DbPath());
    ASSERT_TRUE(
        store.SetString(Hive::CurrentUser, "Software\\Orvane\\Tessellar 2.0", "Width", "100"));
    // The same key and value written with other letter case: one entry, new data.
    ASSERT_TRUE(
        store.SetString(Hive::CurrentUser, "SOFTWARE\\orvane\\TESSELLAR 2.0", "WIDTH", "200"));

    const auto value =
        store.GetValue(Hive::CurrentUser, "software\\ORVANE\\tessellar 2.0", "wIdTh");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->name, "Width");
    EXPECT_EQ(value->data, "200");
    EXPECT_EQ(value->type, RegType::Sz);
    EXPECT_EQ(store.Values(Hive::CurrentUser, "Software\\Orvane\\Tessellar 2.0").size(), 1u);

    EXPECT_EQ(store.SubKeys(Hive::CurrentUser, "software\\orvane"),
              std::vector<std::string>{"Tessellar 2.0"});
    EXPECT_EQ(store.StoredKeyPath(Hive::CurrentUser, "SOFTWARE\\ORVANE\\TESSELLAR 2.0"),
              "Software\\Orvane\\Tessellar 2.0");
}

// Each case writes a key and name, then writes again in the other case and checks for one merged
// entry under the first spelling. It then deletes the value and the key through the opposite
// spelling.
TEST_F(RegistryStoreTest, NamesBeyondAsciiCompareWithoutCase) {
    RegistryStore store(DbPath());
    struct Case {
        const char* what;
        std::string key;      // as first written
        std::string otherKey; // the same key in other letter case
        std::string name;
        std::string otherName;
    };
    // The scripts cover Latin-1, the extra Windows-1252 letters, Greek with accents, and Cyrillic
    // including Ё, so case folding beyond ASCII is checked in each.
    const Case cases[] = {
        {"Latin-1", "Software\\Ölwerk\\Größe", "SOFTWARE\\ölWERK\\gRÖßE", "Ärger", "äRGER"},
        {"Windows-1252 extras", "Œuvre\\Šárka", "œUVRE\\šÁRKA", "Žluť Ÿ", "žLUŤ ÿ"},
        {"Greek", "Λογισμικό", "ΛΟΓΙΣΜΙΚΌ", "Όνομα", "όνομα"},
        {"Cyrillic", "Программы\\Ёлка", "ПРОГРАММЫ\\ёЛКА", "Ширина", "ШИРИНА"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(store.SetString(Hive::CurrentUser, c.key, c.name, "first"));
        ASSERT_TRUE(store.SetString(Hive::CurrentUser, c.otherKey, c.otherName, "second"));
        const auto value = store.GetValue(Hive::CurrentUser, c.otherKey, c.name);
        ASSERT_TRUE(value);
        EXPECT_EQ(value->name, c.name); // the case it was first written with
        EXPECT_EQ(value->data, "second");
        EXPECT_EQ(store.Values(Hive::CurrentUser, c.key).size(), 1u);
        EXPECT_EQ(store.StoredKeyPath(Hive::CurrentUser, c.otherKey), c.key);

        // Deleting with the other spelling of the name, and then of the key, shows that deletion
        // matches without case just as lookup does.
        ASSERT_TRUE(store.DeleteValue(Hive::CurrentUser, c.key, c.otherName));
        EXPECT_FALSE(store.GetValue(Hive::CurrentUser, c.key, c.name));
        ASSERT_TRUE(store.DeleteKey(Hive::CurrentUser, c.otherKey));
        EXPECT_FALSE(store.KeyExists(Hive::CurrentUser, c.key));
    }
    // One subkey for both spellings; letters that are not the same letter stay apart.
    ASSERT_TRUE(store.CreateKey(Hive::CurrentUser, "Sub\\Äpfel"));
    ASSERT_TRUE(store.CreateKey(Hive::CurrentUser, "Sub\\äPFEL"));
    ASSERT_TRUE(store.CreateKey(Hive::CurrentUser, "Sub\\Apfel"));
    // Äpfel was created before Apfel, yet the expected listing puts Apfel first. The two spellings
    // of Äpfel count as one subkey, while plain A stays a different letter.
    EXPECT_EQ(store.SubKeys(Hive::CurrentUser, "sub"),
              (std::vector<std::string>{"Apfel", "Äpfel"}));
    // Each pair differs only by a mapping that is not a one-letter case change: ß to SS, dotted
    // capital İ to i, and an accent. The test expects them to stay apart, so all six names are
    // stored.
    for (const char* name : {"Straße", "STRASSE", "İ", "i", "é", "e"}) {
        ASSERT_TRUE(store.SetString(Hive::CurrentUser, "Distinct", name, name));
    }
    EXPECT_EQ(store.Values(Hive::CurrentUser, "Distinct").size(), 6u); // ß is not ss
    // Lower-case straße still finds Straße, because that change is one letter for one letter; the
    // data shows which entry matched.
    EXPECT_EQ(Text(store, Hive::CurrentUser, "Distinct", "straße"), "Straße");
    EXPECT_EQ(Text(store, Hive::CurrentUser, "Distinct", "İ"), "İ");
}

// The store defines no collation of its own. Folded spellings are stored in their own folded
// column, so any SQLite client can open, check and query the file.
TEST_F(RegistryStoreTest, DatabaseOpensInOtherTools) {
    // No collation of our own: a plain SQLite connection reads and checks the file.
    {
        RegistryStore store(DbPath());
        ASSERT_TRUE(store.SetString(Hive::CurrentUser, "Software\\Ölwerk", "Ärger", "1"));
    }
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(DbPath().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // The custom deleter closes the connection on every exit, including an ASSERT that returns
    // early.
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
    // Runs one statement and returns the first column of the first row, or the marker text if
    // preparing or stepping fails. sqlite3_finalize accepts the null statement left by a failed
    // prepare.
    const auto single = [&](const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        std::string text = "<error>";
        if (sqlite3_prepare_v2(db.get(), sql, -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        }
        sqlite3_finalize(stmt);
        return text;
    };
    EXPECT_EQ(single("PRAGMA integrity_check"), "ok");
    // The row holds the name as written beside its folded form, Ärger beside ärger, which the
    // WHERE clause matches with plain equality.
    EXPECT_EQ(single("SELECT name || '|' || folded FROM reg_values WHERE folded = 'ärger'"),
              "Ärger|ärger");
    EXPECT_EQ(single("SELECT count(*) FROM reg_keys WHERE folded = 'ölwerk'"), "1");
}

// The key is written with a leading, a doubled and a trailing backslash. Every lookup spelling,
// including a lower-case one, reaches the same single key A\B.
TEST_F(RegistryStoreTest, KeyPathsIgnoreExtraBackslashes) {
    RegistryStore store(DbPath());
    ASSERT_TRUE(store.SetString(Hive::LocalMachine, "\\A\\\\B\\", "x", "1"));
    for (const char* spelling : {"A\\B", "\\A\\B", "A\\B\\", "A\\\\\\B", "a\\b"}) {
        EXPECT_EQ(Text(store, Hive::LocalMachine, spelling, "x"), "1") << spelling;
    }
    EXPECT_EQ(store.SubKeys(Hive::LocalMachine, "A"), std::vector<std::string>{"B"});
    // The empty path names the hive's root, which exists even though it was never created.
    EXPECT_TRUE(store.KeyExists(Hive::LocalMachine, ""));
}

// The empty name is the key's default value. It can be read through another case of the key path
// and deleted without affecting the named values beside it.
TEST_F(RegistryStoreTest, DefaultValueHasTheEmptyName) {
    RegistryStore store(DbPath());
    ASSERT_TRUE(store.SetString(Hive::ClassesRoot, ".tva", "", "tvafile"));
    ASSERT_TRUE(store.SetString(Hive::ClassesRoot, ".tva", "Content Type", "application/x-tva"));
    const auto value = store.GetValue(Hive::ClassesRoot, ".TVA", "");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->name, "");
    EXPECT_EQ(value->data, "tvafile");
    EXPECT_EQ(store.Values(Hive::ClassesRoot, ".tva").size(), 2u);
    ASSERT_TRUE(store.DeleteValue(Hive::ClassesRoot, ".tva", ""));
    EXPECT_FALSE(store.GetValue(Hive::ClassesRoot, ".tva", ""));
    EXPECT_EQ(Text(store, Hive::ClassesRoot, ".tva", "content type"), "application/x-tva");
}

// The value name is a file path, showing that a name may hold slashes.
TEST_F(RegistryStoreTest, DwordIsTypedAndLittleEndian) {
    RegistryStore store(DbPath());
    const char* key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
    const std::string name = "/opt/app/lib/libshared.so"; // value names may hold any text
    ASSERT_TRUE(store.SetDword(Hive::LocalMachine, key, name, 0xDEADBEEFu));
    const auto value = store.GetValue(Hive::LocalMachine, key, name);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, RegType::Dword);
    // Stored data is little-endian: 0xDEADBEEF becomes the bytes EF BE AD DE, lowest first.
    EXPECT_EQ(value->data, std::string("\xEF\xBE\xAD\xDE", 4));
    EXPECT_EQ(value->AsDword(), 0xDEADBEEFu);

    // A DWORD must be four bytes; a bad one leaves the stored value alone.
    EXPECT_FALSE(store.SetValue(Hive::LocalMachine, key, RegValue{name, RegType::Dword, "ab"}));
    EXPECT_EQ(store.GetValue(Hive::LocalMachine, key, name)->AsDword(), 0xDEADBEEFu);
}

// Each value is written, then read back through a second store on the same file. The data uses
// explicit lengths so embedded zero bytes, empty text and a type outside the named enumerators
// must all survive unchanged.
TEST_F(RegistryStoreTest, ValuesOfEveryTypeRoundTrip) {
    RegistryStore store(DbPath());
    const std::vector<RegValue> values = {
        {"text", RegType::Sz, "na\xC3\xAFve caf\xC3\xA9"},
        {"empty", RegType::Sz, ""},
        {"expand", RegType::ExpandSz, "%HOME%/bin"},
        {"binary", RegType::Binary, std::string("\x00\x01\xFF\x00", 4)},
        {"multi", RegType::MultiSz, std::string("one\0two\0\0", 9)},
        {"none", RegType::None, std::string("\x00", 1)},
        {"qword", static_cast<RegType>(11), std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
    };
    for (const auto& v : values) {
        ASSERT_TRUE(store.SetValue(Hive::CurrentUser, "Types", v)) << v.name;
    }
    RegistryStore reopened(DbPath());
    const auto listed = reopened.Values(Hive::CurrentUser, "Types");
    ASSERT_EQ(listed.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Listed in the order first written.
        EXPECT_EQ(listed[i].name, values[i].name);
        EXPECT_EQ(listed[i].type, values[i].type) << values[i].name;
        EXPECT_EQ(listed[i].data, values[i].data) << values[i].name;
    }
}

// Deletion goes through an upper-case spelling. It must remove the key with every level below it,
// while sparing App2, whose path only begins with the same letters, and the same path in another
// hive.
TEST_F(RegistryStoreTest, DeletingAKeyDeletesItsSubkeysAndValuesOnly) {
    RegistryStore store(DbPath());
    ASSERT_TRUE(store.SetString(Hive::CurrentUser, "Software\\App", "top", "1"));
    ASSERT_TRUE(store.SetString(Hive::CurrentUser, "Software\\App\\A\\B\\C", "deep", "2"));
    ASSERT_TRUE(store.SetDword(Hive::CurrentUser, "Software\\App\\A", "n", 3));
    ASSERT_TRUE(store.SetString(Hive::CurrentUser, "Software\\App2", "sibling", "4"));
    ASSERT_TRUE(store.SetString(Hive::LocalMachine, "Software\\App", "other hive", "5"));

    ASSERT_TRUE(store.DeleteKey(Hive::CurrentUser, "SOFTWARE\\APP"));
    for (const char* key : {"Software\\App", "Software\\App\\A", "Software\\App\\A\\B\\C"}) {
        EXPECT_FALSE(store.KeyExists(Hive::CurrentUser, key)) << key;
    }
    EXPECT_EQ(Text(store, Hive::CurrentUser, "Software\\App2", "sibling"), "4");
    EXPECT_EQ(Text(store, Hive::LocalMachine, "Software\\App", "other hive"), "5");

    // A key made again starts empty.
    ASSERT_TRUE(store.CreateKey(Hive::CurrentUser, "Software\\App\\A"));
    EXPECT_TRUE(store.Values(Hive::CurrentUser, "Software\\App\\A").empty());
    EXPECT_TRUE(store.SubKeys(Hive::CurrentUser, "Software\\App\\A").empty());

    // Deleting a missing key, a missing value or the empty path reports false instead of
    // succeeding silently.
    EXPECT_FALSE(store.DeleteKey(Hive::CurrentUser, "Software\\Missing"));
    EXPECT_FALSE(store.DeleteKey(Hive::CurrentUser, "")); // never a whole hive
    EXPECT_FALSE(store.DeleteValue(Hive::CurrentUser, "Software\\App2", "missing"));
}

// DeleteAllValues also removes the default value, the empty name, but leaves subkeys and their
// values in place.
TEST_F(RegistryStoreTest, DeleteAllValuesKeepsSubkeys) {
    RegistryStore store(DbPath());
    ASSERT_TRUE(store.SetString(Hive::Users, "K", "a", "1"));
    ASSERT_TRUE(store.SetString(Hive::Users, "K", "", "2"));
    ASSERT_TRUE(store.SetString(Hive::Users, "K\\Sub", "b", "3"));
    ASSERT_TRUE(store.DeleteAllValues(Hive::Users, "k"));
    EXPECT_TRUE(store.Values(Hive::Users, "K").empty());
    EXPECT_EQ(Text(store, Hive::Users, "K\\Sub", "b"), "3");
}

// Each case pairs a short name and a long name in mixed case with the canonical long name HiveName
// returns. The same key path is then written in every hive to show each hive keeps its own data.
TEST_F(RegistryStoreTest, HivesAreSeparateAndNamed) {
    struct Case {
        const char* shortName;
        const char* typedLongName;
        const char* longName;
        Hive hive;
    };
    const Case cases[] = {
        {"hkcr", "HKEY_CLASSES_ROOT", "HKEY_CLASSES_ROOT", Hive::ClassesRoot},
        {"HKCU", "hkey_current_user", "HKEY_CURRENT_USER", Hive::CurrentUser},
        {"HkLm", "Hkey_Local_Machine", "HKEY_LOCAL_MACHINE", Hive::LocalMachine},
        {"HKU", "HKEY_USERS", "HKEY_USERS", Hive::Users},
        {"HKCC", "HKEY_CURRENT_CONFIG", "HKEY_CURRENT_CONFIG", Hive::CurrentConfig},
        {"HKDD", "HKEY_DYN_DATA", "HKEY_DYN_DATA", Hive::DynData},
    };
    RegistryStore store(DbPath());
    for (const auto& c : cases) {
        EXPECT_EQ(RegistryStore::HiveFromName(c.shortName), c.hive) << c.shortName;
        EXPECT_EQ(RegistryStore::HiveFromName(c.typedLongName), c.hive) << c.typedLongName;
        EXPECT_EQ(RegistryStore::HiveName(c.hive), c.longName);
        ASSERT_TRUE(store.SetString(c.hive, "Same\\Key", "hive", c.longName));
    }
    for (const auto& c : cases) {
        EXPECT_EQ(Text(store, c.hive, "same\\key", "HIVE"), c.longName);
    }
    // An empty name, a prefix, a name followed by a path and a plain key path all fail to parse as
    // a hive.
    for (const char* bad : {"", "HKEY", "HKCU\\x", "HKEY_LOCAL", "Software"}) {
        EXPECT_FALSE(RegistryStore::HiveFromName(bad)) << bad;
    }
    // A hive value outside the enumerated set is rejected instead of being stored.
    EXPECT_FALSE(store.SetString(static_cast<Hive>(0x80000004u), "K", "v", "x"));
}

// The shared per-user store lives under KnownFolders::Root(). On creation it gets the
// program-files entries and the shell-folder paths.
TEST_F(RegistryStoreTest, NewStoreIsSeededWithTheKnownFolders) {
    RegistryStore& store = RegistryStore::ForUser();
    EXPECT_EQ(store.DatabasePath(), KnownFolders::Root() + "/registry.sqlite3");
    EXPECT_EQ(Text(store, Hive::LocalMachine, kCurrentVersion, "ProgramFilesDir"),
              KnownFolders::ProgramFiles());
    EXPECT_EQ(Text(store, Hive::LocalMachine, kCurrentVersion, "CommonFilesDir"),
              KnownFolders::CommonFiles());
    struct Case {
        const char* name;
        std::string folder;
    };
    const Case shellFolders[] = {
        {"Programs", KnownFolders::Programs()}, {"Start Menu", KnownFolders::Programs()},
        {"Desktop", KnownFolders::Desktop()},   {"Startup", KnownFolders::Startup()},
        {"Fonts", KnownFolders::Fonts()},       {"Personal", KnownFolders::Personal()},
        {"AppData", KnownFolders::AppData()},   {"Favorites", KnownFolders::Favorites()},
        {"SendTo", KnownFolders::SendTo()},
    };
    for (const auto& c : shellFolders) {
        ASSERT_FALSE(c.folder.empty()) << c.name;
        EXPECT_EQ(Text(store, Hive::CurrentUser, kShellFolders, c.name), c.folder) << c.name;
    }
    const std::string common = KnownFolders::CommonPrograms();
    const auto stored = store.GetValue(Hive::LocalMachine, kShellFolders, "Common Programs");
    // Common Programs is seeded only when the platform reports such a folder, so an empty answer
    // must leave the value absent.
    if (common.empty()) {
        EXPECT_FALSE(stored);
    } else {
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->data, common);
    }
}

// The changes made through the first store must still hold when the file is opened again: a later
// open does not seed again over a changed value or restore a deleted one.
TEST_F(RegistryStoreTest, SeedingHappensOnlyWhenTheDatabaseIsCreated) {
    {
        RegistryStore store(DbPath());
        ASSERT_TRUE(store.SetString(Hive::LocalMachine, kCurrentVersion, "ProgramFilesDir",
                                    "/srv/programs"));
        ASSERT_TRUE(store.DeleteValue(Hive::LocalMachine, kCurrentVersion, "CommonFilesDir"));
    }
    RegistryStore again(DbPath());
    EXPECT_EQ(Text(again, Hive::LocalMachine, kCurrentVersion, "ProgramFilesDir"), "/srv/programs");
    EXPECT_FALSE(again.GetValue(Hive::LocalMachine, kCurrentVersion, "CommonFilesDir"));
}

// ForUser reads XDG_DATA_HOME on each call and picks the database under it, creating and seeding a
// new one when the folder changes.
TEST_F(RegistryStoreTest, ForUserFollowsTheEnvironment) {
    RegistryStore& first = RegistryStore::ForUser();
    ASSERT_TRUE(first.SetString(Hive::CurrentUser, "Software\\Test", "where", "first"));
    const std::string firstPath = first.DatabasePath();

    const std::string otherData = Path("other/share");
    setenv("XDG_DATA_HOME", otherData.c_str(), 1);
    RegistryStore& second = RegistryStore::ForUser();
    EXPECT_EQ(second.DatabasePath(), otherData + "/keepvault/registry.sqlite3");
    EXPECT_NE(second.DatabasePath(), firstPath);
    EXPECT_FALSE(second.GetValue(Hive::CurrentUser, "Software\\Test", "where"));
    // The new store is seeded for its own folders.
    EXPECT_EQ(Text(second, Hive::LocalMachine, kCurrentVersion, "ProgramFilesDir"),
              otherData + "/keepvault/Program Files");
    ASSERT_TRUE(second.SetString(Hive::CurrentUser, "Software\\Test", "where", "second"));

    // Pointing the variable back at the sandbox home returns the first database with its data
    // intact.
    setenv("XDG_DATA_HOME", Path("home/.local/share").c_str(), 1);
    RegistryStore& back = RegistryStore::ForUser();
    EXPECT_EQ(back.DatabasePath(), firstPath);
    EXPECT_EQ(Text(back, Hive::CurrentUser, "Software\\Test", "where"), "first");
    // A reference handed out earlier stays usable.
    EXPECT_EQ(Text(second, Hive::CurrentUser, "Software\\Test", "where"), "second");
}

// Two stores open the same file. A write or delete through one is visible at once through the
// other, with no reopen.
TEST_F(RegistryStoreTest, ChangesAreSeenByOtherConnections) {
    RegistryStore writer(DbPath());
    RegistryStore reader(DbPath());
    ASSERT_TRUE(writer.SetString(Hive::CurrentUser, "Shared", "v", "1"));
    EXPECT_EQ(Text(reader, Hive::CurrentUser, "Shared", "v"), "1");
    ASSERT_TRUE(writer.DeleteKey(Hive::CurrentUser, "Shared"));
    EXPECT_FALSE(reader.KeyExists(Hive::CurrentUser, "Shared"));
}

} // namespace
