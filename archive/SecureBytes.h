#pragma once
// Secret bytes (keys and key schedules) in memory that is locked against swapping,
// fenced by guard pages and wiped when it is freed (libsodium's sodium_malloc).
#include <cstddef>
#include <span>

class SecureBytes {
public:
    SecureBytes() = default;
    // size bytes, zeroed; Empty() when the memory could not be had.
    explicit SecureBytes(std::size_t size);
    ~SecureBytes();
    SecureBytes(const SecureBytes&) = delete;
    SecureBytes& operator=(const SecureBytes&) = delete;
    SecureBytes(SecureBytes&& other) noexcept;
    SecureBytes& operator=(SecureBytes&& other) noexcept;

    unsigned char* Data() { return data_; }
    const unsigned char* Data() const { return data_; }
    std::size_t Size() const { return size_; }
    bool Empty() const { return data_ == nullptr; }
    std::span<const unsigned char> View() const { return {data_, size_}; }
    void Wipe();

private:
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};
