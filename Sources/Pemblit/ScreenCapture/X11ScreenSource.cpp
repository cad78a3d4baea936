/*
 * Lists screens, captures them without the application's own unwanted windows and names the active
 * window. A grab first collects the visible top-level widgets and asks which may stay. If the
 * shared composer exists, the others are simply left out of the composed image. Otherwise they are
 * hidden, the event loop runs for a short settling time, and a timer takes the picture, restores
 * them and reports. Hidden widgets are counted in one map shared by overlapping grabs, so every
 * hide must be matched by one restore. In both paths the callback runs from a timer, after the
 * grab call has returned.
 */
#include "Pemblit/ScreenCapture/X11ScreenSource.h"

#include "Pemblit/Ink/DisplayID.h"
#include "Pemblit/Ink/InkPanel.h"
#include "Pemblit/Ink/X11Compositor.h"
#include "Pemblit/Ink/ApplicationDisplay.h"
#include "Pemblit/ScreenCapture/OwnWindow.h"
#include "Pemblit/ScreenCapture/PetPanel.h"
#include "Pemblit/ScreenCapture/X11Composer.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "Pemblit/ScreenCapture/WindowProperty.h"

#include <algorithm>
#include <map>

namespace Pemblit {

namespace {

OwnWindow::Kind kindOf(QWidget* w)
{
    if (qobject_cast<PetPanel*>(w))
        return OwnWindow::Kind::pet;
    if (qobject_cast<OverlayPanel*>(w) || qobject_cast<InkPanel*>(w))
        return OwnWindow::Kind::overlay;
    return OwnWindow::Kind::window;
}

// Puts back what a grab took off the screen.
struct Hidden {
    // Turns null when the widget is destroyed, which is how a restore notices that it is gone.
    QPointer<QWidget> widget;
    enum class How { ink, opacity, unmapped } how;
    double opacity = 1;
};

// Grabs can overlap (a timed capture while a mark is captured): a window stays hidden until the
// last grab that hid it is done, and comes back as it was before the first, never with the
// opacity 0 a later grab found it at.
struct HiddenWindow {
    Hidden original;
    int grabs = 0;
};

// Keyed by plain address, so an entry can outlive its widget; the QPointer inside tells whether it
// still refers to a living one.
std::map<QWidget*, HiddenWindow>& hiddenWindows()
{
    static std::map<QWidget*, HiddenWindow> windows;
    return windows;
}

// Hides `w` for one grab; false when another grab already keeps it hidden.
void hideForGrab(QWidget* w, Hidden::How how, std::vector<Hidden>& hidden)
{
    auto& windows = hiddenWindows();
    auto found = windows.find(w);
    // A dead entry at the same address belongs to an earlier widget and is overwritten below
    // instead of counted up.
    if (found != windows.end() && found->second.original.widget) {
        ++found->second.grabs;
        // Still listed for this grab, so that its restore lowers the count. The opacity left at
        // its default here is not used, as restoring reads the recorded original.
        hidden.push_back({w, how});
        return;
    }
    // The opacity has to be read before the switch below changes it.
    Hidden original{w, how, w->windowOpacity()};
    windows[w] = {original, 1};
    hidden.push_back(original);
    switch (how) {
    case Hidden::How::ink:
        if (auto* panel = qobject_cast<InkPanel*>(w))
            panel->setHiddenForCapture(true);
        break;
    case Hidden::How::opacity: w->setWindowOpacity(0); break;
    case Hidden::How::unmapped: w->hide(); break;
    }
}

void restore(const std::vector<Hidden>& hidden)
{
    auto& windows = hiddenWindows();
    for (const Hidden& h : hidden) {
        if (!h.widget) {
            // Gone meanwhile: forget whatever is recorded for a window that no longer exists.
            for (auto it = windows.begin(); it != windows.end();)
                it = it->second.original.widget ? std::next(it) : windows.erase(it);
            continue;
        }
        auto found = windows.find(h.widget.data());
        // Only the last grab brings the window back. If A hides a window of opacity 0.8 and B
        // joins, the count is 2; A's restore lowers it to 1 and leaves the window hidden, B's
        // reaches 0 and sets 0.8 again.
        if (found == windows.end() || --found->second.grabs > 0)
            continue;
        const Hidden original = found->second.original;
        windows.erase(found);
        switch (original.how) {
        case Hidden::How::ink:
            if (auto* panel = qobject_cast<InkPanel*>(original.widget.data()))
                panel->setHiddenForCapture(false);
            break;
        case Hidden::How::opacity: original.widget->setWindowOpacity(original.opacity); break;
        case Hidden::How::unmapped: {
            // Keeps the returning window from taking the focus from whatever the user is working
            // in; the widget's own setting is put back afterwards.
            const bool was = original.widget->testAttribute(Qt::WA_ShowWithoutActivating);
            original.widget->setAttribute(Qt::WA_ShowWithoutActivating, true);
            original.widget->show();
            original.widget->setAttribute(Qt::WA_ShowWithoutActivating, was);
            break;
        }
        }
    }
}

} // namespace

bool X11ScreenSource::accessGranted()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    QScreen* screen = QGuiApplication::primaryScreen();
    // Probes with a real grab of one pixel; a null pixmap counts as no access.
    return screen && !screen->grabWindow(0, 0, 0, 1, 1).isNull();
}

