#pragma once

#include <QImage>
#include <string>

namespace pemblit::endtoend {

// What the X server shows: the root window read back with XGetImage.
class RootGrab {
public:
    // A null image when the display cannot be opened.
    static QImage take(const std::string& display);
};

} // namespace pemblit::endtoend
