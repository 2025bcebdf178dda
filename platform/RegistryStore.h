#pragma once
// The per-user registry store: an SQLite database shared by every program of the
// suite and every process at once. Key and value names compare without regard to
// case, for the letters TextFold folds ("Ä" is "ä", not only "A" is "a"), and keep the
// case they were first written with; the default value has the empty name.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace platform {

class RegistryDatabase;

enum class Hive : std::uint32_t {
    ClassesRoot = 0x80000000u,
    CurrentUser = 0x80000001u,
    LocalMachine = 0x80000002u,
    Users = 0x80000003u,
    CurrentConfig = 0x80000005u,
    DynData = 0x80000006u,
};

enum class RegType : std::uint32_t {
    None = 0,
    Sz = 1,
    ExpandSz = 2,
    Binary = 3,
    Dword = 4,
    MultiSz = 7,
};

struct RegValue {
    std::string name; // as written; empty for the default value
    RegType type = RegType::Sz;
    std::string data; // REG_SZ: UTF-8 text without terminating NUL;
                      // REG_DWORD: 4 little-endian bytes; others: raw bytes
    std::uint32_t AsDword() const;
};

// Nothing here throws. When the database cannot be used (damaged, read-only, locked
// beyond the busy timeout) readers give nothing and writers false, and LastError()
// says why. One store may be used from several threads.
class RegistryStore {
public:
    // The store of the current user, under the platform data folder. The path is
    // derived from the environment on every call, so a changed HOME/XDG_DATA_HOME
    // (as in tests) opens the matching store. References stay valid for the process.
    static RegistryStore& ForUser();
    // Path of the current user's database file.
    static std::string UserDatabasePath();

    explicit RegistryStore(std::string databasePath);
    ~RegistryStore();
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    const std::string& DatabasePath() const;

    // Keys are backslash-separated ("Software\\Orvane\\Tessellar 2.0"); leading,
    // trailing and doubled backslashes are ignored. The empty key is the hive root.
    bool CreateKey(Hive hive, const std::string& key); // with all parents
    bool KeyExists(Hive hive, const std::string& key);
    bool DeleteKey(Hive hive, const std::string& key); // with all subkeys
    std::vector<std::string> SubKeys(Hive hive, const std::string& key);

    std::optional<RegValue> GetValue(Hive hive, const std::string& key, const std::string& name);
    std::vector<RegValue> Values(Hive hive, const std::string& key);
    // Writers create the key with all parents. One transaction per call.
    bool SetValue(Hive hive, const std::string& key, const RegValue& value);
    bool SetString(Hive hive, const std::string& key, const std::string& name,
                   const std::string& text);
    bool SetDword(Hive hive, const std::string& key, const std::string& name, std::uint32_t number);
    bool DeleteValue(Hive hive, const std::string& key, const std::string& name);
    // Deletes every value of the key (not its subkeys) in one transaction.
    bool DeleteAllValues(Hive hive, const std::string& key);

    // "HKCU", "HKEY_CURRENT_USER", ... in any case; nullopt for other names.
    static std::optional<Hive> HiveFromName(const std::string& name);
    // "HKEY_CURRENT_USER"
    static std::string HiveName(Hive hive);

    // The key path as stored (the case each part was first written with, single
    // backslashes); nullopt when the key does not exist.
    std::optional<std::string> StoredKeyPath(Hive hive, const std::string& key);
    // Opens the database (creating and seeding it when new); false when it cannot be
    // read, with the reason in LastError().
    bool Usable();
    // Why the last failed call failed, for messages; empty after a success.
    std::string LastError();
    // How long a writer waits for another process's transaction (default 5000 ms).
    void SetBusyTimeout(int milliseconds);

private:
    using KeyId = std::int64_t;
    void Close();
    sqlite3* Db() const;
    std::optional<KeyId> FindKey(Hive hive, const std::string& key);
    std::optional<KeyId> MakeKey(Hive hive, const std::string& key);
    bool PutValue(KeyId key, const RegValue& value);

    // Opening, creating and the transactions; guarded by mutex_ like everything else.
    std::unique_ptr<RegistryDatabase> database_;
    std::recursive_mutex mutex_;
};

} // namespace platform
