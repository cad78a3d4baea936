#pragma once

#include <QApplication>

namespace GlimmetTest {

// One application object for the whole test binary (widgets need a QApplication).
inline QApplication& app()
{
    static int argc = 1;
    static char name[] = "GlimmetTests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

} // namespace GlimmetTest
