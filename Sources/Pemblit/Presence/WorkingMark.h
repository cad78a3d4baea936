#pragma once

#include "Cirvane/VoiceRing.h"
#include "Vocarn/View/VoiceStyle.h"

#include <QPointer>
#include <QWidget>

namespace Pemblit {

// A small mark of work in progress: the voice ring processing silence, drawn 1.7 times as
// large as the square it stands for. The widget is the ring's whole canvas, its glow included;
// the square sits at its centre (square(), moveSquareTo()). Follows the theme's light or dark look.
class WorkingMark : public QWidget {
    Q_OBJECT
public:
    static constexpr double overflow = 1.7;
    // How far the ring's glow reaches past its drawn size on every side, in points: a canvas
    // without this room cuts the glow off along its edges.
    static constexpr double glowRoom = 6;

    explicit WorkingMark(double size, QWidget* parent = nullptr);

    static Vocarn::VoiceStyle style(bool dark);
    double ringSize() const { return m_size * overflow; }
    Cirvane::VoiceRing* ring() const { return m_ring; }
    QRectF square() const;
    void moveSquareTo(const QPoint& topLeftInParent);
    QSize sizeHint() const override;

private:
    void followTheme();

    double m_size;
    QPointer<Cirvane::VoiceRing> m_ring;
};

} // namespace Pemblit
