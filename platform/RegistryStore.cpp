/*
 * Keeps a registry tree in SQLite. reg_keys rows form the tree through parent ids, and each hive's
 * root is the row with parent 0 and an empty folded name; reg_values rows hang off a key id. Names
 * are matched through their TextFold::Fold form, and the name as first written is stored beside
 * it. Every public method takes mutex_ and wraps its work in database_->Read or Write, whose
 * callbacks use the private FindKey, MakeKey and PutValue on the connection from Db(). ForUser
 * hands out one store per database path and keeps only the current one connected.
 */
#include "RegistryStore.h"

#include "KnownFolders.h"
#include "RegistryDatabase.h"
#include "RegistryStatement.h"
#include "TextFold.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <utility>

namespace platform {
namespace {

// Only hives listed in kRegistryHives are looked up; any other enum value finds nothing.
bool KnownHive(Hive hive) {
    return std::find(kRegistryHives.begin(), kRegistryHives.end(), hive) != kRegistryHives.end();
}

// The enum's own number goes into the hive column, e.g. CurrentUser is stored as 2147483649
// (0x80000001).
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

// Used only to match hive names; std::toupper works byte by byte, so only single-byte letters
// change.
std::string Upper(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// Every key below `id`, `id` included, for the recursive delete.
const char* const kSubtree = "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL "
                             "SELECT k.id FROM reg_keys k JOIN sub ON k.parent = sub.id) ";

} // namespace

std::uint32_t RegValue::AsDword() const {
    std::uint32_t number = 0;
    // Reads at most four bytes, little-endian. Shorter data leaves the high bytes zero, e.g.
    // "\x01\x02" gives 0x0201, and any bytes past the fourth are ignored.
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

    // One lock covers the path check, the switch and the map, so two threads asking at once get
    // the same store.
    std::lock_guard lock(mutex);
    const std::string path = UserDatabasePath();
    if (current != nullptr && current->DatabasePath() == path) {
        return *current;
    }
    // Switching paths closes the previous store's connection but keeps the object in the map, so a
    // later switch back reuses it.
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

// The seeding callback goes to RegistryDatabase. For each seed it creates the key with all its
// parents and writes the text as REG_SZ, failing when either step fails. It calls the private
// helpers directly, without taking mutex_.
RegistryStore::RegistryStore(std::string databasePath)
    : database_(std::make_unique<RegistryDatabase>(
          std::move(databasePath), [this](const RegistrySeedValue& seed) {
              const auto key = MakeKey(seed.hive, seed.key);
              return key && PutValue(*key, RegValue{seed.name, RegType::Sz, seed.text});
          })) {}

RegistryStore::~RegistryStore() {
    Close();
}

const std::string& RegistryStore::DatabasePath() const {
    return database_->Path();
}

sqlite3* RegistryStore::Db() const {
    return database_->Handle();
}

void RegistryStore::Close() {
    std::lock_guard lock(mutex_);
    database_->Close();
}

void RegistryStore::SetBusyTimeout(int milliseconds) {
    std::lock_guard lock(mutex_);
    database_->SetBusyTimeout(milliseconds);
}

std::string RegistryStore::LastError() {
    std::lock_guard lock(mutex_);
    return database_->LastError();
}

bool RegistryStore::Usable() {
    std::lock_guard lock(mutex_);
    // The callback does nothing, so the result depends only on database_ getting far enough to run
    // it.
    return database_->Read([] { return true; });
}

std::optional<RegistryStore::KeyId> RegistryStore::FindKey(Hive hive, const std::string& key) {
    if (!KnownHive(hive)) {
        return std::nullopt;
    }
    // The hive root is the row with parent 0 and an empty folded name; without it the whole hive
    // counts as missing.
    RegistryStatement root(Db(),
                           "SELECT id FROM reg_keys WHERE parent=0 AND folded='' AND hive=?1");
    if (root.Bind(1, HiveNumber(hive)).Step() != SQLITE_ROW) {
        return std::nullopt;
    }
    KeyId id = root.Int(0);
    // Walks down one part at a time with one lookup per level. "Software\\X" costs the root query
    // plus two child queries, and the first missing part ends the search.
    for (const auto& part : SplitKey(key)) {
        RegistryStatement child(Db(), "SELECT id FROM reg_keys WHERE parent=?1 AND folded=?2");
        if (child.Bind(1, id).BindText(2, TextFold::Fold(part)).Step() != SQLITE_ROW) {
            return std::nullopt;
        }
        id = child.Int(0);
    }
    return id;
}

std::optional<RegistryStore::KeyId> RegistryStore::MakeKey(Hive hive, const std::string& key) {
    // The hive root must already exist; MakeKey creates only the parts below it.
    auto id = FindKey(hive, "");
    if (!id) {
        return std::nullopt;
    }
    for (const auto& part : SplitKey(key)) {
        const std::string folded = TextFold::Fold(part);
        RegistryStatement child(Db(), "SELECT id FROM reg_keys WHERE parent=?1 AND folded=?2");
        const int rc = child.Bind(1, *id).BindText(2, folded).Step();
        if (rc == SQLITE_ROW) {
            id = child.Int(0);
            continue;
        }
        // SQLITE_DONE means there is no such child, so the part gets inserted; any other code is
        // an error and stops before inserting.
        if (rc != SQLITE_DONE) {
            return std::nullopt;
        }
        RegistryStatement insert(
            Db(), "INSERT INTO reg_keys(hive, parent, name, folded) VALUES(?1, ?2, ?3, ?4)");
        if (!insert.Bind(1, HiveNumber(hive))
                 .Bind(2, *id)
                 .BindText(3, part)
                 .BindText(4, folded)
                 .Run()) {
            return std::nullopt;
        }
        // The new row's rowid becomes the parent for the next part, so the missing parts of
        // "A\\B\\C" are created as a chain.
        id = sqlite3_last_insert_rowid(Db());
    }
    return id;
}

bool RegistryStore::PutValue(KeyId key, const RegValue& value) {
    // The name keeps the case it was first written with; only type and data change.
    RegistryStatement upsert(Db(), "INSERT INTO reg_values(key, name, folded, type, data) "
                                   "VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(key, folded) DO UPDATE "
                                   "SET type=excluded.type, data=excluded.data");
    // Binding the folded name makes "Path" and "PATH" hit the same row through the (key, folded)
    // conflict target.
    return upsert.Bind(1, key)
        .BindText(2, value.name)
        .BindText(3, TextFold::Fold(value.name))
        .Bind(4, static_cast<std::int64_t>(value.type))
        .BindBlob(5, value.data)
        .Run();
}

bool RegistryStore::CreateKey(Hive hive, const std::string& key) {
    std::lock_guard lock(mutex_);
    // MakeKey creates every missing parent, and an existing key also counts as success.
    return database_->Write([&] { return MakeKey(hive, key).has_value(); });
}

bool RegistryStore::KeyExists(Hive hive, const std::string& key) {
    std::lock_guard lock(mutex_);
    return database_->Read([&] { return FindKey(hive, key).has_value(); });
}

bool RegistryStore::DeleteKey(Hive hive, const std::string& key) {
    std::lock_guard lock(mutex_);
    // After splitting, "", "\\" and "\\\\" all name the hive root, which is refused before a
    // transaction starts.
    if (SplitKey(key).empty()) {
        database_->SetLastError("a whole hive cannot be deleted");
        return false;
    }
    return database_->Write([&] {
        const auto id = FindKey(hive, key);
        if (!id) {
            database_->SetLastError("the key does not exist");
            return false;
        }
        // kSubtree gathers the key and all its descendants by following parent links. Values are
        // deleted first, because once the keys are gone the subtree query could no longer reach
        // the descendants' values. Both statements run inside the same Write callback.
        const std::string values =
            std::string(kSubtree) + "DELETE FROM reg_values WHERE key IN sub";
        const std::string keys = std::string(kSubtree) + "DELETE FROM reg_keys WHERE id IN sub";
        RegistryStatement deleteValues(Db(), values.c_str());
        RegistryStatement deleteKeys(Db(), keys.c_str());
        return deleteValues.Bind(1, *id).Run() && deleteKeys.Bind(1, *id).Run();
    });
}

std::vector<std::string> RegistryStore::SubKeys(Hive hive, const std::string& key) {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    database_->Read([&] {
        const auto id = FindKey(hive, key);
        if (!id) {
            return false;
        }
        // Sorted without regard to case through the folded column, with the stored name as
        // tie-break.
        RegistryStatement list(Db(), "SELECT name FROM reg_keys WHERE parent=?1 "
                                     "ORDER BY folded, name");
        list.Bind(1, *id);
        int rc = SQLITE_ROW;
        while ((rc = list.Step()) == SQLITE_ROW) {
            names.push_back(list.Text(0));
        }
        // A step error partway through discards the names already read, so callers get the whole
        // list or nothing.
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
    database_->Read([&] {
        const auto id = FindKey(hive, key);
        if (!id) {
            return false;
        }
        // The lookup uses the folded name but returns the name as stored, e.g. asking for "path"
        // can return "Path".
        RegistryStatement get(Db(),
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
    database_->Read([&] {
        const auto id = FindKey(hive, key);
        if (!id) {
            return false;
        }
        // In the order they were first written, as a Windows registry lists them.
        RegistryStatement list(Db(),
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
    // Checked before any transaction, so a wrongly sized REG_DWORD never creates its key.
    if (value.type == RegType::Dword && value.data.size() != 4) {
        database_->SetLastError("a REG_DWORD value must have 4 bytes of data");
        return false;
    }
    return database_->Write([&] {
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
    // Little-endian: 0x12345678 becomes the bytes 78 56 34 12, which AsDword reads back unchanged.
    std::string data(4, '\0');
    for (std::size_t i = 0; i < 4; ++i) {
        data[i] = static_cast<char>((number >> (8 * i)) & 0xFFu);
    }
    return SetValue(hive, key, RegValue{name, RegType::Dword, data});
}

bool RegistryStore::DeleteValue(Hive hive, const std::string& key, const std::string& name) {
    std::lock_guard lock(mutex_);
    return database_->Write([&] {
        const auto id = FindKey(hive, key);
        if (!id) {
            database_->SetLastError("the key does not exist");
            return false;
        }
        RegistryStatement del(Db(), "DELETE FROM reg_values WHERE key=?1 AND folded=?2");
        if (!del.Bind(1, *id).BindText(2, TextFold::Fold(name)).Run()) {
            return false;
        }
        // The DELETE succeeds even when no row matched; sqlite3_changes tells a missing value
        // apart from a deleted one.
        if (sqlite3_changes(Db()) == 0) {
            database_->SetLastError("the value does not exist");
            return false;
        }
        return true;
    });
}

bool RegistryStore::DeleteAllValues(Hive hive, const std::string& key) {
    std::lock_guard lock(mutex_);
    return database_->Write([&] {
        const auto id = FindKey(hive, key);
        if (!id) {
            database_->SetLastError("the key does not exist");
            return false;
        }
        // A key without values still succeeds.
        RegistryStatement del(Db(), "DELETE FROM reg_values WHERE key=?1");
        return del.Bind(1, *id).Run();
    });
}

std::optional<std::string> RegistryStore::StoredKeyPath(Hive hive, const std::string& key) {
    std::lock_guard lock(mutex_);
    std::optional<std::string> path;
    database_->Read([&] {
        auto id = FindKey(hive, key);
        if (!id) {
            return false;
        }
        std::vector<std::string> parts;
        // Climbs from the key towards its hive root, collecting each stored name; the root, with
        // parent 0, adds nothing. For example, "software\\x" stored as "Software\\X" gives the
        // parts {"X", "Software"}, which are joined in reverse as "Software\\X".
        while (true) {
            RegistryStatement up(Db(), "SELECT parent, name FROM reg_keys WHERE id=?1");
            if (up.Bind(1, *id).Step() != SQLITE_ROW) {
                return false;
            }
            if (up.Int(0) == 0) {
                break;
            }
            parts.push_back(up.Text(1));
            id = up.Int(0);
        }
        // For the hive root itself, parts stays empty and the path is "".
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
    // The name is uppercased first, so "hkcu" and "Hkey_Current_User" both find CurrentUser.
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
    // A Hive value outside the listed cases, which a cast can produce, gives an empty name.
    return {};
}

} // namespace platform
