#pragma once

#include <QWidget>

namespace Pemblit {

// The class of the application's overlay windows; screen capture keeps them out of every grab.
class OverlayPanel : public QWidget {
    Q_OBJECT
public:
    explicit OverlayPanel(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
};

} // namespace Pemblit
