/*
 * Shows one picture from the shared ImageCache and opens its file on a click. The constructor asks
 * the cache for the path, and the cache's loaded signal later brings a repaint and a new cursor.
 * No load state is kept here: loaded() asks the cache each time, and clicks and cursor follow from
 * it.
 */
#include "Pemblit/Views/PictureButton.h"

#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/ImageCache.h"
#include "Pemblit/Views/ImageOpener.h"
#include "Pemblit/Views/ViewPaint.h"

#include <QPainter>

namespace Pemblit {

PictureButton::PictureButton(std::optional<std::string> path, QString unavailable, bool boxed, QWidget* parent)
    : QAbstractButton(parent), m_path(std::move(path)), m_unavailable(std::move(unavailable)), m_boxed(boxed)
{
    setFixedHeight(74);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Connected before the path is asked for, so an early answer is not missed. The cache is
    // shared and reports other pictures too, hence the path comparison.
    connect(&ImageCache::shared(), &ImageCache::loaded, this, [this](const QString& loadedPath) {
        if (m_path && loadedPath == QString::fromStdString(*m_path)) {
            setCursor(loaded() ? Qt::PointingHandCursor : Qt::ArrowCursor);
            update();
        }
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        // hitButton() stops only the mouse; a key press or click() can still get here before the
        // picture is ready.
        if (!m_path || !loaded())
            return;
        const QString message = ImageOpener::open(QString::fromStdString(*m_path));
        if (!message.isEmpty())
            emit refused(message);
    });
    if (m_path)
        ImageCache::shared().ask(QString::fromStdString(*m_path));
    // Covers a picture that is already ready in the cache, without waiting for a signal.
    if (loaded())
        setCursor(Qt::PointingHandCursor);
    ViewPaint::followTheme(this);
}

bool PictureButton::loaded() const
{
    return m_path && ImageCache::shared().status(QString::fromStdString(*m_path)) == ImageCache::Status::ready;
}

QSize PictureButton::sizeHint() const { return {148, 74}; }

bool PictureButton::hitButton(const QPoint& pos) const { return loaded() && rect().contains(pos); }

void PictureButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r(rect());
    std::optional<QImage> image = m_path ? ImageCache::shared().image(QString::fromStdString(*m_path)) : std::nullopt;
    if (image || m_boxed) {
        ViewPaint::fillContinuous(p, r, 4, Palette::surface());
    }
    if (image) {
        // Keeps the proportions and also enlarges small pictures: in a 148 by 74 frame a 200 by
        // 200 picture becomes 74 by 74, with its left edge at 74 - 37 = 37.
        const QSizeF fit = QSizeF(image->size()).scaled(r.size(), Qt::KeepAspectRatio);
        p.drawImage(QRectF(r.center().x() - fit.width() / 2, r.center().y() - fit.height() / 2, fit.width(),
                           fit.height()),
                    *image);
        return;
    }
    p.setFont(ViewPaint::font(11));
    p.setPen(Palette::secondary());
    p.drawText(r, (m_boxed ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextWordWrap, m_unavailable);
}

} // namespace Pemblit