std::vector<ScreenSource::Display> X11ScreenSource::displays()
{
    std::vector<Display> out;
    for (QScreen* s : QGuiApplication::screens()) {
        const QRect g = s->geometry();
        if (g.isEmpty())
            continue;
        // The width goes out in physical pixels, the bounds in Qt's logical ones: 1280 at a ratio
        // of 1.5 gives 1920.
        out.push_back({displayID(s), QRectF(g), int(std::lround(g.width() * s->devicePixelRatio())), s->devicePixelRatio()});
    }
    return out;
}

std::optional<QPointF> X11ScreenSource::pointer()
{
    if (!applicationDisplay())
        return std::nullopt;
    return QPointF(QCursor::pos());
}

X11ScreenSource::X11ScreenSource()
{
    // Redirection starts now, so every window has drawn into its own picture by the first grab.
    X11Composer::shared();
}

namespace {

// The display's area in root-window pixels (Qt keeps a screen's top-left corner in both spaces).
QRect nativeArea(QScreen* screen, const QRectF& bounds)
{
    const QPointF origin = screen->geometry().topLeft();
    const double ratio = screen->devicePixelRatio();
    // Only the offset within the screen is scaled, not the screen's origin. With an origin at x
    // 1920 and ratio 2, bounds at (2020, 50) of 400 x 300 become (2120, 100) of 800 x 600.
    // Fractions round outward, so no edge pixel is lost.
    return QRectF(origin + (bounds.topLeft() - origin) * ratio, bounds.size() * ratio).toAlignedRect();
}

QImage sized(QImage image, QSize size)
{
    // Stretches to exactly the requested size, even if the proportions differ; the ratio of 1 then
    // makes one image unit equal one pixel.
    if (image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image.setDevicePixelRatio(1);
    return image;
}

} // namespace

void X11ScreenSource::grab(const Display& display, QSize size, const Filter& filter, std::function<void(Grab)> done)
{
    std::vector<OwnWindow> own;
    std::vector<QWidget*> widgets;
    const auto& alreadyHidden = hiddenWindows();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // A window another grab has unmapped still counts as shown.
        const bool hiddenByGrab = alreadyHidden.count(w) > 0;
        // Widgets without a native window are passed over, because asking for their id would
        // create one.
        if ((!w->isVisible() && !hiddenByGrab) || w->isMinimized() || !w->windowHandle())
            continue;
        // Both lists grow together, so one index names the same window in each.
        own.push_back({uint32_t(w->winId()), kindOf(w), QRectF(w->frameGeometry())});
        widgets.push_back(w);
    }
    const std::vector<uint32_t> kept = OwnWindow::shown(own, filter.editsItself, filter.mark);
    auto isKept = [&](size_t i) { return std::find(kept.begin(), kept.end(), own[i].id) != kept.end(); };
    const uint32_t id = display.id;
    const QRectF bounds = display.bounds;

