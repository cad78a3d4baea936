/*
 * An icon engine that passes its work on to an inner icon, which icon() builds from the stored
 * recipe on the first call that needs it and then keeps. of() wraps such an engine in an ordinary
 * QIcon; key() and clone() leave the recipe unrun.
 */
#pragma once

#include <QIcon>
#include <QIconEngine>

#include <functional>
#include <optional>

namespace Pemblit {

// An icon made when it is first drawn, measured or changed; until then only the recipe is kept.
class DeferredIcon : public QIconEngine {
public:
    static QIcon of(std::function<QIcon()> make);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override;
    void addFile(const QString& fileName, const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QString iconName() override;
    // Builds the icon as well, since only the finished icon can tell.
    bool isNull() override;
    QString key() const override;
    QIconEngine* clone() const override;

private:
    explicit DeferredIcon(std::function<QIcon()> make) : m_make(std::move(make)) {}
    QIcon& icon();

    std::function<QIcon()> m_make;
    // Empty until icon() first runs; a clone taken later starts with the finished icon.
    std::optional<QIcon> m_icon;
};

} // namespace Pemblit
