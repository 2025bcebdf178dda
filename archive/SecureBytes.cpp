/*
 * Owns one libsodium secure allocation. The constructor gets it and zeroes it, and the destructor
 * and move assignment release it with sodium_free. Moves hand the pointer over and leave the
 * source empty, so each block is freed once.
 */
#include "SecureBytes.h"

#include <sodium.h>

#include <utility>

SecureBytes::SecureBytes(std::size_t size) {
    // A zero size, or a failed sodium_init, leaves the object Empty() with size 0.
    if (size == 0 || sodium_init() < 0) {
        return;
    }
    // sodium_malloc locks the pages (where the limit allows) and wipes them on free.
    data_ = static_cast<unsigned char*>(sodium_malloc(size));
    if (data_ != nullptr) {
        size_ = size;
        sodium_memzero(data_, size_);
    }
}

SecureBytes::~SecureBytes() {
    if (data_ != nullptr) {
        sodium_free(data_);
    }
}

SecureBytes::SecureBytes(SecureBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

SecureBytes& SecureBytes::operator=(SecureBytes&& other) noexcept {
    if (this != &other) {
        if (data_ != nullptr) {
            sodium_free(data_);
        }
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void SecureBytes::Wipe() {
    if (data_ != nullptr) {
        sodium_memzero(data_, size_);
    }
}
