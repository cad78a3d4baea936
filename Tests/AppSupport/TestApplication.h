#pragma once

#include <QApplication>

#include <cstdlib>
#include <string>

// One application for the whole test program (widgets need it), made on first use and kept to the
// end of the process: destroying it among the exit handlers races Qt's own clean-up.
inline QApplication& testApplication()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

// The same for a program that starts the application's windows itself, as `program` (its first
// argument): offscreen unless QT_QPA_PLATFORM names another platform, and kept when its last
// window closes.
inline QApplication& lastingApplication(const char* program)
{
    static QApplication* instance = [program] {
        // Another test of the same program may have made it already.
        if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
            return existing;
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static std::string name = program;
        static char* argv[] = {name.data(), nullptr};
        auto* application = new QApplication(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        return application;
    }();
    return *instance;
}
