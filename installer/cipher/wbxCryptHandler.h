#pragma once
// Enciphers and deciphers whole files with a repeating-key XOR behind a short header
// that carries the key in scrambled form, so that a wrong key is refused.
//
// Layout: header text (ANSI) | key (ANSI), each byte XORed with the digits of the key's
// length, repeated | body, XORed in blocks of 32 769 bytes with the key restarting at
// every block. The file operations never change anything but the target, and that only
// by one rename at the very end: a wrong key, a damaged file or an I/O error leaves every
// file as it was and returns "".
#include "installer/cipher/CryptListener.h"

#include <cstdint>
#include <string>
#include <vector>

namespace installer {

class wbxCryptHandler {
public:
    explicit wbxCryptHandler(CryptListener* listener = nullptr) : listener_(listener) {}
    void SetListener(CryptListener* listener) { listener_ = listener; }

    static std::uint8_t EncryptByte(std::uint8_t b, std::uint8_t k);
    // Element i is XORed with the low byte of key character (i mod key length); an empty
    // key gives the input unchanged.
    static std::vector<std::uint8_t> EncryptBuffer(const std::vector<std::uint8_t>& bytes,
                                                   const std::string& key);
    static std::uint8_t DecryptByte(std::uint8_t b, std::uint8_t k);
    static std::vector<std::uint8_t> DecryptBuffer(const std::vector<std::uint8_t>& bytes,
                                                   const std::string& key);

    // Return the target path (the source when target is empty), or "" when nothing was
    // done: no such source, an empty key or one without ANSI form, a source that already
    // carries the header (enciphering), a wrong header or key (deciphering), I/O errors.
    std::string EncryptFile(const std::string& source, const std::string& key, bool withHeader,
                            const std::string& target);
    std::string DecryptFile(const std::string& source, const std::string& key, bool withHeader,
                            const std::string& target);

    // The first temporary folder + "temp_" + n (n from 1) that does not exist, created
    // empty; "" when no such file can be made.
    std::string get_temp() const;

    const std::string& FileHeader() const { return header_; }
    void FileHeader(const std::string& text) { header_ = text; }

    static const std::string& InstallerKey();

private:
    std::string Process(bool encrypt, const std::string& source, const std::string& key,
                        bool withHeader, const std::string& target);
    void Raise(bool encrypt, std::int16_t percent);

    CryptListener* listener_ = nullptr;
    std::string header_ = "ENC10";
};

} // namespace installer
