// The delegate's windows on a real X server, with a window manager and a compositor as on a
// desktop.
#include "AppSupport/XServerTestMain.h"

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
    return pemblit::testsupport::runTestsOnXServer(
        argc, argv, {.windowManager = true, .compositor = !plain, .compositorArguments = compositorArguments},
        [] { QApplication::setQuitOnLastWindowClosed(false); });
}
