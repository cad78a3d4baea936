/*
 * Builds a picture of a screen area from the off-screen pixmaps the X server keeps for redirected
 * windows. One composer is made on first use, on its own connection, and turns redirection on for
 * all children of the root. A grab then paints black, the wallpaper and each wanted window, bottom
 * to top, onto a 32-bit pixmap and reads that back as an image. X errors arrive late and through a
 * process-wide handler, so a trap covers the whole grab and is queried at the points where a
 * failure must be noticed or dropped. The trap's state is global, so only one may exist at a time.
 */
#include "Pemblit/ScreenCapture/X11Composer.h"

#include "Pemblit/Ink/ApplicationDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrender.h>
#include <X11/extensions/shape.h>

#include "Pemblit/ScreenCapture/WindowProperty.h"

#include <cstring>
#include <set>

namespace Pemblit {

// A connection of our own: its errors (a window that went away mid-grab, one that is not redirected)
// are ours to read, and the redirection lives exactly as long as it does.
struct X11Composer::Connection {
    ::Display* display = nullptr;
    Window root = 0;
    // Also runs when setup gives up early, where the display may never have opened.
    ~Connection()
    {
        if (display)
            XCloseDisplay(display);
    }
};

namespace {

// Errors of the composer's own connection while a grab runs; Qt's connection keeps its handler's
// behaviour (errors of other connections are ignored here too, as Qt ignores them).
::Display* trappedDisplay = nullptr;
bool trapped = false;

// Replaces Xlib's default handler, which would end the process on an error such as a window closed
// during the grab. Xlib ignores the return value.
int trapError(::Display* display, XErrorEvent*)
{
    if (display == trappedDisplay)
        trapped = true;
    return 0;
}

class ErrorTrap {
public:
    explicit ErrorTrap(::Display* display) : m_display(display)
    {
        trappedDisplay = display;
        trapped = false;
        m_previous = XSetErrorHandler(trapError);
    }
    ~ErrorTrap()
    {
        // Waits for errors of requests still under way, so they reach this handler and not the one
        // put back next.
        XSync(m_display, False);
        XSetErrorHandler(m_previous);
        trappedDisplay = nullptr;
    }
    // Whether a request since the last call failed.
    bool failed()
    {
        // Requests are buffered and their errors come back later; only after this round trip does
        // the flag cover everything sent so far. Clearing it afterwards lets the next call report
        // only newer errors.
        XSync(m_display, False);
        const bool failed = trapped;
        trapped = false;
        return failed;
    }

private:
    ::Display* m_display;
    int (*m_previous)(::Display*, XErrorEvent*) = nullptr;
};

// Climbs to the ancestor that is a direct child of the root, since a window manager may have put
// the window inside a frame. For a client in a frame under the root, the first query yields the
// frame and the second the root, so the frame is returned. The result is 0 for a null window, for
// the root itself or when a query fails.
Window topLevelOf(::Display* display, Window root, Window window)
{
    while (window && window != root) {
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &rootReturn, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        if (parent == root)
            return window;
        window = parent;
    }
    return 0;
}

// The wallpaper that desktop setters publish on the root window, if any.
Pixmap wallpaper(::Display* display, Window root)
{
    // Atoms are only looked up, not created, and the first name that holds a nonzero pixmap wins.
    for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) {
        const Atom atom = XInternAtom(display, name, True);
        if (atom == None)
            continue;
        const std::vector<unsigned long> pixmaps = windowPropertyItems(display, root, atom, XA_PIXMAP, 1);
        if (!pixmaps.empty() && pixmaps.front())
            return Pixmap(pixmaps.front());
    }
    return 0;
}

QImage imageOf(XImage* x, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // Whole rows can be copied only if the X image has the byte order and colour masks of a
    // little-endian QRgb. Otherwise each pixel is fetched singly and made opaque. Source rows are
    // stepped by bytes_per_line because they may be padded.
    const bool direct = x->bits_per_pixel == 32 && x->byte_order == LSBFirst && x->red_mask == 0xff0000 &&
                        x->green_mask == 0xff00 && x->blue_mask == 0xff;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        if (direct) {
            std::memcpy(row, x->data + size_t(y) * x->bytes_per_line, size_t(width) * 4);
            continue;
        }
        for (int px = 0; px < width; ++px)
            row[px] = QRgb(XGetPixel(x, px, y)) | 0xff000000u;
    }
    return image;
}

} // namespace

namespace {

std::unique_ptr<X11Composer>& sharedComposer()
{
    static std::unique_ptr<X11Composer> composer;
    return composer;
}

} // namespace

X11Composer* X11Composer::shared()
{
    // Set before the attempt, so a failed setup is not repeated and later calls return null. The
    // same holds once the routine registered below has emptied the holder at exit.
    static bool tried = false;
    if (tried)
        return sharedComposer().get();
    tried = true;
    sharedComposer() = []() -> std::unique_ptr<X11Composer> {
        ::Display* qt = applicationDisplay();
        if (!qt)
            return nullptr;
        auto connection = std::make_unique<Connection>();
        connection->display = XOpenDisplay(DisplayString(qt));
        ::Display* d = connection->display;
        if (!d)
            return nullptr;
        int event = 0, error = 0, major = 0, minor = 0;
        // Version 0.2 is the first with XCompositeNameWindowPixmap, which every window in a grab
        // depends on.
        if (!XCompositeQueryExtension(d, &event, &error) || !XCompositeQueryVersion(d, &major, &minor) ||
            (major == 0 && minor < 2))
            return nullptr;
        if (!XRenderQueryExtension(d, &event, &error) || !XFixesQueryExtension(d, &event, &error))
            return nullptr;
        // XFixes expects the client to announce its version before other requests; regions need
        // version 2.
        major = 2;
        minor = 0;
        XFixesQueryVersion(d, &major, &minor);
        connection->root = DefaultRootWindow(d);
        XCompositeRedirectSubwindows(d, connection->root, CompositeRedirectAutomatic);
        // Sends the buffered redirection request now instead of with some later call.
        XSync(d, False);
        // The constructor is private, so std::make_unique could not reach it.
        return std::unique_ptr<X11Composer>(new X11Composer(std::move(connection)));
    }();
    // Closed with the application, while the display is still there.
    if (sharedComposer())
        qAddPostRoutine([] { sharedComposer().reset(); });
    return sharedComposer().get();
}

