#pragma once

#include <QImage>
#include <QRect>

#include <memory>
#include <optional>
#include <vector>

namespace Pemblit {

// Screenshots without taking anything off the screen. The X server is asked to keep every top-level
// window's contents off screen (automatic redirection, which needs no compositing manager), and a
// grab is composed from the other windows' own pictures in stacking order, leaving out the windows
// the caller names. Main thread only.
class X11Composer {
public:
    // The composer of the display Qt uses; null when there is none or the server lacks Composite,
    // Render or XFixes. The first call starts the redirection, which lasts as long as the process.
    static X11Composer* shared();
    ~X11Composer();
    X11Composer(const X11Composer&) = delete;
    X11Composer& operator=(const X11Composer&) = delete;

    // `area` in root-window pixels, without the top-level windows that hold any of `leftOut`.
    std::optional<QImage> compose(const QRect& area, const std::vector<unsigned long>& leftOut);

private:
    struct Connection;
    explicit X11Composer(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> m_x;
};

} // namespace Pemblit
