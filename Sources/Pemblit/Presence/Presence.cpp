/*
 * Shows the model's pet in a mood derived from the helper's state. The constructor builds the
 * avatar from the current settings and connects the model's two signals to refresh(), which
 * derives the settings again through the same functions.
 */
#include "Pemblit/Presence/Presence.h"

#include "Pemblit/Core/AppModel.h"

namespace Pemblit {

using Moppetry::BotAvatarState;

Presence::Presence(AppModel& model, double size, bool interactive, QWidget* parent)
    : QWidget(parent), m_model(model), m_size(size), m_interactive(interactive)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    m_avatar = new Moppetry::BotAvatar(settings(model.pet(), model.state(), size, interactive), this);
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The pet is decoration here; the views name it beside it.
    m_avatar->setAccessibleName(QString());
    resize(m_avatar->sizeHint());
    m_avatar->move(0, 0);
    connect(&model, &AppModel::stateChanged, this, &Presence::refresh);
    connect(&model, &AppModel::petChanged, this, &Presence::refresh);
}

BotAvatarState Presence::mood(const PetState& state)
{
    // Comes before the connection check, so running edits show as working even while disconnected.
    if (state.editsRunning())
        return BotAvatarState::working;
    if (state.connected && !state.projects.empty())
        return BotAvatarState::default_;
    return BotAvatarState::sleeping;
}

Moppetry::BotAvatarSettings Presence::settings(Moppetry::BotAvatarType pet, const PetState& state, double size,
                                               bool interactive)
{
    Moppetry::BotAvatarSettings s = look(pet, size, interactive);
    s.state = mood(state);
    return s;
}

Moppetry::BotAvatarSettings Presence::look(Moppetry::BotAvatarType pet, double size, bool interactive)
{
    Moppetry::BotAvatarSettings s;
    s.type = pet;
    s.size = size;
    s.seed = 0.37;
    s.interactive = interactive;
    s.jump.every = 0; // no idle jumps here
    return s;
}

void Presence::refresh()
{
    // The QPointer turns null if the avatar is destroyed before this widget.
    if (!m_avatar)
        return;
    const Moppetry::BotAvatarSettings wanted = settings(m_model.pet(), m_model.state(), m_size, m_interactive);
    // Many state changes leave the mood as it was; equal settings are not applied again.
    if (wanted != m_avatar->settings())
        m_avatar->setSettings(wanted);
}

QRect Presence::square() const { return m_avatar ? m_avatar->square() : QRect(); }

// The square lies inside the canvas, so its offset is taken off the target: with the square at (8,
// 12), a target of (20, 28) moves the widget to (12, 16).
void Presence::moveSquareTo(const QPoint& topLeftInParent) { move(topLeftInParent - square().topLeft()); }

QSize Presence::sizeHint() const { return m_avatar ? m_avatar->sizeHint() : QSize(); }

} // namespace Pemblit
