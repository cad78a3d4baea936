#pragma once

#include "Pemblit/State/PetState.h"
#include "Moppetry/BotAvatarStage.h" // complete, for the avatar header's QPointer
#include "Moppetry/BotAvatar.h"
#include "Moppetry/BotAvatarSettings.h"

#include <QPointer>
#include <QWidget>

namespace Pemblit {

class AppModel;

// The chosen pet at a given size, asleep, awake or working as the helper's state says. Clicks
// and hovers pass through it. The avatar draws beyond its square (jumps, shadow), so the widget
// is the avatar's whole canvas; place it by its square with moveSquareTo().
class Presence : public QWidget {
    Q_OBJECT
public:
    Presence(AppModel& model, double size, bool interactive, QWidget* parent = nullptr);

    // Working while edits run; awake when connected with a project; asleep otherwise.
    static Moppetry::BotAvatarState mood(const PetState& state);
    static Moppetry::BotAvatarSettings settings(Moppetry::BotAvatarType pet, const PetState& state, double size,
                                                bool interactive);
    // The pet as the application draws it: the avatar's own default look, one seed, no idle jumps.
    static Moppetry::BotAvatarSettings look(Moppetry::BotAvatarType pet, double size, bool interactive);

    Moppetry::BotAvatar* avatar() const { return m_avatar; }
    // The square the pet occupies, in this widget's coordinates.
    QRect square() const;
    void moveSquareTo(const QPoint& topLeftInParent);
    QSize sizeHint() const override;

private:
    void refresh();

    AppModel& m_model;
    double m_size;
    bool m_interactive;
    QPointer<Moppetry::BotAvatar> m_avatar;
};

} // namespace Pemblit
