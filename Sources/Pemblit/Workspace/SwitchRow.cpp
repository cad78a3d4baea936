/*
 * Paints a label and a switch and keeps no on/off state of its own. Painting calls the reader, and
 * a click passes the writer the opposite of what the reader returns at that moment. A value
 * changed elsewhere shows only once the row is repainted.
 */
#include "Pemblit/Workspace/SwitchRow.h"

#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/ViewPaint.h"

#include <QFontMetricsF>
#include <QPainter>

namespace Pemblit {

namespace {
constexpr double switchWidth = 32;
constexpr double switchHeight = 18;
} // namespace

SwitchRow::SwitchRow(const QString& label, std::function<bool()> read, std::function<void(bool)> write, QWidget* parent)
    : QAbstractButton(parent), m_read(std::move(read)), m_write(std::move(write))
{
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The repaint reads the value again, so if the writer leaves it unchanged the switch stays as
    // it was.
    connect(this, &QAbstractButton::clicked, this, [this] {
        m_write(!m_read());
        update();
    });
    ViewPaint::followTheme(this);
}

QSize SwitchRow::sizeHint() const
{
    const QFontMetricsF m(ViewPaint::font(13, QFont::Medium));
    // A 100-point label asks for 100 + 12 + 32 = 144 points; the height is at least 20.
    return {int(std::ceil(m.horizontalAdvance(text()) + 12 + switchWidth)), int(std::max(m.height(), switchHeight + 2))};
}

// In a row 300 wide, mouse clicks count from x = 266 on; the label takes none.
bool SwitchRow::hitButton(const QPoint& pos) const
{
    // The switch itself takes the click, as a platform switch does.
    return QRectF(width() - switchWidth - 2, 0, switchWidth + 2, height()).contains(pos);
}

void SwitchRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    p.setFont(ViewPaint::font(13, QFont::Medium));
    p.setPen(Palette::text());
    p.drawText(r.adjusted(0, 0, -switchWidth - 12, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    const bool on = m_read();
    const QRectF track(r.right() - switchWidth, r.center().y() - switchHeight / 2, switchWidth, switchHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(on ? Palette::accent() : ViewPaint::alpha(Palette::text(), 0.14));
    p.drawRoundedRect(track, switchHeight / 2, switchHeight / 2);
    const double knob = switchHeight - 4;
    // The knob is 14 wide with a margin of 2, so it starts 2 points into the track when off and 16
    // when on.
    const QRectF k(on ? track.right() - 2 - knob : track.left() + 2, track.top() + 2, knob, knob);
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(k);
}

} // namespace Pemblit
