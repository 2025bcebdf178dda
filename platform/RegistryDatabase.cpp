#include "RegistryDatabase.h"

#include "RegistryStatement.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>
#include <utility>
#include <vector>

namespace platform {
namespace {

// Set while the seed values of a new database are being computed: the known folders
// may read the registry themselves, and must then see "no value" rather than wait for
// the database that is being created.
thread_local int tls_seeding = 0;

// Names are looked up by their folded form (TextFold), kept next to the name as
// written. SQLite's own NOCASE folds ASCII only, and a collation of our own would
// make the database unreadable to other tools.
const char* const kSchema = R"sql(
CREATE TABLE reg_keys(
    id INTEGER PRIMARY KEY,
    hive INTEGER NOT NULL,
    parent INTEGER NOT NULL,
    name TEXT NOT NULL,
    folded TEXT NOT NULL,
    UNIQUE(parent, folded, hive));
CREATE TABLE reg_values(
    id INTEGER PRIMARY KEY,
    key INTEGER NOT NULL,
    name TEXT NOT NULL,
    folded TEXT NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL,
    UNIQUE(key, folded));
PRAGMA user_version = 2;
)sql";
constexpr std::int64_t kLayoutVersion = 2; // the user_version above

} // namespace

void RegistryDatabase::Closer::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

RegistryDatabase::RegistryDatabase(std::string path, SeedWriter writeSeed)
    : path_(std::move(path)), writeSeed_(std::move(writeSeed)) {}

void RegistryDatabase::Close() {
    db_.reset();
}

void RegistryDatabase::SetBusyTimeout(int milliseconds) {
    busyTimeoutMs_ = std::max(0, milliseconds);
    if (db_) {
        sqlite3_busy_timeout(db_.get(), busyTimeoutMs_);
    }
}

bool RegistryDatabase::Fail(const std::string& what) {
    std::string reason = what;
    if (db_) {
        // The usual causes in words a user can act on; SQLite's text for the rest.
        switch (sqlite3_errcode(db_.get()) & 0xFF) {
        case SQLITE_READONLY:
            reason = "is read-only";
            break;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            reason = "is damaged (not a readable registry database)";
            break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            lastFailBusy_ = true;
            reason = "is locked by another process";
            break;
        default:
            reason += ": ";
            reason += sqlite3_errmsg(db_.get());
            break;
        }
    }
    lastError_ = "the registry database " + path_ + " " + reason;
    return false;
}

