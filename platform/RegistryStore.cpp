#include "RegistryStore.h"

#include "KnownFolders.h"
#include "RegistrySeed.h"
#include "RegistryStatement.h"
#include "TextFold.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>
#include <utility>

namespace platform {
namespace {

// Set while the seed values of a new database are being computed: the known folders
// may read the registry themselves, and must then see "no value" rather than wait for
// the database that is being created.
thread_local int tls_seeding = 0;

constexpr std::array<Hive, 6> kHives = {Hive::ClassesRoot, Hive::CurrentUser,   Hive::LocalMachine,
                                        Hive::Users,       Hive::CurrentConfig, Hive::DynData};

bool KnownHive(Hive hive) {
    return std::find(kHives.begin(), kHives.end(), hive) != kHives.end();
}

std::int64_t HiveNumber(Hive hive) {
    return static_cast<std::int64_t>(hive);
}

// "\\a\\\\b\\" -> {"a", "b"}
std::vector<std::string> SplitKey(const std::string& key) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : key) {
        if (c == '\\') {
            if (!part.empty()) {
                parts.push_back(std::move(part));
                part.clear();
            }
        } else {
            part += c;
        }
    }
    if (!part.empty()) {
        parts.push_back(std::move(part));
    }
    return parts;
}

std::string Upper(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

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

// Every key below `id`, `id` included, for the recursive delete.
const char* const kSubtree = "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL "
                             "SELECT k.id FROM reg_keys k JOIN sub ON k.parent = sub.id) ";

} // namespace

std::uint32_t RegValue::AsDword() const {
    std::uint32_t number = 0;
    for (std::size_t i = 0; i < 4 && i < data.size(); ++i) {
        number |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[i])) << (8 * i);
    }
    return number;
}

RegistryStore& RegistryStore::ForUser() {
    static std::mutex mutex;
    // Stores stay alive for the whole process so that references handed out earlier
    // remain valid; a store that is no longer current only gives up its connection.
    static std::map<std::string, std::unique_ptr<RegistryStore>> stores;
    static RegistryStore* current = nullptr;

    std::lock_guard lock(mutex);
    const std::string path = UserDatabasePath();
    if (current != nullptr && current->path_ == path) {
        return *current;
    }
    if (current != nullptr) {
        current->Close();
    }
    auto& slot = stores[path];
    if (!slot) {
        slot = std::make_unique<RegistryStore>(path);
    }
    current = slot.get();
    return *current;
}

std::string RegistryStore::UserDatabasePath() {
    const std::string root = KnownFolders::Root();
    // Without a data folder there is no per-user store; never fall back to "/".
    if (root.empty()) {
        return {};
    }
    return root + "/registry.sqlite3";
}

RegistryStore::RegistryStore(std::string databasePath) : path_(std::move(databasePath)) {}

RegistryStore::~RegistryStore() {
    Close();
}

