#pragma once

#include "Pemblit/Views/PaintCache.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>

namespace Pemblit {

// A plain-styled button that is only its text.
class TextButton : public QAbstractButton {
    Q_OBJECT
public:
    TextButton(const QString& text, QFont font, QColor color, QWidget* parent = nullptr);
    void setColor(QColor color);
    void setTextFont(QFont font);
    void setElideMode(Qt::TextElideMode mode);
    // Text wider than the button shrinks down to this share of its size before it is elided.
    void setMinimumScale(double scale);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    QFont m_font;
    QColor m_color;
    Qt::TextElideMode m_elide = Qt::ElideNone;
    double m_minimumScale = 1;
    // Laid-out text is costly, and a label under an animated view repaints every frame. Keyed by
    // the text alone: the setters drop the drawing, so a frame formats no key from the font.
    PaintCache m_cache;
};

} // namespace Pemblit
