#include "PemblitDockTile/DockTilePlugIn.h"

#include <QDBusConnection>
#include <QPainter>
#include <QThread>

namespace PemblitDockTile {

DockTilePlugIn::DockTilePlugIn() : m_icon(DockTileIcon::defaultFile()) {}

DockTilePlugIn::~DockTilePlugIn() { observe(false); }

void DockTilePlugIn::setDockTile(const PemblitDockTileCallbacks* tile)
{
    std::optional<PemblitDockTileCallbacks> copy;
    if (tile) copy = *tile;
    if (QThread::currentThread() == thread())
        attach(copy);
    else
        QMetaObject::invokeMethod(this, [this, copy] { attach(copy); }, Qt::BlockingQueuedConnection);
}

void DockTilePlugIn::attach(std::optional<PemblitDockTileCallbacks> tile)
{
    observe(false);
    m_tile = tile;
    if (!m_tile) return;
    observe(true);
    update();
}

void DockTilePlugIn::observe(bool on)
{
    if (on == m_observing) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (on)
        m_observing = bus.connect(QString(), DockTileIcon::signalPath, DockTileIcon::signalInterface,
                                  DockTileIcon::signalMember, this, SLOT(iconChanged()));
    else {
        bus.disconnect(QString(), DockTileIcon::signalPath, DockTileIcon::signalInterface, DockTileIcon::signalMember,
                       this, SLOT(iconChanged()));
        m_observing = false;
    }
}

void DockTilePlugIn::iconChanged()
{
    if (m_tile) update();
}

void DockTilePlugIn::update()
{
    const PemblitDockTileCallbacks tile = *m_tile;
    int width = 0, height = 0;
    if (tile.size) tile.size(tile.context, &width, &height);
    std::optional<QImage> image = m_icon.load();
    if (image && width > 0 && height > 0) {
        // The picture fills the tile as far as its proportions allow, centred.
        QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QSize fitted = image->size().scaled(width, height, Qt::KeepAspectRatio);
        QRect target(QPoint((width - fitted.width()) / 2, (height - fitted.height()) / 2), fitted);
        {
            QPainter painter(&canvas);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, *image);
        }
        if (tile.set_content)
            tile.set_content(tile.context, canvas.constBits(), width, height, static_cast<int>(canvas.bytesPerLine()));
    } else if (tile.set_content) {
        tile.set_content(tile.context, nullptr, 0, 0, 0);
    }
    if (tile.display) tile.display(tile.context);
}

} // namespace PemblitDockTile
