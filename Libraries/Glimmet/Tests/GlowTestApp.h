#pragma once

#include "AppSupport/TestApplication.h"

namespace GlimmetTest {

// One application object for the whole test binary (widgets need a QApplication).
inline QApplication& app()
{
    return lastingApplication("GlimmetTests");
}

} // namespace GlimmetTest
