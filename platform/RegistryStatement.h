#pragma once
// A prepared SQLite statement owned for one use: finalized when it goes out of scope.
// Used by the registry store only.
#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class RegistryStatement {
public:
    RegistryStatement(sqlite3* db, const char* sql);
    ~RegistryStatement();
    RegistryStatement(const RegistryStatement&) = delete;
    RegistryStatement& operator=(const RegistryStatement&) = delete;

    bool Prepared() const { return stmt_ != nullptr; }

    // Parameters are numbered from 1, as in SQLite.
    RegistryStatement& Bind(int index, std::int64_t number);
    RegistryStatement& BindText(int index, const std::string& text);
    RegistryStatement& BindBlob(int index, const std::string& bytes);

    // SQLITE_ROW, SQLITE_DONE or an error code; an unprepared statement gives SQLITE_ERROR.
    int Step();
    // Runs the statement to its end; true when it finished without error.
    bool Run();

    std::int64_t Int(int column) const;
    std::string Text(int column) const;
    std::string Blob(int column) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
    bool bindFailed_ = false;
};

} // namespace platform
