// Every test program runs inside a sandbox of its own, so that even a test without the
// fixture cannot touch the real home folder.
#include "Sandbox.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    kvtest::Sandbox processBox;
    return RUN_ALL_TESTS();
}