X11Composer::X11Composer(std::unique_ptr<Connection> connection) : m_x(std::move(connection)) {}

X11Composer::~X11Composer() = default;

std::optional<QImage> X11Composer::compose(const QRect& area, const std::vector<unsigned long>& leftOut)
{
    ::Display* d = m_x->display;
    const Window root = m_x->root;
    if (area.isEmpty())
        return std::nullopt;
    // Declared before anything is created, so its final sync also covers the requests that free
    // the canvas at the end.
    ErrorTrap trap(d);
    // The grab walks the root's children, so the named windows must first be mapped to their
    // top-level ancestors; several may share one.
    std::set<Window> skipped;
    for (unsigned long w : leftOut)
        if (Window top = topLevelOf(d, root, Window(w)))
            skipped.insert(top);
    trap.failed(); // a window of ours that is gone has nothing to leave out

    Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, root, &rootReturn, &parent, &children, &count))
        return std::nullopt;

    XRenderPictFormat* argb = XRenderFindStandardFormat(d, PictStandardARGB32);
    // The depth of 32 has to match the ARGB32 format of the picture made on it.
    const Pixmap canvas = XCreatePixmap(d, root, unsigned(area.width()), unsigned(area.height()), 32);
    const Picture target = XRenderCreatePicture(d, canvas, argb, 0, nullptr);
    const XRenderColor black{0, 0, 0, 0xffff};
    XRenderFillRectangle(d, PictOpSrc, target, &black, 0, 0, unsigned(area.width()), unsigned(area.height()));
    if (const Pixmap paper = wallpaper(d, root)) {
        XRenderPictFormat* format = XRenderFindVisualFormat(d, DefaultVisual(d, DefaultScreen(d)));
        const Picture picture = XRenderCreatePicture(d, paper, format, 0, nullptr);
        XRenderComposite(d, PictOpSrc, picture, None, target, area.x(), area.y(), 0, 0, 0, 0, unsigned(area.width()),
                         unsigned(area.height()));
        XRenderFreePicture(d, picture);
    }
    trap.failed(); // a stale wallpaper leaves the black ground

    // Bottom to top, as the server stacks them.
    for (unsigned int i = 0; i < count; ++i) {
        const Window w = children[i];
        if (skipped.count(w))
            continue;
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable || a.c_class == InputOnly)
            continue;
        // The window's position is the outer corner of its border, and its width excludes the
        // border: width 300 with border 2 covers 304 pixels. The named pixmap includes the border
        // as well.
        const QRect outer(a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width);
        if (!outer.intersects(area))
            continue;
        // Windows kept out of redirection (a compositing manager's overlay) have no picture of their own.
        const Pixmap pixmap = XCompositeNameWindowPixmap(d, w);
        // The pixmap id is chosen on the client side and comes back even if the server refuses, so
        // only the error tells. Nothing was created then, so there is nothing to free.
        if (trap.failed())
            continue;
        XRenderPictFormat* format = XRenderFindVisualFormat(d, a.visual);
        if (format) {
            XRenderPictureAttributes pa;
            pa.subwindow_mode = IncludeInferiors;
            const Picture picture = XRenderCreatePicture(d, pixmap, format, CPSubwindowMode, &pa);
            // Shaped windows show only inside their bounding region.
            const XserverRegion shape = XFixesCreateRegionFromWindow(d, w, WindowRegionBounding);
            // The region is relative to the window's inside corner, the canvas to the area's
            // corner. A window at 100 with border 2, in an area starting at 50, shifts its region
            // by 52.
            XFixesTranslateRegion(d, shape, a.x + a.border_width - area.x(), a.y + a.border_width - area.y());
            XFixesSetPictureClipRegion(d, target, 0, 0, shape);
            // Windows with an alpha channel are blended over what lies beneath; the others replace
            // it.
            const bool alpha = format->type == PictTypeDirect && format->direct.alphaMask;
            XRenderComposite(d, alpha ? PictOpOver : PictOpSrc, picture, None, target, 0, 0, 0, 0, outer.x() - area.x(),
                             outer.y() - area.y(), unsigned(outer.width()), unsigned(outer.height()));
            XFixesSetPictureClipRegion(d, target, 0, 0, None);
            XFixesDestroyRegion(d, shape);
            XRenderFreePicture(d, picture);
        }
        // Freed even if no format was found, since the name keeps the window's storage alive until
        // then.
        XFreePixmap(d, pixmap);
        trap.failed(); // a window that went away meanwhile is simply missing
    }
    if (children)
        XFree(children);

    std::optional<QImage> out;
    // The canvas starts at the area's corner, hence 0, 0. If the read fails, the result stays
    // empty and the canvas is still freed.
    if (XImage* x = XGetImage(d, canvas, 0, 0, unsigned(area.width()), unsigned(area.height()), AllPlanes, ZPixmap)) {
        out = imageOf(x, area.width(), area.height());
        XDestroyImage(x);
    }
    XRenderFreePicture(d, target);
    XFreePixmap(d, canvas);
    return out;
}

} // namespace Pemblit
