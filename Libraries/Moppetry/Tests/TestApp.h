#pragma once

#include <QApplication>

namespace MoppetryTests {

// One QApplication for the whole test binary (the offscreen platform is set by the test runner;
// it is set here too so the binary also runs on its own).
inline QApplication& testApp() {
    static int argc = 1;
    static char name[] = "MoppetryTests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
        return new QApplication(argc, argv);
    }();
    return *app;
}

} // namespace MoppetryTests
