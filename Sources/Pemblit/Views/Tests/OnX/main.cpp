// Tests on a real X server: Xvfb is started here before the application exists.
#include "AppSupport/XServer.h"
#include "Pemblit/Theme/AppFont.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    pemblit::testsupport::XServer server;
    if (!server.running()) {
        std::fprintf(stderr, "No X server: %s\n", server.error().c_str());
        return 0;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    Pemblit::AppFont::install();
    return RUN_ALL_TESTS();
}