void RegistryStore::Close() {
    std::lock_guard lock(mutex_);
    if (db_ != nullptr) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

void RegistryStore::SetBusyTimeout(int milliseconds) {
    std::lock_guard lock(mutex_);
    busyTimeoutMs_ = std::max(0, milliseconds);
    if (db_ != nullptr) {
        sqlite3_busy_timeout(db_, busyTimeoutMs_);
    }
}

std::string RegistryStore::LastError() {
    std::lock_guard lock(mutex_);
    return lastError_;
}

bool RegistryStore::Fail(const std::string& what) {
    std::string reason = what;
    if (db_ != nullptr) {
        // The usual causes in words a user can act on; SQLite's text for the rest.
        switch (sqlite3_errcode(db_) & 0xFF) {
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
            reason += sqlite3_errmsg(db_);
            break;
        }
    }
    lastError_ = "the registry database " + path_ + " " + reason;
    return false;
}

bool RegistryStore::Exec(const char* sql) {
    return db_ != nullptr && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool RegistryStore::Usable() {
    std::lock_guard lock(mutex_);
    return Read([] { return true; });
}

bool RegistryStore::Open() {
    if (db_ != nullptr) {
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

bool RegistryStore::TryOpen() {
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(path_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    db_ = raw;
    if (rc != SQLITE_OK) {
        Fail("cannot be opened");
        Close();
        return false;
    }
    sqlite3_busy_timeout(db_, busyTimeoutMs_);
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
        RegistryStatement wal(db_, "PRAGMA journal_mode=WAL");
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

std::optional<bool> RegistryStore::SchemaExists() {
    RegistryStatement probe(db_, "SELECT count(*) FROM sqlite_master WHERE name='reg_keys'");
    if (probe.Step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return probe.Int(0) != 0;
}

// A database of another layout would answer every lookup with an SQL error; it is
// left alone and named instead.
bool RegistryStore::KnownLayout() {
    RegistryStatement version(db_, "PRAGMA user_version");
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

bool RegistryStore::CreateSchema() {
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
    for (Hive hive : kHives) {
        RegistryStatement root(
            db_, "INSERT INTO reg_keys(hive, parent, name, folded) VALUES(?1, 0, '', '')");
        ok = ok && root.Bind(1, HiveNumber(hive)).Run();
    }
    for (const auto& seed : seeds) {
        const auto key = ok ? MakeKey(seed.hive, seed.key) : std::nullopt;
        ok = key && PutValue(*key, RegValue{seed.name, RegType::Sz, seed.text});
    }
    if (!ok || !Exec("COMMIT")) {
        Fail("cannot be created");
        Exec("ROLLBACK");
        return false;
    }
    return true;
}

void RegistryStore::EndOpenTransaction() {
    // A transaction left open by a failed COMMIT must not swallow the next change.
    if (db_ != nullptr && sqlite3_get_autocommit(db_) == 0) {
        Exec("ROLLBACK");
    }
}

bool RegistryStore::Read(const std::function<bool()>& body) {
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

bool RegistryStore::Write(const std::function<bool()>& body) {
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

std::optional<RegistryStore::KeyId> RegistryStore::FindKey(Hive hive, const std::string& key) {
    if (!KnownHive(hive)) {
        return std::nullopt;
    }
    RegistryStatement root(db_, "SELECT id FROM reg_keys WHERE parent=0 AND folded='' AND hive=?1");
    if (root.Bind(1, HiveNumber(hive)).Step() != SQLITE_ROW) {
        return std::nullopt;
    }
    KeyId id = root.Int(0);
    for (const auto& part : SplitKey(key)) {
        RegistryStatement child(db_, "SELECT id FROM reg_keys WHERE parent=?1 AND folded=?2");
        if (child.Bind(1, id).BindText(2, TextFold::Fold(part)).Step() != SQLITE_ROW) {
            return std::nullopt;
        }
        id = child.Int(0);
    }
    return id;
}

std::optional<RegistryStore::KeyId> RegistryStore::MakeKey(Hive hive, const std::string& key) {
    auto id = FindKey(hive, "");
    if (!id) {
        return std::nullopt;
    }
    for (const auto& part : SplitKey(key)) {
        const std::string folded = TextFold::Fold(part);
        RegistryStatement child(db_, "SELECT id FROM reg_keys WHERE parent=?1 AND folded=?2");
        const int rc = child.Bind(1, *id).BindText(2, folded).Step();
        if (rc == SQLITE_ROW) {
            id = child.Int(0);
            continue;
        }
        if (rc != SQLITE_DONE) {
            return std::nullopt;
        }
        RegistryStatement insert(
            db_, "INSERT INTO reg_keys(hive, parent, name, folded) VALUES(?1, ?2, ?3, ?4)");
        if (!insert.Bind(1, HiveNumber(hive))
                 .Bind(2, *id)
                 .BindText(3, part)
                 .BindText(4, folded)
                 .Run()) {
            return std::nullopt;
        }
        id = sqlite3_last_insert_rowid(db_);
    }
    return id;
}

bool RegistryStore::PutValue(KeyId key, const RegValue& value) {
    // The name keeps the case it was first written with; only type and data change.
    RegistryStatement upsert(db_, "INSERT INTO reg_values(key, name, folded, type, data) "
                                  "VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(key, folded) DO UPDATE "
                                  "SET type=excluded.type, data=excluded.data");
    return upsert.Bind(1, key)
        .BindText(2, value.name)
        .BindText(3, TextFold::Fold(value.name))
        .Bind(4, static_cast<std::int64_t>(value.type))
        .BindBlob(5, value.data)
        .Run();
}

bool RegistryStore::CreateKey(Hive hive, const std::string& key) {
    std::lock_guard lock(mutex_);
    return Write([&] { return MakeKey(hive, key).has_value(); });
}

bool RegistryStore::KeyExists(Hive hive, const std::string& key) {
    std::lock_guard lock(mutex_);
    return Read([&] { return FindKey(hive, key).has_value(); });
}

bool RegistryStore::DeleteKey(Hive hive, const std::string& key) {
    std::lock_guard lock(mutex_);
    if (SplitKey(key).empty()) {
        lastError_ = "a whole hive cannot be deleted";
        return false;
    }
    return Write([&] {
        const auto id = FindKey(hive, key);
        if (!id) {
            lastError_ = "the key does not exist";
            return false;
        }
        const std::string values =
            std::string(kSubtree) + "DELETE FROM reg_values WHERE key IN sub";
        const std::string keys = std::string(kSubtree) + "DELETE FROM reg_keys WHERE id IN sub";
        RegistryStatement deleteValues(db_, values.c_str());
        RegistryStatement deleteKeys(db_, keys.c_str());
        return deleteValues.Bind(1, *id).Run() && deleteKeys.Bind(1, *id).Run();
    });
}

std::vector<std::string> RegistryStore::SubKeys(Hive hive, const std::string& key) {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    Read([&] {
        const auto id = FindKey(hive, key);
        if (!id) {
            return false;
        }
        RegistryStatement list(db_, "SELECT name FROM reg_keys WHERE parent=?1 "
                                    "ORDER BY folded, name");
        list.Bind(1, *id);
        int rc = SQLITE_ROW;
        while ((rc = list.Step()) == SQLITE_ROW) {
            names.push_back(list.Text(0));
        }
        if (rc != SQLITE_DONE) {
            names.clear();
            return false;
        }
        return true;
    });
    return names;
}

std::optional<RegValue> RegistryStore::GetValue(Hive hive, const std::string& key,
                                                const std::string& name) {
    std::lock_guard lock(mutex_);
    std::optional<RegValue> result;
    Read([&] {
        const auto id = FindKey(hive, key);
        if (!id) {
            return false;
        }
        RegistryStatement get(db_,
                              "SELECT name, type, data FROM reg_values WHERE key=?1 AND folded=?2");
        if (get.Bind(1, *id).BindText(2, TextFold::Fold(name)).Step() != SQLITE_ROW) {
            return false;
        }
        result = RegValue{get.Text(0), static_cast<RegType>(get.Int(1)), get.Blob(2)};
        return true;
    });
    return result;
}

std::vector<RegValue> RegistryStore::Values(Hive hive, const std::string& key) {
    std::lock_guard lock(mutex_);
    std::vector<RegValue> values;
    Read([&] {
        const auto id = FindKey(hive, key);
        if (!id) {
            return false;
        }
        // In the order they were first written, as a Windows registry lists them.
        RegistryStatement list(db_,
                               "SELECT name, type, data FROM reg_values WHERE key=?1 ORDER BY id");
        list.Bind(1, *id);
        int rc = SQLITE_ROW;
        while ((rc = list.Step()) == SQLITE_ROW) {
            values.push_back(
                RegValue{list.Text(0), static_cast<RegType>(list.Int(1)), list.Blob(2)});
        }
        if (rc != SQLITE_DONE) {
            values.clear();
            return false;
        }
        return true;
    });
    return values;
}

bool RegistryStore::SetValue(Hive hive, const std::string& key, const RegValue& value) {
    std::lock_guard lock(mutex_);
    if (value.type == RegType::Dword && value.data.size() != 4) {
        lastError_ = "a REG_DWORD value must have 4 bytes of data";
        return false;
    }
    return Write([&] {
        const auto id = MakeKey(hive, key);
        return id && PutValue(*id, value);
    });
}

bool RegistryStore::SetString(Hive hive, const std::string& key, const std::string& name,
                              const std::string& text) {
    return SetValue(hive, key, RegValue{name, RegType::Sz, text});
}

bool RegistryStore::SetDword(Hive hive, const std::string& key, const std::string& name,
                             std::uint32_t number) {
    std::string data(4, '\0');
    for (std::size_t i = 0; i < 4; ++i) {
        data[i] = static_cast<char>((number >> (8 * i)) & 0xFFu);
    }
    return SetValue(hive, key, RegValue{name, RegType::Dword, data});
}

bool RegistryStore::DeleteValue(Hive hive, const std::string& key, const std::string& name) {
    std::lock_guard lock(mutex_);
    return Write([&] {
        const auto id = FindKey(hive, key);
        if (!id) {
            lastError_ = "the key does not exist";
            return false;
        }
        RegistryStatement del(db_, "DELETE FROM reg_values WHERE key=?1 AND folded=?2");
        if (!del.Bind(1, *id).BindText(2, TextFold::Fold(name)).Run()) {
            return false;
        }
        if (sqlite3_changes(db_) == 0) {
            lastError_ = "the value does not exist";
            return false;
        }
        return true;
    });
}

bool RegistryStore::DeleteAllValues(Hive hive, const std::string& key) {
    std::lock_guard lock(mutex_);
    return Write([&] {
        const auto id = FindKey(hive, key);
        if (!id) {
            lastError_ = "the key does not exist";
            return false;
        }
        RegistryStatement del(db_, "DELETE FROM reg_values WHERE key=?1");
        return del.Bind(1, *id).Run();
    });
}

std::optional<std::string> RegistryStore::StoredKeyPath(Hive hive, const std::string& key) {
    std::lock_guard lock(mutex_);
    std::optional<std::string> path;
    Read([&] {
        auto id = FindKey(hive, key);
        if (!id) {
            return false;
        }
        std::vector<std::string> parts;
        while (true) {
            RegistryStatement up(db_, "SELECT parent, name FROM reg_keys WHERE id=?1");
            if (up.Bind(1, *id).Step() != SQLITE_ROW) {
                return false;
            }
            if (up.Int(0) == 0) {
                break;
            }
            parts.push_back(up.Text(1));
            id = up.Int(0);
        }
        std::string joined;
        for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
            joined += (joined.empty() ? "" : "\\") + *it;
        }
        path = joined;
        return true;
    });
    return path;
}

std::optional<Hive> RegistryStore::HiveFromName(const std::string& name) {
    static const std::map<std::string, Hive> names = {
        {"HKCR", Hive::ClassesRoot},   {"HKEY_CLASSES_ROOT", Hive::ClassesRoot},
        {"HKCU", Hive::CurrentUser},   {"HKEY_CURRENT_USER", Hive::CurrentUser},
        {"HKLM", Hive::LocalMachine},  {"HKEY_LOCAL_MACHINE", Hive::LocalMachine},
        {"HKU", Hive::Users},          {"HKEY_USERS", Hive::Users},
        {"HKCC", Hive::CurrentConfig}, {"HKEY_CURRENT_CONFIG", Hive::CurrentConfig},
        {"HKDD", Hive::DynData},       {"HKEY_DYN_DATA", Hive::DynData},
    };
    const auto it = names.find(Upper(name));
    if (it == names.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::string RegistryStore::HiveName(Hive hive) {
    switch (hive) {
    case Hive::ClassesRoot:
        return "HKEY_CLASSES_ROOT";
    case Hive::CurrentUser:
        return "HKEY_CURRENT_USER";
    case Hive::LocalMachine:
        return "HKEY_LOCAL_MACHINE";
    case Hive::Users:
        return "HKEY_USERS";
    case Hive::CurrentConfig:
        return "HKEY_CURRENT_CONFIG";
    case Hive::DynData:
        return "HKEY_DYN_DATA";
    }
    return {};
}

} // namespace platform
