#pragma once
// The SQLite side of the registry store: opening (and on first use creating) the
// database file, checking its layout, and running reads and writes as transactions
// that leave a reason a user can act on when they fail. Not thread-safe on its own:
// RegistryStore serialises every call with its mutex.
#include "RegistrySeed.h"
#include "RegistryStore.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct sqlite3;

namespace platform {

// Each hive has a root key (parent 0, empty name) from the creation of the database on.
inline constexpr std::array<Hive, 6> kRegistryHives = {Hive::ClassesRoot,   Hive::CurrentUser,
                                                       Hive::LocalMachine,  Hive::Users,
                                                       Hive::CurrentConfig, Hive::DynData};

class RegistryDatabase {
public:
    // Writes one first-use value, inside the transaction that creates the database;
    // false aborts the creation.
    using SeedWriter = std::function<bool(const RegistrySeedValue&)>;

    RegistryDatabase(std::string path, SeedWriter writeSeed);
    RegistryDatabase(const RegistryDatabase&) = delete;
    RegistryDatabase& operator=(const RegistryDatabase&) = delete;

    const std::string& Path() const { return path_; }
    // The connection for statements run inside Read/Write; null while closed.
    sqlite3* Handle() const { return db_.get(); }

    // Both open the database when needed and run `body` in a transaction, which
    // clears LastError() first. Read gives body's result (its COMMIT cannot lose
    // anything); Write commits only when body succeeds.
    bool Read(const std::function<bool()>& body);
    bool Write(const std::function<bool()>& body);

    // Gives up the connection; the next Read/Write opens it again.
    void Close();
    void SetBusyTimeout(int milliseconds);

    const std::string& LastError() const { return lastError_; }
    // For failures the caller finds itself. Set inside a Write body, it is kept
    // instead of the generic "cannot be written".
    void SetLastError(std::string text) { lastError_ = std::move(text); }

private:
    struct Closer {
        void operator()(sqlite3* db) const;
    };

    bool Open();
    bool TryOpen();
    bool Exec(const char* sql);
    std::optional<bool> SchemaExists();
    bool KnownLayout();
    bool CreateSchema();
    bool Fail(const std::string& what);
    void EndOpenTransaction();

    std::string path_;
    SeedWriter writeSeed_;
    std::unique_ptr<sqlite3, Closer> db_;
    std::string lastError_;
    int busyTimeoutMs_ = 5000;
    bool lastFailBusy_ = false;
};

} // namespace platform