bool RegistryDatabase::Exec(const char* sql) {
    return db_ && sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool RegistryDatabase::Open() {
    if (db_) {
        return true;
    }
    if (tls_seeding > 0) {
        lastError_ = "the registry database " + path_ + " is being created";
        return false;
    }
    if (path_.empty()) {
        lastError_ = "there is no registry database: the user's data folder is unknown";
        return false;
    }
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
    }
    // Two processes opening a new database at once can be refused with "busy" at once
    // (SQLite does so where waiting could deadlock); such an attempt is repeated
    // within the busy timeout.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(busyTimeoutMs_);
    while (true) {
        lastFailBusy_ = false;
        if (TryOpen()) {
            return true;
        }
        if (!lastFailBusy_ || std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool RegistryDatabase::TryOpen() {
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(path_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Owned even on failure: SQLite hands out a handle that carries the error.
    db_.reset(raw);
    if (rc != SQLITE_OK) {
        Fail("cannot be opened");
        Close();
        return false;
    }
    sqlite3_busy_timeout(db_.get(), busyTimeoutMs_);
    // The layout is checked before anything is changed, so that a database this
    // program does not know is left exactly as it is.
    const auto exists = SchemaExists();
    if (!exists) {
        Fail("cannot be read");
        Close();
        return false;
    }
    if (*exists && !KnownLayout()) {
        Close();
        return false;
    }
    // Write-ahead logging lets readers go on while another process writes. A database
    // that cannot switch (read-only) keeps its mode; the first read shows if it is usable.
    int walRc = SQLITE_ERROR;
    {
        RegistryStatement wal(db_.get(), "PRAGMA journal_mode=WAL");
        walRc = wal.Step();
    }
    if (walRc != SQLITE_ROW && walRc != SQLITE_DONE) {
        Fail("cannot be read");
        Close();
        return false;
    }
    Exec("PRAGMA synchronous=FULL");
    if (!*exists && !CreateSchema()) {
        Close();
        return false;
    }
    return true;
}

std::optional<bool> RegistryDatabase::SchemaExists() {
    RegistryStatement probe(db_.get(), "SELECT count(*) FROM sqlite_master WHERE name='reg_keys'");
    if (probe.Step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return probe.Int(0) != 0;
}

// A database of another layout would answer every lookup with an SQL error; it is
// left alone and named instead.
bool RegistryDatabase::KnownLayout() {
    RegistryStatement version(db_.get(), "PRAGMA user_version");
    if (version.Step() != SQLITE_ROW) {
        return Fail("cannot be read");
    }
    if (version.Int(0) != kLayoutVersion) {
        lastError_ = "the registry database " + path_ + " has a layout this program does not know" +
                     " (version " + std::to_string(version.Int(0)) + ")";
        return false;
    }
    return true;
}

bool RegistryDatabase::CreateSchema() {
    // Computed before the write lock is taken: the known folders may consult the
    // registry, and must not wait for this very transaction.
    struct SeedingGuard {
        SeedingGuard() { ++tls_seeding; }
        ~SeedingGuard() { --tls_seeding; }
        SeedingGuard(const SeedingGuard&) = delete;
        SeedingGuard& operator=(const SeedingGuard&) = delete;
    };
    std::vector<RegistrySeedValue> seeds;
    {
        SeedingGuard guard;
        seeds = RegistrySeedValues();
    }

    if (!Exec("BEGIN IMMEDIATE")) {
        return Fail("cannot be created");
    }
    // Another process may have created it while this one waited for the lock.
    const auto exists = SchemaExists();
    if (!exists) {
        Fail("cannot be read");
        Exec("ROLLBACK");
        return false;
    }
    if (*exists) {
        const bool known = KnownLayout();
        Exec("ROLLBACK");
        return known;
    }
    bool ok = Exec(kSchema);
    for (Hive hive : kRegistryHives) {
        RegistryStatement root(
            db_.get(), "INSERT INTO reg_keys(hive, parent, name, folded) VALUES(?1, 0, '', '')");
        ok = ok && root.Bind(1, static_cast<std::int64_t>(hive)).Run();
    }
    for (const auto& seed : seeds) {
        ok = ok && writeSeed_(seed);
    }
    if (!ok || !Exec("COMMIT")) {
        Fail("cannot be created");
        Exec("ROLLBACK");
        return false;
    }
    return true;
}

void RegistryDatabase::EndOpenTransaction() {
    // A transaction left open by a failed COMMIT must not swallow the next change.
    if (db_ && sqlite3_get_autocommit(db_.get()) == 0) {
        Exec("ROLLBACK");
    }
}

bool RegistryDatabase::Read(const std::function<bool()>& body) {
    if (!Open()) {
        return false;
    }
    EndOpenTransaction();
    if (!Exec("BEGIN")) {
        return Fail("cannot be read");
    }
    lastError_.clear();
    const bool ok = body();
    Exec("COMMIT");
    EndOpenTransaction();
    return ok;
}

bool RegistryDatabase::Write(const std::function<bool()>& body) {
    if (!Open()) {
        return false;
    }
    EndOpenTransaction();
    // IMMEDIATE takes the write lock at once, so two writers queue up (within the busy
    // timeout) instead of failing halfway with a stale snapshot.
    if (!Exec("BEGIN IMMEDIATE")) {
        return Fail("cannot be written");
    }
    lastError_.clear();
    if (!body()) {
        if (lastError_.empty()) {
            Fail("cannot be written");
        }
        Exec("ROLLBACK");
        return false;
    }
    if (!Exec("COMMIT")) {
        Fail("cannot be written");
        Exec("ROLLBACK");
        return false;
    }
    lastError_.clear();
    return true;
}

} // namespace platform
