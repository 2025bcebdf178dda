// Entry points that return at once and leave a trace in the file named by KVTEST_MARKER.
#include <cstdio>
#include <cstdlib>

namespace {

int Mark(const char* word) {
    const char* path = std::getenv("KVTEST_MARKER");
    if (path == nullptr)
        return 1;
    std::FILE* file = std::fopen(path, "a");
    if (file == nullptr)
        return 1;
    std::fputs(word, file);
    std::fputs("\n", file);
    std::fclose(file);
    return 0;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int DllRegisterServer() {
    return Mark("register");
}

extern "C" __attribute__((visibility("default"))) int DllUnregisterServer() {
    return Mark("unregister");
}
