/*
 * Tests how RegistryStore behaves when its SQLite file cannot be used: damaged bytes, tables of
 * another layout, a read-only file or folder, a lock held by another connection, or no path at
 * all. In each case every reader must give nothing, every writer false, and LastError a message
 * naming the cause, while the file on disk stays as it was. MakeDatabase and ExpectDatabaseIntact
 * write and then check two known values around the tests that must lose nothing.
 */
#include "RegistryStore.h"

#include "Sandbox.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

using platform::Hive;
using platform::RegistryStore;
using platform::RegType;
using platform::RegValue;

namespace {

class RegistryBadDatabaseTest : public kvtest::SandboxTest {
protected:
    std::string Folder() const { return Path("home/.local/share/keepvault"); }
    std::string DbPath() const { return Folder() + "/registry.sqlite3"; }

    // A database with a few values, closed again.
    void MakeDatabase() {
        RegistryStore store(DbPath());
        ASSERT_TRUE(store.SetString(Hive::CurrentUser, "Software\\Keep", "a", "1"));
        ASSERT_TRUE(store.SetDword(Hive::CurrentUser, "Software\\Keep\\Sub", "b", 2));
    }

    void ExpectDatabaseIntact() {
        RegistryStore store(DbPath());
        const auto a = store.GetValue(Hive::CurrentUser, "Software\\Keep", "a");
        ASSERT_TRUE(a);
        EXPECT_EQ(a->data, "1");
        const auto b = store.GetValue(Hive::CurrentUser, "Software\\Keep\\Sub", "b");
        ASSERT_TRUE(b);
        EXPECT_EQ(b->AsDword(), 2u);
    }

    // Every reader gives nothing and every writer false; returns how many did not.
    static int CountWrongResults(RegistryStore& store) {
        int wrong = 0;
        wrong += store.GetValue(Hive::CurrentUser, "Software\\Keep", "a") ? 1 : 0;
        wrong += store.Values(Hive::CurrentUser, "Software\\Keep").empty() ? 0 : 1;
        wrong += store.SubKeys(Hive::CurrentUser, "Software").empty() ? 0 : 1;
        wrong += store.KeyExists(Hive::CurrentUser, "Software\\Keep") ? 1 : 0;
        wrong += store.StoredKeyPath(Hive::CurrentUser, "Software") ? 1 : 0;
        wrong += store.Usable() ? 1 : 0;
        wrong += store.SetString(Hive::CurrentUser, "Software\\New", "x", "y") ? 1 : 0;
        wrong += store.SetDword(Hive::CurrentUser, "Software\\Keep", "a", 5) ? 1 : 0;
        wrong += store.CreateKey(Hive::CurrentUser, "Software\\Other") ? 1 : 0;
        wrong += store.DeleteKey(Hive::CurrentUser, "Software\\Keep") ? 1 : 0;
        wrong += store.DeleteValue(Hive::CurrentUser, "Software\\Keep", "a") ? 1 : 0;
        wrong += store.DeleteAllValues(Hive::CurrentUser, "Software\\Keep") ? 1 : 0;
        // An empty LastError also counts as wrong, so each case must leave a message.
        wrong += store.LastError().empty() ? 1 : 0;
        return wrong;
    }

