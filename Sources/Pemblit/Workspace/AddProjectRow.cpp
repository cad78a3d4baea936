/*
 * Paints a button row from an icon, a title and an optional path, and runs the given action on
 * each click. A path makes the row taller and adds a second text line and a plus sign; without one
 * the title is centred vertically. The constructor hands draw to the base class as its painter,
 * which supplies the hover state.
 */
#include "Pemblit/Workspace/AddProjectRow.h"

#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/ViewPaint.h"
#include "Pemblit/Workspace/WorkspaceSymbol.h"

#include <QFontMetricsF>
#include <QPainter>

namespace Pemblit {

// The base class is initialised first, so the size still reads path before it is moved into
// m_path. The action must not be empty, as the click calls it unchecked.
AddProjectRow::AddProjectRow(QString icon, QString title, std::optional<QString> path, std::function<void()> action,
                             QWidget* parent)
    : PaintedButton({}, QSize(280, path ? 45 : 30), parent), m_icon(std::move(icon)), m_title(std::move(title)),
      m_path(std::move(path))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setPainter([this](QPainter& p, const QRectF& r, bool hovering) { draw(p, r, hovering); });
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void AddProjectRow::draw(QPainter& p, const QRectF& r, bool hovering) const
{
    if (hovering) {
        ViewPaint::fillContinuous(p, r, 8, ViewPaint::alpha(Palette::text(), 0.06));
    }
    const QRectF inner = r.adjusted(10, 7, -10, -7);
    WorkspaceSymbol::paint(p, m_icon, QRectF(inner.left(), inner.center().y() - 8, 16, 16), 12, Palette::secondary());
    double right = inner.right();
    if (m_path) {
        WorkspaceSymbol::paint(p, "plus", QRectF(right - 12, inner.center().y() - 6, 12, 12), 10,
                               hovering ? Palette::text() : Palette::tertiary(), true);
        // Keeps the text clear of the plus sign and an 8 wide gap: in a row 280 wide, it runs from
        // 35 to 250.
        right -= 12 + 8;
    }
    const double left = inner.left() + 16 + 9;
    const QFont titleFont = ViewPaint::font(12, QFont::Medium);
    const double titleHeight = QFontMetricsF(titleFont).height();
    double y = m_path ? inner.top() : inner.center().y() - titleHeight / 2;
    p.setFont(titleFont);
    p.setPen(Palette::text());
    ViewPaint::elided(p, QRectF(left, y, right - left, titleHeight), m_title, Qt::AlignLeft | Qt::AlignVCenter,
                      Qt::ElideMiddle);
    if (m_path) {
        const QFont pathFont = ViewPaint::font(11);
        p.setFont(pathFont);
        p.setPen(Palette::tertiary());
        ViewPaint::elided(p, QRectF(left, y + titleHeight + 2, right - left, QFontMetricsF(pathFont).height()), *m_path,
                          Qt::AlignLeft | Qt::AlignVCenter, Qt::ElideMiddle);
    }
}

} // namespace Pemblit
