/*
 * Runs an X session out of child processes. The constructor saves DISPLAY, starts Xvfb, learns its
 * display number through a pipe and only then starts the requested helpers, which find the server
 * through the changed environment. The first step that fails leaves its reason in m_error and ends
 * the sequence. Every forked child goes into m_children, and the destructor stops whatever is
 * still listed there before it restores the environment, so a half-finished start is cleaned up
 * the same way as a complete one.
 */
#include "AppSupport/XServer.h"

#include "AppSupport/SessionBus.h"
#include "AppSupport/XWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace pemblit::testsupport {

namespace {

using Clock = std::chrono::steady_clock;

// Real processes start in real time: these waits are for them, never for the code under test.
bool waitUntil(std::chrono::milliseconds limit, const auto& ready)
{
    auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        if (ready())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last look after the deadline counts a condition that came true during the final sleep;
    // with a limit of zero it is the only look.
    return ready();
}

// Also reaps the child, so it answers true once per process: a later call gets -1 from waitpid and
// returns false. Callers must drop the pid after a true.
bool exited(pid_t pid)
{
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

} // namespace

std::string XServer::findProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // For "/usr/bin:/bin" the first entry spans 0 to 8 and the second 9 to 13; start then becomes
    // 14, past the size, and the loop ends. Empty entries are skipped by the end > start test.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        struct stat st {};
        if (end > start && stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

XServer::XServer(Options options)
{
    const char* previous = std::getenv("DISPLAY");
    // Kept apart from the value because an unset DISPLAY and an empty one are restored
    // differently.
    m_hadDisplay = previous != nullptr;
    m_previousDisplay = previous ? previous : "";
    // With a display and no bus address, libdbus in Qt would launch a session bus that outlives
    // the test; an address that fails at once keeps it from doing so.
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        setenv("DBUS_SESSION_BUS_ADDRESS", SessionBus::none().c_str(), 1);
        m_setBus = true;
    }
    if (!startServer(options))
        return;
    if (options.windowManager &&
        !startHelper("openbox", {"--sm-disable"}, "_NET_SUPPORTING_WM_CHECK", "the openbox window manager"))
        return;
    if (options.compositor &&
        !startHelper("xcompmgr", options.compositorArguments, "_NET_WM_CM_S0", "the xcompmgr compositor"))
        return;
}

XServer::~XServer()
{
    stopAll();
    if (m_hadDisplay)
        setenv("DISPLAY", m_previousDisplay.c_str(), 1);
    else
        unsetenv("DISPLAY");
    if (m_setBus)
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

pid_t XServer::spawn(const std::string& path, const std::vector<std::string>& arguments)
{
    // Built before the fork, since allocating memory in the child is not async-signal-safe. The
    // pointers refer to the caller's strings, which stay alive through the call.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        // Only async-signal-safe calls until exec. The helper dies with the test, even a crashed one.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        execve(path.c_str(), argv.data(), environ);
        // Reached only when execve fails. _exit skips the exit handlers and stdio buffers copied
        // from the test process.
        _exit(127);
    }
    m_children.push_back(pid);
    return pid;
}

bool XServer::startServer(const Options& options)
{
    std::string xvfb = findProgram("Xvfb");
    if (xvfb.empty()) {
        m_error = "Xvfb is not installed (package xvfb): no X server for this test";
        return false;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        m_error = std::string("cannot make a pipe for Xvfb: ") + std::strerror(errno);
        return false;
    }
    // Only the read end is closed on exec. Xvfb has to inherit the write end, because its number
    // is passed as the -displayfd argument.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    std::string screen = std::to_string(options.width) + "x" + std::to_string(options.height) + "x" +
                         std::to_string(options.depth);
    std::vector<std::string> arguments{"-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten",
                                       "tcp", "-noreset", "+extension", "XTEST"};
    if (!options.composite)
        arguments.insert(arguments.end(), {"-extension", "Composite"});
    pid_t pid = spawn(xvfb, arguments);
    // With the parent's copy closed, the read below sees end of file if Xvfb goes away without
    // writing; otherwise the pipe would stay open.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        m_error = "cannot start Xvfb";
        return false;
    }
    // Xvfb writes the display number once it accepts connections.
    std::string number;
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        // The 200 ms slices let the loop notice an Xvfb that exited, rather than sit out the full
        // 20 seconds.
        if (poll(&p, 1, 200) <= 0) {
            if (exited(pid)) {
                // exited() has just reaped this pid, the last one added. Left in the list, it
                // would be signalled by stopAll() although the number may belong to another
                // process by then.
                m_children.pop_back();
                break;
            }
            continue;
        }
        char c = 0;
        ssize_t n = read(fds[0], &c, 1);
        // The newline ends the number: the bytes "99" and a line feed give the display ":99".
        if (n <= 0 || c == '\n')
            break;
        number.push_back(c);
    }
    close(fds[0]);
    if (number.empty()) {
        m_error = "Xvfb did not start";
        return false;
    }
    m_display = ":" + number;
    // Must come before any helper starts, because spawn() passes the current environ on.
    setenv("DISPLAY", m_display.c_str(), 1);
    return true;
}

bool XServer::startHelper(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& readyAtom, const std::string& what)
{
    std::string path = findProgram(program);
    if (path.empty()) {
        m_error = program + " is not installed: no " + what + " for this test";
        return false;
    }
    pid_t pid = spawn(path, arguments);
    if (pid < 0) {
        m_error = "cannot start " + what;
        return false;
    }
    // This connection serves only the readiness checks and is closed before returning, whatever
    // their result.
    Display* display = XOpenDisplay(m_display.c_str());
    if (!display) {
        m_error = "cannot connect to the test's X server";
        return false;
    }
    // The window manager announces itself on the root window; the compositor owns a selection.
    bool ready = waitUntil(std::chrono::seconds(15), [&] {
        if (readyAtom.starts_with("_NET_WM_CM_"))
            return XGetSelectionOwner(display, XInternAtom(display, readyAtom.c_str(), False)) != None;
        return !rootWindows(display, readyAtom.c_str()).empty();
    });
    XCloseDisplay(display);
    if (!ready)
        m_error = what + " did not start";
    return ready;
}

void XServer::stopAll()
{
    // Last started goes first, so the helpers end while the server they are connected to is still
    // there.
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        pid_t pid = *it;
        if (exited(pid))
            continue;
        kill(pid, SIGTERM);
        // A successful wait has already reaped the child. Only after three seconds without an exit
        // does SIGKILL follow, with a blocking waitpid to collect it.
        if (!waitUntil(std::chrono::seconds(3), [&] { return exited(pid); })) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    m_children.clear();
}

} // namespace pemblit::testsupport
