#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace Pemblit::testsupport {

// Shows the widget at `size` without putting it on a screen.
inline void showOffscreen(QWidget& widget, QSize size)
{
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.resize(size);
    widget.show();
}

// Draws the widget over transparency into `image`, whose size and device pixel ratio the caller
// chose (a benchmark keeps one image for all its frames).
inline void paintInto(QImage& image, QWidget& widget, QWidget::RenderFlags flags = QWidget::DrawChildren)
{
    image.fill(Qt::transparent);
    QPainter p(&image);
    widget.render(&p, QPoint(), QRegion(), flags);
}

// The widget as it is now, drawn at device pixel ratio 2.
inline QImage drawnAt2x(QWidget& widget, QWidget::RenderFlags flags = QWidget::DrawChildren)
{
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    paintInto(image, widget, flags);
    return image;
}

// Draws the widget (shown off screen first when hidden) at device pixel ratio 2 into an image and
// writes it as `folder`/`name`.png.
inline QImage renderAt2x(QWidget& widget, QWidget::RenderFlags flags, const QString& folder, const QString& name)
{
    if (!widget.isVisible()) {
        widget.setAttribute(Qt::WA_DontShowOnScreen);
        widget.show();
    }
    QCoreApplication::processEvents();
    const QImage image = drawnAt2x(widget, flags);
    QDir().mkpath(folder);
    image.save(folder + "/" + name + ".png");
    return image;
}

// The largest difference of one colour channel between two pixels of an image: a seam where
// drawing is cut off shows as a step between neighbours.
inline int channelStep(const QImage& image, QPoint a, QPoint b)
{
    const QColor p = image.pixelColor(a), q = image.pixelColor(b);
    return std::max({std::abs(p.red() - q.red()), std::abs(p.green() - q.green()), std::abs(p.blue() - q.blue())});
}

// The colour of an image drawn at 2x, at a point given in device-independent pixels.
inline QColor pixelAt2x(const QImage& image, double x, double y) { return image.pixelColor(int(x * 2), int(y * 2)); }

} // namespace Pemblit::testsupport
