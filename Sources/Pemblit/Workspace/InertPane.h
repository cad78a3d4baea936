#pragma once

#include <QWidget>

namespace Pemblit {

// A pane that can be made inert under a sheet: disabled, letting the pointer through, and hidden
// from accessibility (no children and invisible to assistive tools) while it is still drawn.
class InertPane : public QWidget {
    Q_OBJECT
public:
    explicit InertPane(QWidget* parent = nullptr);

    void setInert(bool inert);
    bool isInert() const { return m_inert; }

private:
    bool m_inert = false;
};

} // namespace Pemblit
