/*
 * Shows the model's pen state and asks the model to flip it on a click.
 */
#include "Pemblit/Views/PenButton.h"

#include "Pemblit/Core/AppModel.h"

namespace Pemblit {

PenButton::PenButton(AppModel& model, double size, QWidget* parent)
    : CircleButton(QStringLiteral("pencil"), size, 14, false, parent), m_model(&model)
{
    setAccessibleName(QStringLiteral("Pen"));
    connect(&model, &AppModel::penOnChanged, this, &PenButton::follow);
    // The click only calls `setPen`; the look changes in `follow`, once `penOnChanged` arrives.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->setPen(!m_model->penOn());
    });
    // Takes over a pen that was already on before this button existed.
    follow();
}

QString PenButton::accessibleValue() const
{
    return m_model && m_model->penOn() ? QStringLiteral("On") : QStringLiteral("Off");
}

void PenButton::follow()
{
    const bool on = m_model && m_model->penOn();
    setFilled(on);
    setToolTip(on ? QStringLiteral("Stop drawing") : QStringLiteral("Draw on screen"));
    setAccessibleDescription(accessibleValue());
}

} // namespace Pemblit
