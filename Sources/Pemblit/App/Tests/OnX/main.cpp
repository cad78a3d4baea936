// The delegate's windows on a real X server, with a window manager and a compositor as on a
// desktop: Xvfb is started here before the application exists.
#include "AppSupport/XServer.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

bool compositorBlends = false;

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // "--no-compositor": a desktop where translucent windows are opaque; "--server-composes": a
    // compositor that leaves the composing to the X server, where they are opaque as well.
    const char* last = argc > 1 ? argv[argc - 1] : "";
    const bool plain = std::strcmp(last, "--no-compositor") == 0;
    std::vector<std::string> compositorArguments;
    if (std::strcmp(last, "--server-composes") == 0)
        compositorArguments = {"-a"};
    compositorBlends = !plain && compositorArguments.empty();
    pemblit::testsupport::XServer server(
        {.windowManager = true, .compositor = !plain, .compositorArguments = compositorArguments});
    if (!server.running()) {
        std::fprintf(stderr, "No X server: %s\n", server.error().c_str());
        return 0;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
