/*
 * Sets a German layout on a test X server, reads its names back and looks up a key with them,
 * skipping if the server or setxkbmap is unavailable.
 */
#include "Pemblit/TalkShortcut/KeyboardLayout.h"
#include "Pemblit/TalkShortcut/MacKeyCodes.h"

#include "AppSupport/XServer.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Pemblit;
using pemblit::testsupport::XServer;

// Key names follow the layout the X server uses.
TEST(KeyboardLayout, ReadsTheServersLayout)
{
    XServer x;
    if (!x.running())
        GTEST_SKIP() << x.error();
    if (XServer::findProgram("setxkbmap").empty())
        GTEST_SKIP() << "setxkbmap is not installed";
    ASSERT_EQ(std::system(("setxkbmap -display " + x.display() + " -model pc105 -layout de").c_str()), 0);
    std::optional<KeyboardLayout::Names> names = KeyboardLayout::serverNames();
    ASSERT_TRUE(names);
    EXPECT_EQ(names->layout, "de");
    EXPECT_EQ(names->model, "pc105");
    // Mac code 6 types z on a US layout, so y shows the German one was used.
    EXPECT_EQ(KeyboardLayout::text(*MacKeyCodes::evdevCode(6), *names), "y");
}
