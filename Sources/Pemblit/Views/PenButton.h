#pragma once

#include "Pemblit/Views/CircleButton.h"

#include <QPointer>

namespace Pemblit {

class AppModel;

// The floating panel's round pen toggle. Its look follows the model's pen, not the click: when
// the model declines to turn the pen on, the button stays off.
class PenButton : public CircleButton {
    Q_OBJECT
public:
    PenButton(AppModel& model, double size, QWidget* parent = nullptr);

    QString accessibleValue() const;

private:
    void follow();

    QPointer<AppModel> m_model;
};

} // namespace Pemblit
