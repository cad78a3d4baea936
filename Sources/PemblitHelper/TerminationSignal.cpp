/*
 * Turns SIGTERM into a callback. The three methods share one signal set, which must be blocked in
 * every thread before the detached listener waits on it, or the default action would end the
 * process first.
 */
#include "PemblitHelper/TerminationSignal.h"

#include <csignal>
#include <pthread.h>
#include <thread>

namespace pemblit {

namespace {

sigset_t terminationSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

void TerminationSignal::block()
{
    const sigset_t set = terminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void TerminationSignal::unblock()
{
    const sigset_t set = terminationSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void TerminationSignal::listen(std::function<void()> arrived)
{
    std::thread([arrived = std::move(arrived)] {
        const sigset_t set = terminationSet();
        // Loops for further signals; SIGTERMs arriving while one is pending merge into one call.
        for (;;) {
            int signal = 0;
            if (sigwait(&set, &signal) == 0 && signal == SIGTERM) arrived();
        }
    }).detach();
}

} // namespace pemblit
