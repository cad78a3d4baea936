#pragma once

// Waits of the application's tests: real events (X, D-Bus, a child's output, pool threads) come
// when they come, so the loop runs until the condition holds; the bound only keeps a broken test
// from hanging.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace pemblit::testsupport {

// Runs the event loop until `done` holds or `limitMs` have passed; whether it held.
inline bool pumpUntil(const std::function<bool()>& done, int limitMs = 15000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Runs the event loop for `ms`, for what a test cannot wait on by a condition.
inline void pumpFor(int ms)
{
    pumpUntil([] { return false; }, ms);
}

} // namespace pemblit::testsupport
