// An entry point that does not return until the test lets it: it waits for one byte on
// the pipe KVTEST_PIPE_IN, then writes "done" to the pipe KVTEST_PIPE_OUT.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

extern "C" __attribute__((visibility("default"))) int DllRegisterServer() {
    const char* in = std::getenv("KVTEST_PIPE_IN");
    const char* out = std::getenv("KVTEST_PIPE_OUT");
    if (in == nullptr || out == nullptr)
        return 1;
    const int from = ::open(in, O_RDONLY);
    char byte = 0;
    const bool got = from >= 0 && ::read(from, &byte, 1) == 1;
    if (from >= 0)
        ::close(from);
    const int to = ::open(out, O_WRONLY);
    if (to < 0)
        return 1;
    const bool put = ::write(to, got ? "done" : "fail", 4) == 4;
    ::close(to);
    return put ? 0 : 1;
}
