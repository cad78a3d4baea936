#pragma once

#include "Pemblit/Views/StyledButton.h"

namespace Pemblit {

// A capsule button whose label is centred in at least `minimumLabelWidth` points, so the
// shortcut keeps its place while recording changes the text.
class ShortcutButton : public StyledButton {
    Q_OBJECT
public:
    static constexpr double minimumLabelWidth = 56;

    ShortcutButton(Style style, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
};

} // namespace Pemblit
