#pragma once

#include "AppSupport/XServer.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace pemblit::testsupport {

// The body of a test program on a real X server: Xvfb is started before the application exists, and
// without one the program passes having run nothing. `prepare` runs once the application is made.
// gtest's own arguments must already be taken out of argv (InitGoogleTest).
inline int runTestsOnXServer(int argc, char** argv, const XServer::Options& options,
                             const std::function<void()>& prepare = {})
{
    XServer server(options);
    if (!server.running()) {
        std::fprintf(stderr, "No X server: %s\n", server.error().c_str());
        return 0;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    if (prepare)
        prepare();
    return RUN_ALL_TESTS();
}

} // namespace pemblit::testsupport
