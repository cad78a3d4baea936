#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace Pemblit {

// The platform side of screen capture: displays, the pointer, grabs without the application's
// own windows, the frontmost window's name. Grabs complete on the main thread.
class ScreenSource {
public:
    struct Display {
        uint32_t id = 0;
        QRectF bounds;      // global, in device-independent pixels
        int pixelWidth = 0; // native width in device pixels
        double pixelRatio = 1;
    };
    // Which own windows stay in the picture (see OwnWindow::shown).
    struct Filter {
        bool editsItself = false;
        std::optional<QRectF> mark;
    };
    struct Grab {
        std::optional<QImage> image;
        QString error; // set when the image is missing
    };

    virtual ~ScreenSource() = default;
    // Whether the display can be grabbed at all (a 1 × 1 grab works).
    virtual bool accessGranted() = 0;
    virtual std::vector<Display> displays() = 0;
    virtual std::optional<QPointF> pointer() = 0;
    // A grab of the display at `size` device pixels, the own windows kept out as the filter says.
    virtual void grab(const Display& display, QSize size, const Filter& filter,
                      std::function<void(Grab)> done) = 0;
    // The name of the frontmost window's application, empty when unknown.
    virtual QString frontmostTitle() = 0;
};

} // namespace Pemblit
