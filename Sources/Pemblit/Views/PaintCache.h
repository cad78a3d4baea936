#pragma once

#include "Cadence/PooledFrame.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <utility>

class QPainter;
class QWidget;

namespace Pemblit {

// A widget's drawing kept as a picture while nothing it depends on changed, so a panel that
// repaints on every frame draws each unchanged card with one image copy.
class PaintCache {
public:
    // `pooled`: the picture is drawn on a thread of Qt's pool while this one waits (see
    // Cadence::PooledFrame), so a tall surface's fills are not handed out to worker threads; only
    // for drawings without text, whose font engines are kept per thread.
    explicit PaintCache(bool pooled = false) : m_pooled(pooled) {}

    // Draws `paint` through the cache into `painter`, for `widget`'s size and pixel ratio;
    // `key` names everything else the drawing depends on.
    void draw(QPainter& painter, const QWidget& widget, const QString& key,
              const std::function<void(QPainter&)>& paint);
    void clear() { m_picture = {}; }
    // Sets a member the drawing depends on; a new value drops the kept picture. Says whether it did.
    template <typename T, typename V>
    bool set(T& member, V&& value)
    {
        if (member == value)
            return false;
        member = std::forward<V>(value);
        clear();
        return true;
    }

private:
    struct Key {
        QString key;
        QSize size;
        double ratio = 0;
        uint32_t accent = 0;
        bool dark = false;
        bool operator==(const Key&) const = default;
    };
    bool m_pooled;
    Cadence::PooledFrame m_frame;
    QImage m_picture;
    Key m_key;
};

} // namespace Pemblit