    if (X11Composer* composer = X11Composer::shared()) {
        // Nothing of ours leaves the screen: the grab is composed without it.
        std::vector<unsigned long> leftOut;
        // Windows on other displays are listed too; they do no harm, as the composer draws only
        // what meets the area.
        for (size_t i = 0; i < own.size(); ++i)
            if (!isKept(i))
                leftOut.push_back(own[i].id);
        Grab result;
        QScreen* screen = screenWithID(id);
        std::optional<QImage> image = screen ? composer->compose(nativeArea(screen, bounds), leftOut) : std::nullopt;
        if (!screen)
            result.error = QStringLiteral("the display is gone");
        else if (!image)
            result.error = QStringLiteral("the X server returned no image");
        else
            result.image = sized(std::move(*image), size);
        QTimer::singleShot(0, qApp, [result = std::move(result), done = std::move(done)]() mutable {
            done(std::move(result));
        });
        return;
    }

    // Without Composite: own windows on this display leave the screen for the grab.
    const bool composited = compositorRunning();
    std::vector<Hidden> hidden;
    for (size_t i = 0; i < own.size(); ++i) {
        // Windows that do not touch the grabbed display stay as they are.
        if (isKept(i) || !own[i].frame.intersects(bounds))
            continue;
        QWidget* w = widgets[i];
        if (qobject_cast<InkPanel*>(w))
            hideForGrab(w, Hidden::How::ink, hidden);
        else if (composited)
            hideForGrab(w, Hidden::How::opacity, hidden);
        else
            hideForGrab(w, Hidden::How::unmapped, hidden);
    }
    // Pushes the hiding out to the server before the settling time starts.
    if (::Display* x = applicationDisplay())
        XSync(x, False);
    // Runs after this function has returned, so everything is captured by value. The screen is
    // kept as an id and looked up again, since it may be unplugged during the wait.
    auto take = [id, bounds, size, hidden, done = std::move(done)] {
        Grab result;
        QScreen* screen = screenWithID(id);
        if (!screen) {
            result.error = QStringLiteral("the display is gone");
        } else {
            const QPoint origin = screen->geometry().topLeft();
            // Global coordinates become relative to the screen: bounds starting at 1920 on a
            // screen whose origin is 1920 start at 0.
            const QRect area = bounds.toRect().translated(-origin);
            const QPixmap pixmap = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
            if (pixmap.isNull())
                result.error = QStringLiteral("the X server returned no image");
            else
                result.image = sized(pixmap.toImage(), size);
        }
        // Comes after both outcomes, so the windows return even if the display is gone, and before
        // the callback, which already finds them restored.
        restore(hidden);
        done(std::move(result));
    };
    // With nothing hidden there is nothing to wait for, and the grab runs on the next pass of the
    // event loop.
    if (hidden.empty())
        QTimer::singleShot(0, qApp, std::move(take));
    else
        QTimer::singleShot(settleMilliseconds, qApp, std::move(take));
}

QString X11ScreenSource::frontmostTitle()
{
    ::Display* x = applicationDisplay();
    if (!x)
        return {};
    // Only looked up: if no client has ever created the atom, no window manager publishes an
    // active window and the title stays empty.
    const Atom active = XInternAtom(x, "_NET_ACTIVE_WINDOW", True);
    if (active == None)
        return {};
    const std::vector<unsigned long> windows = windowPropertyItems(x, DefaultRootWindow(x), active, XA_WINDOW, 1);
    const Window window = windows.empty() ? 0 : windows.front();
    if (!window)
        return {};
    QString title;
    XClassHint hint{nullptr, nullptr};
    // Xlib allocates both strings for the caller, so each is freed whether or not it was used.
    if (XGetClassHint(x, window, &hint)) {
        // The class names the application ("Firefox"); the instance is its lower-case twin.
        if (hint.res_class)
            title = QString::fromLocal8Bit(hint.res_class);
        if (title.isEmpty() && hint.res_name)
            title = QString::fromLocal8Bit(hint.res_name);
        if (hint.res_class)
            XFree(hint.res_class);
        if (hint.res_name)
            XFree(hint.res_name);
    }
    // Last resort for windows without a usable class: their own title, or an empty string if that
    // is missing too.
    if (title.isEmpty()) {
        char* name = nullptr;
        if (XFetchName(x, window, &name) && name) {
            title = QString::fromLocal8Bit(name);
            XFree(name);
        }
    }
    return title;
}

} // namespace Pemblit
