// Bench helper: enciphers or deciphers one file with the installer's key and header, as
// the installer does at start-up and when it closes its log.
//
//   crypt_bench encrypt|decrypt SOURCE TARGET      exit status 0 when a file was written
#include "installer/cipher/wbxCryptHandler.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: crypt_bench encrypt|decrypt SOURCE TARGET\n");
        return 2;
    }
    const std::string mode = argv[1];
    installer::wbxCryptHandler crypt;
    crypt.FileHeader("Gantry");
    std::string done;
    if (mode == "encrypt")
        done =
            crypt.EncryptFile(argv[2], installer::wbxCryptHandler::InstallerKey(), true, argv[3]);
    else if (mode == "decrypt")
        done =
            crypt.DecryptFile(argv[2], installer::wbxCryptHandler::InstallerKey(), true, argv[3]);
    else
        return 2;
    if (done.empty()) {
        std::fprintf(stderr, "crypt_bench: %s of %s failed\n", argv[1], argv[2]);
        return 1;
    }
    return 0;
}
