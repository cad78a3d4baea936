#include "Pemblit/App/DeferredIcon.h"

namespace Pemblit {

QIcon DeferredIcon::of(std::function<QIcon()> make) { return QIcon(new DeferredIcon(std::move(make))); }

QIcon& DeferredIcon::icon()
{
    if (!m_icon)
        m_icon = m_make();
    return *m_icon;
}

void DeferredIcon::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    // The rectangle is already the icon's size, aligned: the icon fills it as it would on its own.
    icon().paint(painter, rect, Qt::AlignCenter, mode, state);
}

QSize DeferredIcon::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return icon().actualSize(size, mode, state);
}

QPixmap DeferredIcon::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return icon().pixmap(size, mode, state);
}

QPixmap DeferredIcon::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale)
{
    // `size` is in device pixels already; the icon scales what it is asked for.
    if (scale <= 1)
        return icon().pixmap(size, mode, state);
    return icon().pixmap((QSizeF(size) / scale).toSize(), scale, mode, state);
}

void DeferredIcon::addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state)
{
    icon().addPixmap(pixmap, mode, state);
}

void DeferredIcon::addFile(const QString& fileName, const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    icon().addFile(fileName, size, mode, state);
}

QList<QSize> DeferredIcon::availableSizes(QIcon::Mode mode, QIcon::State state)
{
    return icon().availableSizes(mode, state);
}

QString DeferredIcon::iconName() { return icon().name(); }

bool DeferredIcon::isNull() { return icon().isNull(); }

QString DeferredIcon::key() const { return QStringLiteral("PemblitDeferredIcon"); }

QIconEngine* DeferredIcon::clone() const
{
    // A copy made before its icon keeps only the recipe: each copy makes its own.
    auto* copy = new DeferredIcon(m_make);
    copy->m_icon = m_icon;
    return copy;
}

} // namespace Pemblit
