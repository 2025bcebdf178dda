// Window tests run on the offscreen platform, inside a sandbox made before the
// application object, so Qt's own settings and caches land in it too.
#include "Sandbox.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    kvtest::Sandbox processBox;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