    // Runs `body` in a child process that cannot write where root could (file modes
    // do not stop root); returns the child's exit status.
    int RunUnprivileged(const std::function<int()>& body) {
        // The sandbox root is opened to 0755 so the child, once it has dropped privileges, can
        // still reach the files.
        chmod(Box().Root().c_str(), 0755); // let the unprivileged user reach the files
        const pid_t pid = fork();
        if (pid == 0) {
            // Only a process running as root changes ids. setgid comes first because after setuid
            // it could no longer change its group. If either call fails the child exits 100, which
            // counts as a failure.
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
                _exit(100);
            }
            _exit(body());
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // An exit status holds only 0 to 255. Callers stay within that: at most 13 wrong results
        // plus 50. A child killed by a signal gives -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// The first 100 bytes are SQLite's file header, so the second case is a file that starts like a
// real database.
TEST_F(RegistryBadDatabaseTest, DamagedFileGivesNothingAndIsLeftAlone) {
    std::string header;
    {
        MakeDatabase();
        header = ReadFile(DbPath()).substr(0, 100);
    }
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string garbage;
    // (i * 7919 + 13) % 251 gives a fixed pattern of values from 0 to 250, the same on every run;
    // for example i = 0 gives 13.
    for (int i = 0; i < 8192; ++i) {
        garbage += static_cast<char>((i * 7919 + 13) % 251);
    }
    const Case cases[] = {
        {"garbage bytes", garbage},
        {"a database header before garbage", header + garbage},
        {"a short text file", "not a database\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is cleared before each case, so only the written bytes are there when the
        // store opens.
        std::filesystem::remove_all(Folder());
        WriteFile("home/.local/share/keepvault/registry.sqlite3", c.bytes);
        RegistryStore store(DbPath());
        EXPECT_EQ(CountWrongResults(store), 0);
        EXPECT_NE(store.LastError().find("damaged"), std::string::npos) << store.LastError();
        // The store must not repair, truncate or replace the damaged file.
        EXPECT_EQ(ReadFile(DbPath()), c.bytes);
    }
}

TEST_F(RegistryBadDatabaseTest, DatabaseOfAnotherLayoutIsNamedAndLeftAlone) {
    // What an older build wrote: names compared by SQLite's ASCII-only NOCASE.
    struct Case {
        const char* what;
        const char* sql;
    };
    const Case cases[] = {
        {"the first layout",
         "CREATE TABLE reg_keys(id INTEGER PRIMARY KEY, hive INTEGER NOT NULL, parent "
         "INTEGER NOT NULL, name TEXT NOT NULL COLLATE NOCASE, UNIQUE(parent, name, hive));"
         "CREATE TABLE reg_values(id INTEGER PRIMARY KEY, key INTEGER NOT NULL, name TEXT "
         "NOT NULL COLLATE NOCASE, type INTEGER NOT NULL, data BLOB NOT NULL, UNIQUE(key, name));"
         "INSERT INTO reg_keys(hive, parent, name) VALUES(2147483649, 0, '');"
         "PRAGMA user_version = 1;"},
        {"a later layout", "CREATE TABLE reg_keys(id INTEGER PRIMARY KEY, anything);"
                           "PRAGMA user_version = 99;"},
    };
    // Each case builds its tables through a raw SQLite connection and sets a user_version the
    // store does not accept. The store must report "layout" and leave the file byte-equal.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(Folder());
        std::filesystem::create_directories(Folder());
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(DbPath().c_str(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
        const std::string before = ReadFile(DbPath());

        RegistryStore store(DbPath());
        EXPECT_EQ(CountWrongResults(store), 0);
        EXPECT_NE(store.LastError().find("layout"), std::string::npos) << store.LastError();
        EXPECT_TRUE(ReadFile(DbPath()) == before); // not printed: a whole database
    }
}

// The file is 0444 and its folder 0555. The check runs unprivileged because root is not stopped by
// those modes. The child adds 50 when LastError lacks "read-only", so status 0 means both
// conditions held. The modes are put back before ExpectDatabaseIntact opens the file.
TEST_F(RegistryBadDatabaseTest, ReadOnlyDatabaseRefusesChangesAndLosesNothing) {
    MakeDatabase();
    chmod(DbPath().c_str(), 0444);
    chmod(Folder().c_str(), 0555);
    const int status = RunUnprivileged([this] {
        RegistryStore store(DbPath());
        const int wrong = CountWrongResults(store);
        const bool named = store.LastError().find("read-only") != std::string::npos;
        return wrong + (named ? 0 : 50);
    });
    EXPECT_EQ(status, 0);
    chmod(Folder().c_str(), 0755);
    chmod(DbPath().c_str(), 0644);
    ExpectDatabaseIntact();
}

// In a folder that cannot be written, the store must answer as unusable and create no database
// file.
TEST_F(RegistryBadDatabaseTest, ReadOnlyFolderWithoutDatabase) {
    std::filesystem::create_directories(Folder());
    chmod(Folder().c_str(), 0555);
    const int status = RunUnprivileged([this] {
        RegistryStore store(DbPath());
        return CountWrongResults(store);
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(std::filesystem::exists(DbPath()));
}

// Another connection holds an exclusive transaction, so with a busy timeout of 100 the store's
// writes give up and report "locked". After ROLLBACK the same store writes again and LastError is
// cleared, so the error does not stick.
TEST_F(RegistryBadDatabaseTest, LockedDatabaseRefusesWritesUntilReleased) {
    MakeDatabase();
    sqlite3* locker = nullptr;
    ASSERT_EQ(sqlite3_open(DbPath().c_str(), &locker), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(locker, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    RegistryStore store(DbPath());
    store.SetBusyTimeout(100);
    EXPECT_FALSE(store.SetString(Hive::CurrentUser, "Software\\Keep", "c", "3"));
    EXPECT_NE(store.LastError().find("locked"), std::string::npos) << store.LastError();
    EXPECT_FALSE(store.DeleteKey(Hive::CurrentUser, "Software\\Keep"));
    // With write-ahead logging a reader still sees the last committed state.
    const auto a = store.GetValue(Hive::CurrentUser, "Software\\Keep", "a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->data, "1");

    ASSERT_EQ(sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(locker);
    EXPECT_TRUE(store.SetString(Hive::CurrentUser, "Software\\Keep", "c", "3"));
    EXPECT_TRUE(store.LastError().empty());
    ExpectDatabaseIntact();
}

TEST_F(RegistryBadDatabaseTest, StoreWithoutPathWritesNothing) {
    // What a user without any data folder gets: nothing is written anywhere.
    RegistryStore store("");
    EXPECT_EQ(CountWrongResults(store), 0);
}

} // namespace
