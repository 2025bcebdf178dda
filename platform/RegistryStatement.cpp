/*
 * Wraps one sqlite3_stmt so callers can chain binds, step or run the statement, and read its
 * columns without checking each SQLite call. A failed prepare leaves stmt_ null. After that, every
 * later call becomes a no-op, an SQLITE_ERROR or an empty result, so the error shows up once, at
 * Step or Run. A failed bind is latched in bindFailed_ and makes Step refuse to execute, so the
 * statement never runs with a parameter missing.
 */
#include "RegistryStatement.h"

#include <sqlite3.h>

namespace platform {

RegistryStatement::RegistryStatement(sqlite3* db, const char* sql) {
    if (db == nullptr || sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
        // sqlite3_finalize accepts a null statement, so finalizing after a failed prepare is
        // harmless either way.
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

RegistryStatement::~RegistryStatement() {
    sqlite3_finalize(stmt_);
}

RegistryStatement& RegistryStatement::Bind(int index, std::int64_t number) {
    if (stmt_ == nullptr || sqlite3_bind_int64(stmt_, index, number) != SQLITE_OK) {
        bindFailed_ = true;
    }
    return *this;
}

RegistryStatement& RegistryStatement::BindText(int index, const std::string& text) {
    if (stmt_ == nullptr || sqlite3_bind_text64(stmt_, index, text.data(), text.size(),
                                                SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK) {
        bindFailed_ = true;
    }
    return *this;
}

RegistryStatement& RegistryStatement::BindBlob(int index, const std::string& bytes) {
    // A non-null pointer keeps an empty value an empty blob rather than NULL.
    if (stmt_ == nullptr || sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(),
                                                SQLITE_TRANSIENT) != SQLITE_OK) {
        bindFailed_ = true;
    }
    return *this;
}

int RegistryStatement::Step() {
    if (stmt_ == nullptr || bindFailed_) {
        return SQLITE_ERROR;
    }
    return sqlite3_step(stmt_);
}

bool RegistryStatement::Run() {
    int rc = Step();
    // Rows are stepped over and dropped, so Run suits statements whose result is not read.
    while (rc == SQLITE_ROW) {
        rc = Step();
    }
    return rc == SQLITE_DONE;
}

std::int64_t RegistryStatement::Int(int column) const {
    return stmt_ ? sqlite3_column_int64(stmt_, column) : 0;
}

std::string RegistryStatement::Text(int column) const {
    if (stmt_ == nullptr) {
        return {};
    }
    const auto* text = sqlite3_column_text(stmt_, column);
    const int size = sqlite3_column_bytes(stmt_, column);
    // A NULL column and an empty string both come back as an empty string.
    if (text == nullptr || size <= 0) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
}

std::string RegistryStatement::Blob(int column) const {
    if (stmt_ == nullptr) {
        return {};
    }
    const void* data = sqlite3_column_blob(stmt_, column);
    const int size = sqlite3_column_bytes(stmt_, column);
    if (data == nullptr || size <= 0) {
        return {};
    }
    return std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

} // namespace platform
