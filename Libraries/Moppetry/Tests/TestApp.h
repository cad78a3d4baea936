#pragma once

#include "AppSupport/TestApplication.h"

namespace MoppetryTests {

// One QApplication for the whole test binary, offscreen unless QT_QPA_PLATFORM names another
// platform, so the binary also runs on its own.
inline QApplication& testApp() { return lastingApplication("MoppetryTests"); }

} // namespace MoppetryTests
