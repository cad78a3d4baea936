/*
 * Paints a rounded, theme-coloured button with an avatar in the middle and an outline on top. The
 * button itself draws only the background; the avatar and the outline are child widgets that let
 * mouse events through, so that clicks reach the button. setSelected drives the whole look: it
 * stores the flag, pauses or starts the avatar and repaints both the button and its outline.
 */
#include "Pemblit/Workspace/PetTile.h"

#include "Moppetry/BotAvatar.h"
#include "Pemblit/Presence/Presence.h"
#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/ViewPaint.h"

#include <QPainter>

namespace Pemblit {

namespace {

// Draws the tile's outline over the avatar.
class TileFrame : public QWidget {
public:
    explicit TileFrame(PetTile* tile) : QWidget(tile), m_tile(tile) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto [width, opacity] = PetTile::border(m_tile->selected(), ViewPaint::dark());
        // A pen is centred on its path, so the path moves in by half the width to keep the line
        // inside the tile. Selected, the width is 2: the inset is 1 and the radius 11, following
        // the background's 12.
        const QRectF r = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
        p.setPen(QPen(ViewPaint::alpha(Palette::text(), opacity), width));
        p.setBrush(Qt::NoBrush);
        p.drawPath(ViewPaint::continuous(r, 12 - width / 2));
    }

private:
    PetTile* m_tile;
};

} // namespace

PetTile::PetTile(Theme theme, double size, QWidget* parent)
    : QAbstractButton(parent), m_theme(theme), m_size(size),
      m_avatar(new Moppetry::BotAvatar(avatarSettings(theme.pet, size, false), this)), m_frame(new TileFrame(this))
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QString name = displayName(theme.pet);
    setToolTip(name);
    setAccessibleName(name + " pet");
    setCheckable(true);
    ViewPaint::followTheme(this);
}

Moppetry::BotAvatarSettings PetTile::avatarSettings(Moppetry::BotAvatarType pet, double size, bool selected)
{
    Moppetry::BotAvatarSettings s = Presence::look(pet, size, false);
    s.paused = !selected; // only the chosen pet moves
    return s;
}

QString PetTile::displayName(Moppetry::BotAvatarType pet)
{
    // The raw value is read by its length and need not end in a null character.
    QString name = QString::fromUtf8(Moppetry::rawValue(pet).data(), qsizetype(Moppetry::rawValue(pet).size()));
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    return name;
}

std::pair<double, double> PetTile::border(bool selected, bool dark)
{
    if (selected)
        return {2.0, 0.85};
    return {1.0, dark ? 0.13 : 0.17};
}

QSize PetTile::sizeHint() const { return {int(m_size) + 16, int(m_size) + 16}; }

void PetTile::setSelected(bool selected)
{
    // The picker calls this for each tile on every refresh. Returning when both the flag and the
    // avatar's pause state already fit avoids setting the avatar up again.
    if (selected == m_selected && m_avatar->settings().paused == !selected)
        return;
    m_selected = selected;
    setChecked(selected);
    m_avatar->setSettings(avatarSettings(m_theme.pet, m_size, selected));
    update();
    m_frame->update();
}

bool PetTile::hitButton(const QPoint& pos) const
{
    // Clicks in the cut-off corners miss, since the test uses the same outline as the background.
    return ViewPaint::continuous(QRectF(rect()), 12).contains(QPointF(pos));
}

void PetTile::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    // Centres the avatar: a tile 60 wide with size 32 puts it at x = 14.
    m_avatar->moveSquareTo(QPoint(int((width() - m_size) / 2), int((height() - m_size) / 2)));
    m_frame->setGeometry(rect());
    m_frame->raise();
}

void PetTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::color(m_theme.background));
    p.drawPath(ViewPaint::continuous(QRectF(rect()), 12));
}

} // namespace Pemblit
