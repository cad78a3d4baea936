/*
 * Builds one black sheet of sample widgets and sets them in centred rows. The constructor creates
 * the rings, glowing pills and avatars with the sheet as their parent and keeps plain pointers to
 * them, one list per kind. layOut() places the widgets from those lists, once at the end of
 * construction and again on each resize. The sheet paints only its black ground, while
 * paintingElsewhere() hands out an avatar's drawing so that a caller can run it on another thread.
 */
#include "Pemblit/Previews/KitSheet.h"

#include "Cirvane/VoiceRing.h"
#include "Glimmet/VoiceGlow.h"
#include "Moppetry/BotAvatar.h"
#include "Pemblit/Previews/GlowPill.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Pemblit::PreviewRenderer {

namespace {

// The glow takes the pill's own size and corner radius so that it follows its outline. Callers
// drive it in one of two ways: "Listening" passes level 0.7 with an empty motion, "Working" passes
// level 0 with a motion that returns the same values on every call.
Glimmet::VoiceGlow* glowAround(const QString& text, double level, Glimmet::VoiceGlow::MotionProvider motion,
                               QWidget* parent)
{
    Glimmet::VoiceGlow::Settings s;
    s.type = Glimmet::VoiceGlowType::pill;
    s.level = level;
    s.motion = std::move(motion);
    s.active = true;
    s.colorVariant = Glimmet::VoiceGlowColorVariant::colorful;
    s.theme = Glimmet::VoiceGlowTheme::dark;
    s.cornerRadius = GlowPill::radius;
    auto* glow = new Glimmet::VoiceGlow(std::move(s), new GlowPill(text), parent);
    glow->resize(GlowPill::width, GlowPill::height);
    return glow;
}

// No spacing follows the last row: two rows take 2 * 76 + 14 = 166 points.
double rowHeight(int rows) { return rows * KitSheet::avatarSize + (rows - 1) * KitSheet::avatarSpacing; }

} // namespace

KitSheet::KitSheet(QWidget* parent) : QWidget(parent)
{
    using Vocarn::VoiceSource;
    using Vocarn::VoiceState;
    struct Ring {
        Cirvane::VoiceRingType type;
        VoiceState state;
        VoiceSource source;
    };
    const Ring rings[] = {
        {Cirvane::VoiceRingType::ring, VoiceState::idle, VoiceSource::silence()},
        {Cirvane::VoiceRingType::ring, VoiceState::listening, VoiceSource::level([] { return 0.6; })},
        {Cirvane::VoiceRingType::mono, VoiceState::listening, VoiceSource::level([] { return 0.6; })},
        {Cirvane::VoiceRingType::ring, VoiceState::processing, VoiceSource::silence()},
    };
    for (const Ring& r : rings) {
        auto* ring = new Cirvane::VoiceRing(r.type, r.state, r.source, Vocarn::VoiceStyle(),
                                            std::optional<Vocarn::VoiceMood>(), std::nullopt, ringSize, this);
        m_rings.push_back(ring);
    }

    m_glows.push_back(glowAround(QStringLiteral("Listening"), 0.7, {}, this));
    m_glows.push_back(glowAround(QStringLiteral("Working"), 0, [] { return Glimmet::VoiceGlowMotion(1, 0.4, 0.3, 0.6, 0); },
                                 this));

    for (Moppetry::BotAvatarType type : Moppetry::allBotAvatarTypes) {
        Moppetry::BotAvatarSettings s;
        s.type = type;
        s.size = avatarSize;
        s.interactive = true;
        s.paused = false;
        m_avatars.push_back(new Moppetry::BotAvatar(s, this));
    }
    layOut();
}

std::function<void(QPainter&)> KitSheet::paintingElsewhere(QWidget* child)
{
    // Only the avatars: their drawing is safe on several threads, one thread per avatar.
    if (std::find(m_avatars.begin(), m_avatars.end(), child) == m_avatars.end())
        return {};
    // The cast holds because the search above found the pointer among the avatars.
    return static_cast<Moppetry::BotAvatar*>(child)->frameDrawing();
}

void KitSheet::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Qt::black); }

void KitSheet::resizeEvent(QResizeEvent*) { layOut(); }

void KitSheet::layOut()
{
    // Rounds up, so a partly filled last row counts: 10 avatars in 9 columns make 2 rows.
    const int avatarRows = int((m_avatars.size() + avatarColumns - 1) / avatarColumns);
    const double content = ringSize + rowSpacing + GlowPill::height + rowSpacing + rowHeight(avatarRows);
    // The stack is centred in the inset area; rows wider than that area stay centred on the sheet.
    const QRectF area = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const double centreX = area.center().x();
    // On a sheet too low for the stack the slack is negative, and the stack runs over top and
    // bottom equally.
    double y = area.top() + (area.height() - content) / 2;

    // x stays fractional and is rounded only for each move, so rounding errors don't add up along
    // the row. Four rings take 4 * 150 + 3 * 24 = 672 points, so the first starts 336 left of the
    // centre.
    auto place = [&](const std::vector<QWidget*>& row, double itemWidth, double spacing, double top) {
        const double total = row.size() * itemWidth + (row.size() - 1) * spacing;
        double x = centreX - total / 2;
        for (QWidget* w : row) {
            w->move(int(std::lround(x)), int(std::lround(top)));
            x += itemWidth + spacing;
        }
    };
    for (QWidget* ring : m_rings)
        ring->resize(int(ringSize), int(ringSize));
    place(m_rings, ringSize, ringSpacing, y);
    y += ringSize + rowSpacing;
    place(m_glows, GlowPill::width, glowSpacing, y);
    y += GlowPill::height + rowSpacing;

    const double gridWidth = avatarColumns * avatarColumn + (avatarColumns - 1) * avatarSpacing;
    const double left = centreX - gridWidth / 2;
    for (size_t i = 0; i < m_avatars.size(); ++i) {
        const int column = int(i % avatarColumns), row = int(i / avatarColumns);
        // Columns are 84 wide and start 98 apart; a 76-point avatar sits 4 points into its column.
        const double x = left + column * (avatarColumn + avatarSpacing) + (avatarColumn - avatarSize) / 2;
        const double top = y + row * (avatarSize + avatarSpacing);
        static_cast<Moppetry::BotAvatar*>(m_avatars[i])->moveSquareTo(QPoint(int(std::lround(x)), int(std::lround(top))));
    }
}

} // namespace Pemblit::PreviewRenderer
