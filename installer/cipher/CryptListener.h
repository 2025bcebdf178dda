#pragma once
// The cipher's two events. Called synchronously inside EncryptFile/DecryptFile; percent
// runs from 0 to 100 and a handler may change it (passed by reference).
#include <cstdint>

namespace installer {

class CryptListener {
public:
    virtual ~CryptListener() = default;
    virtual void EncryptProcess(std::int16_t& percent) {}
    virtual void DecryptProcess(std::int16_t& percent) {}
};

} // namespace installer
