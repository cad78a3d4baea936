#pragma once

#include <QApplication>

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
