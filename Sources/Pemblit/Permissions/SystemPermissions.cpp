#include "Pemblit/Permissions/SystemPermissions.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace Pemblit {

SystemPermissions::SystemPermissions(std::string displayName) : m_displayName(std::move(displayName)) {}

SystemPermissions::~SystemPermissions()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool SystemPermissions::needsX11Session() const
{
    const char* session = std::getenv("XDG_SESSION_TYPE");
    return session && std::strcmp(session, "wayland") == 0;
}

bool SystemPermissions::isGranted() const
{
    if (needsX11Session())
        return false;
    // The check runs once a second: one connection serves them all, and one that broke (the
    // server went away) is let go, so the next check connects afresh. Unlike Xlib, a broken
    // connection only reports itself; it does not end the program.
    if (m_connection && xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
    }
    if (!m_connection) {
        int screen = 0;
        xcb_connection_t* connection = xcb_connect(m_displayName.empty() ? nullptr : m_displayName.c_str(), &screen);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return false;
        }
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screen && screens.rem > 0; ++i)
            xcb_screen_next(&screens);
        if (screens.rem <= 0) {
            xcb_disconnect(connection);
            return false;
        }
        m_connection = connection;
        m_root = screens.data->root;
    }
    xcb_generic_error_t* error = nullptr;
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        m_connection, xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, 0, 0, 1, 1, ~0u), &error);
    const bool granted = image != nullptr;
    std::free(image);
    std::free(error);
    return granted;
}

} // namespace Pemblit
