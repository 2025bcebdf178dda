#pragma once
// A loaded shared library (dlopen), closed when the object goes. Release() hands the
// handle over without closing it: a library whose code may still run on a thread of its
// own must stay loaded for the rest of the process.
#include <string>

namespace platform {

class SharedLibrary {
public:
    SharedLibrary() = default;
    // Loads with every symbol resolved now; a path without a separator is taken from the
    // current folder, never from the system's library search path.
    explicit SharedLibrary(const std::string& path);
    ~SharedLibrary();
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool Loaded() const { return handle_ != nullptr; }
    // The loader's message of the failed load, for reports.
    const std::string& Error() const { return error_; }
    // The address of an exported symbol; nullptr when there is none.
    void* Symbol(const std::string& name) const;
    // Keeps the library loaded for good: the object forgets the handle.
    void Release() { handle_ = nullptr; }

private:
    void Close();

    void* handle_ = nullptr;
    std::string error_;
};

} // namespace platform
