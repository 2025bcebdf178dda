/*
 * Owns one dlopen handle. The constructor loads the library and records the dlerror text on
 * failure, Symbol looks names up through dlsym, and Close or the destructor unloads it. Moves
 * transfer the handle and leave the source null, so only one object ever closes it.
 */
#include "SharedLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace platform {

SharedLibrary::SharedLibrary(const std::string& path) {
    if (path.empty()) {
        error_ = "no library named";
        return;
    }
    // dlopen searches the library path for a bare name; an installed file is meant.
    const std::string name = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here rather than
    // at a later call. RTLD_LOCAL keeps the library's symbols from resolving other libraries'
    // references.
    handle_ = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* message = ::dlerror();
        error_ = message != nullptr ? message : "cannot load " + path;
    }
}

SharedLibrary::~SharedLibrary() {
    Close();
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    if (this != &other) {
        Close();
        handle_ = std::exchange(other.handle_, nullptr);
        error_ = std::move(other.error_);
    }
    return *this;
}

void* SharedLibrary::Symbol(const std::string& name) const {
    if (handle_ == nullptr)
        return nullptr;
    return ::dlsym(handle_, name.c_str());
}

void SharedLibrary::Close() {
    if (handle_ != nullptr)
        ::dlclose(handle_);
    handle_ = nullptr;
}

} // namespace platform
