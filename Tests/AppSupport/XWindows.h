#pragma once

// Windows of an X display as the tests look them up.

#include <string>
#include <vector>

struct _XDisplay; // Display, without Xlib's macros

namespace pemblit::testsupport {

// The windows a property of the root window lists (_NET_ACTIVE_WINDOW, _NET_CLIENT_LIST_STACKING, a
// window manager's check window …); none while the property is not set.
std::vector<unsigned long> rootWindows(_XDisplay* display, const char* property);

// The viewable windows of this name anywhere below the root window, in the tree's order.
std::vector<unsigned long> mappedWindowsNamed(_XDisplay* display, const std::string& name);

// Lets a walk over other programs' windows go on when one of them goes away meanwhile: Xlib's
// default answer to BadWindow ends the whole test program. Other errors are handled as before.
void toleratePassingWindows();

} // namespace pemblit::testsupport
