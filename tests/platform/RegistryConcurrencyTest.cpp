/*
 * Checks that RegistryStore keeps every write when several processes or threads write to one
 * database at the same moment. Each forked writer opens its own store and blocks on a shared pipe
 * until the parent closes its ends. It then writes kValuesPerProcess values and reports its count
 * of failed writes as its exit status. The parent waits for every child, reopens the database and
 * checks the values, the one-time seeding, the merging of names that differ only in case, and
 * SQLite's integrity check. A third test has several threads share the single ForUser store.
 */
#include "RegistryStore.h"

#include "Sandbox.h"
#include "TextFold.h"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

using platform::Hive;
using platform::RegistryStore;
using platform::TextFold;

namespace {

// Each writer makes this many single-value writes, so the first test expects 2 × 300 = 600 values
// and the second expects 300 merged ones.
constexpr int kValuesPerProcess = 300;
const char* const kRaceKey = "Software\\Race";

class RegistryConcurrencyTest : public kvtest::SandboxTest {
protected:
    std::string DbPath() const { return Path("home/.local/share/keepvault/registry.sqlite3"); }
};

// Each writer opens its own connection after the fork, waits for the start signal,
// then adds its values one transaction each; the exit status counts failed writes.
pid_t StartWriter(const std::string& dbPath, const std::string& key,
                  const std::function<std::string(int)>& nameOf, const int start[2]) {
    const pid_t pid = fork();
    if (pid != 0) {
        return pid;
    }
    close(start[1]); // else the end of file never comes
    char signal = 0;
    // At end of file read returns 0, which releases the writer. Only a real error exits with 255,
    // a code the capped failure count never reaches.
    if (read(start[0], &signal, 1) < 0) {
        _exit(255);
    }
    int failures = 0;
    {
        // The store lives in its own scope so its destructor closes the connection before _exit,
        // which runs no destructors.
        RegistryStore store(dbPath);
        for (int i = 0; i < kValuesPerProcess; ++i) {
            if (!store.SetString(Hive::CurrentUser, key, nameOf(i), std::to_string(i))) {
                ++failures;
            }
        }
    }
    // The cap keeps the count inside an exit status and apart from 255: 300 failures exit as 254,
    // none as 0. _exit also skips the atexit handlers and stdio buffers inherited from the test
    // process.
    _exit(failures > 254 ? 254 : failures);
}

TEST_F(RegistryConcurrencyTest, TwoProcessesWritingAtOnceLoseNothing) {
    // The database does not exist yet: both processes also race to create and seed it.
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> writers;
    for (int id = 0; id < 2; ++id) {
        // Names carry the process number, as in p0-17 and p1-17, so the two writers never share a
        // name and all 600 must survive.
        const auto nameOf = [id](int i) {
            return "p" + std::to_string(id) + "-" + std::to_string(i);
        };
        writers.push_back(StartWriter(DbPath(), kRaceKey, nameOf, start));
        ASSERT_GT(writers.back(), 0);
    }
    // Both ends are closed only after both forks. The second child still inherits the write end,
    // and the pipe reaches end of file only when every copy of it is closed.
    close(start[0]);
    close(start[1]); // end of file releases both writers together

    for (pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "failed writes in process " << pid;
    }

    RegistryStore store(DbPath());
    const auto values = store.Values(Hive::CurrentUser, kRaceKey);
    std::set<std::string> names;
    for (const auto& v : values) {
        names.insert(v.name);
    }
    // Checking both the list size and the set of names catches lost rows as well as duplicated
    // ones.
    EXPECT_EQ(values.size(), 2u * kValuesPerProcess);
    for (int id = 0; id < 2; ++id) {
        for (int i = 0; i < kValuesPerProcess; ++i) {
            const std::string name = "p" + std::to_string(id) + "-" + std::to_string(i);
            EXPECT_EQ(names.count(name), 1u) << name;
        }
    }
    // Seeded once, not once per process.
    EXPECT_EQ(
        store.Values(Hive::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion").size(),
        2u);

    // A separate plain connection runs SQLite's integrity check, so damage to the file shows even
    // if the rows read back correctly.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(DbPath().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(db);
}

TEST_F(RegistryConcurrencyTest, TwoProcessesWritingOneNameInOtherCaseMakeOneEntry) {
    // The same keys and values, spelt in upper case by one process and lower case by
    // the other, beyond ASCII: each must end up once.
    const std::string keys[] = {"Software\\Ölwerk\\Ärger", "SOFTWARE\\ölWERK\\äRGER"};
    const std::function<std::string(int)> names[] = {
        [](int i) { return "Größe Ω " + std::to_string(i); },
        [](int i) { return "gRÖßE ω " + std::to_string(i); },
    };
    // The database exists already, so that both start on their writes at once.
    ASSERT_TRUE(RegistryStore(DbPath()).Usable());
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> writers;
    for (int id = 0; id < 2; ++id) {
        writers.push_back(StartWriter(DbPath(), keys[id], names[id], start));
        ASSERT_GT(writers.back(), 0);
    }
    close(start[0]);
    close(start[1]);
    for (pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "failed writes in process " << pid;
    }

    RegistryStore store(DbPath());
    int spellings = 0;
    // Folding each stored subkey name and counting matches shows that the two spellings ended up
    // as one stored key.
    for (const auto& name : store.SubKeys(Hive::CurrentUser, "Software")) {
        spellings += TextFold::Fold(name) == "ölwerk" ? 1 : 0;
    }
    EXPECT_EQ(spellings, 1);
    EXPECT_EQ(store.SubKeys(Hive::CurrentUser, "software\\ÖLWERK").size(), 1u);
    const auto values = store.Values(Hive::CurrentUser, keys[0]);
    // Each index is written once per spelling, so exactly 300 entries means every pair merged into
    // one value.
    ASSERT_EQ(values.size(), static_cast<std::size_t>(kValuesPerProcess));
    for (int i = 0; i < kValuesPerProcess; ++i) {
        // The lookup uses the second key spelling with the first name spelling, so it only
        // succeeds if both comparisons ignore case. Both processes write the index as data, so
        // either write leaves the same text.
        const auto value = store.GetValue(Hive::CurrentUser, keys[1], names[0](i));
        ASSERT_TRUE(value) << i;
        EXPECT_EQ(value->data, std::to_string(i));
    }
}

TEST_F(RegistryConcurrencyTest, ThreadsSharingOneStoreLoseNothing) {
    // The threads share this one store and its connection, and each writes 50 DWORDs under its own
    // key, T0 to T3.
    RegistryStore& store = RegistryStore::ForUser();
    std::vector<std::thread> threads;
    for (int id = 0; id < 4; ++id) {
        threads.emplace_back([&store, id] {
            for (int i = 0; i < 50; ++i) {
                store.SetDword(Hive::CurrentUser, "Software\\Threads\\T" + std::to_string(id),
                               "v" + std::to_string(i), static_cast<std::uint32_t>(i));
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    for (int id = 0; id < 4; ++id) {
        const auto values =
            store.Values(Hive::CurrentUser, "Software\\Threads\\T" + std::to_string(id));
        ASSERT_EQ(values.size(), 50u);
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Values lists in the order first written, so position i holds v<i> with data i.
            EXPECT_EQ(values[i].AsDword(), i);
        }
    }
}

} // namespace
