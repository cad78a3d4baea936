#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace pemblit::testsupport {

// A private X server for one test: Xvfb on a free display (-displayfd), optionally with the openbox
// window manager and the xcompmgr compositor. DISPLAY names it while the object lives (and, unless
// one is set, DBUS_SESSION_BUS_ADDRESS is an address that fails at once); everything
// started is stopped on destruction (and dies with the thread that started it, should the test
// crash). When Xvfb (or a requested helper) is missing, running() is
// false and error() says why, so the test can skip:
//     XServer x({.windowManager = true});
//     if (!x.running()) GTEST_SKIP() << x.error();
class XServer {
public:
    struct Options {
        bool windowManager = false;
        bool compositor = false;
        // False: the server lacks the Composite extension (then there is no compositor either).
        bool composite = true;
        // For the compositor, e.g. {"-a"}: the server composes, translucent windows show no alpha.
        std::vector<std::string> compositorArguments = {};
        int width = 1280;
        int height = 800;
        int depth = 24;
    };

    explicit XServer(Options options);
    XServer() : XServer(Options{}) {}
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool running() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }
    // ":N".
    const std::string& display() const { return m_display; }

    // The program's full path on PATH, empty when it is not installed.
    static std::string findProgram(const std::string& name);

private:
    bool startServer(const Options& options);
    bool startHelper(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& readyAtom, const std::string& what);
    pid_t spawn(const std::string& path, const std::vector<std::string>& arguments);
    void stopAll();

    std::string m_error;
    std::string m_display;
    std::vector<pid_t> m_children; // in start order; stopped in reverse
    bool m_hadDisplay = false;
    std::string m_previousDisplay;
    bool m_setBus = false;
};

} // namespace pemblit::testsupport
