#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QWidget>

namespace Pemblit::testsupport {

// Draws the widget (shown off screen first when hidden) at device pixel ratio 2 into an image and
// writes it as `folder`/`name`.png.
inline QImage renderAt2x(QWidget& widget, QWidget::RenderFlags flags, const QString& folder, const QString& name)
{
    if (!widget.isVisible()) {
        widget.setAttribute(Qt::WA_DontShowOnScreen);
        widget.show();
    }
    QCoreApplication::processEvents();
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        widget.render(&p, QPoint(), QRegion(), flags);
    }
    QDir().mkpath(folder);
    image.save(folder + "/" + name + ".png");
    return image;
}

// The colour of an image drawn at 2x, at a point given in device-independent pixels.
inline QColor pixelAt2x(const QImage& image, double x, double y) { return image.pixelColor(int(x * 2), int(y * 2)); }

} // namespace Pemblit::testsupport
