// Self-registration: the entry points of small test libraries run on the worker thread;
// a missing library or entry point gives its code; a worker that outlives the wait
// keeps its library loaded and still finishes its work.
#include "ServerRegistration.h"
#include "Sandbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

using platform::ServerRegistration;

namespace {

std::string TestLibrary(const std::string& name) {
    return std::string(KV_BINARY_DIR) + "/tests/installer/testlibs/libkvtest_" + name + ".so";
}

class ServerRegistrationTest : public kvtest::SandboxTest {
protected:
    void SetUp() override {
        kvtest::SandboxTest::SetUp();
        marker = Path("marker.txt");
        ::setenv("KVTEST_MARKER", marker.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("KVTEST_MARKER");
        ::unsetenv("KVTEST_PIPE_IN");
        ::unsetenv("KVTEST_PIPE_OUT");
        kvtest::SandboxTest::TearDown();
    }
    std::string marker;
};

TEST_F(ServerRegistrationTest, EntryPointsRunAndReportDone) {
    ASSERT_EQ(::access(TestLibrary("register").c_str(), R_OK), 0) << TestLibrary("register");
    EXPECT_EQ(ServerRegistration::RegisterServer(TestLibrary("register"), false),
              ServerRegistration::Done);
    EXPECT_EQ(ServerRegistration::RegisterServer(TestLibrary("register"), true),
              ServerRegistration::Done);
    EXPECT_EQ(ReadFile(marker), "register\nunregister\n");
}

TEST_F(ServerRegistrationTest, CodesForWhatCannotBeRegistered) {
    const std::string notLibrary = WriteFile("plain.dll", "MZ not a library");
    struct Case {
        std::string path;
        bool unregister;
        std::int16_t code;
    } cases[] = {
        {Path("missing.so"), false, ServerRegistration::NotLoaded},
        {notLibrary, false, ServerRegistration::NotLoaded},
        {"", false, ServerRegistration::NotLoaded},
        // A bare name is looked for in the current folder, not on the library path.
        {"libc.so.6", false, ServerRegistration::NotLoaded},
        {TestLibrary("noentry"), false, ServerRegistration::NoEntryPoint},
        {TestLibrary("noentry"), true, ServerRegistration::NoEntryPoint},
        // The blocking library has no unregistration entry point.
        {TestLibrary("blocking"), true, ServerRegistration::NoEntryPoint},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ServerRegistration::RegisterServer(c.path, c.unregister), c.code) << c.path;
    struct stat st {};
    EXPECT_NE(::stat(marker.c_str(), &st), 0);
}

TEST_F(ServerRegistrationTest, WorkerStillRunningAfterTheWaitKeepsItsLibrary) {
    const std::string in = Path("in.pipe");
    const std::string out = Path("out.pipe");
    ASSERT_EQ(::mkfifo(in.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(out.c_str(), 0600), 0);
    ::setenv("KVTEST_PIPE_IN", in.c_str(), 1);
    ::setenv("KVTEST_PIPE_OUT", out.c_str(), 1);

    // The entry point cannot return before the test writes to the pipe, so the short
    // wait always ends first.
    EXPECT_EQ(ServerRegistration::RegisterServer(TestLibrary("blocking"), false, 20),
              ServerRegistration::TimedOut);

    // The library's code still runs after the caller went on: let it finish.
    const int release = ::open(in.c_str(), O_WRONLY);
    ASSERT_GE(release, 0);
    ASSERT_EQ(::write(release, "x", 1), 1);
    ::close(release);
    const int answer = ::open(out.c_str(), O_RDONLY);
    ASSERT_GE(answer, 0);
    char text[8] = {};
    std::size_t got = 0;
    while (got < 4) {
        const ssize_t n = ::read(answer, text + got, 4 - got);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(answer);
    EXPECT_EQ(std::string(text, got), "done");
}

} // namespace
