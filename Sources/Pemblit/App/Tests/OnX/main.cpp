// The delegate's windows on a real X server, with a window manager and a compositor as on a
// desktop: Xvfb is started here before the application exists.
#include "AppSupport/XServer.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // "--no-compositor": a desktop where translucent windows are opaque.
    const bool plain = argc > 1 && std::strcmp(argv[argc - 1], "--no-compositor") == 0;
    pemblit::testsupport::XServer server({.windowManager = true, .compositor = !plain});
    if (!server.running()) {
        std::fprintf(stderr, "No X server: %s\n", server.error().c_str());
        return 0;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
