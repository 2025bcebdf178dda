// Two engines on one archive: a removal in one renames its rebuilt copy over the name
// while the other has opened the old file but not yet locked it. The program's own flock
// stands in for the C library's here, so that the other engine's removal can run at
// exactly that moment.
#include "LatchServ.h"

#include "EngineTestSupport.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/file.h>

#include <functional>
#include <set>
#include <string>

namespace {
std::function<void()> gBeforeNextLock;
} // namespace

extern "C" int flock(int fd, int operation) {
    using Flock = int (*)(int, int);
    static const auto real = reinterpret_cast<Flock>(::dlsym(RTLD_NEXT, "flock"));
    if (gBeforeNextLock) {
        const std::function<void()> run = std::move(gBeforeNextLock);
        gBeforeNextLock = nullptr;
        run();
    }
    return real(fd, operation);
}

namespace {

using namespace enginetest;

class ArchiveLockRaceTest : public kvtest::SandboxTest {
protected:
    void OpenIn(LatchServ& engine, const std::string& path) {
        engine.SetArchive(path);
        engine.SetPassword("pw");
        ASSERT_EQ(engine.OpenArchive(), 9);
    }
    std::set<std::string> Names(const std::string& path) {
        LatchServ reader;
        OpenIn(reader, path);
        std::set<std::string> names;
        for (const auto& f : *reader.Files()) {
            names.insert(f->strName);
        }
        return names;
    }
};

TEST_F(ArchiveLockRaceTest, AnAdditionNeverGoesToAFileReplacedBeforeItsLock) {
    const std::string path = Path("a.tva");
    {
        LatchServ maker;
        maker.SetArchive(path);
        maker.SetPassword("pw");
        ASSERT_EQ(maker.CreateArchive(), 33);
        OpenIn(maker, path);
        ASSERT_EQ(maker.AddFile(WriteFile("in/x.txt", "x"), "", false), 65);
        ASSERT_EQ(maker.AddFile(WriteFile("in/y.txt", "y"), "", false), 65);
    }
    LatchServ deleter;
    OpenIn(deleter, path);
    LatchServ adder;
    bool raced = false;
    gBeforeNextLock = [&] {
        // The adder has opened the file under the name; the deleter replaces it now and
        // lets go of it.
        raced = true;
        deleter.Files()->Item(1)->lngSign = 1;
        EXPECT_EQ(deleter.RemoveFileFromSign(1, false), 513);
        deleter.CloseArchive();
    };
    OpenIn(adder, path);
    ASSERT_TRUE(raced);
    ASSERT_EQ(adder.AddFile(WriteFile("in/z.txt", "z"), "", false), 65);
    adder.CloseArchive();
    EXPECT_EQ(Names(path), (std::set<std::string>{"y.txt", "z.txt"}));
}

} // namespace
