#pragma once

#include <QWidget>

namespace Pemblit {

// A popover: a popup window on the theme's surface that opens below its anchor and closes on a
// click outside or Escape. It deletes itself once closed.
class Popover : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `content`.
    explicit Popover(QWidget* content, QWidget* anchor);
    QWidget* content() const { return m_content; }
    // Opens below the anchor, its left edge under the anchor's centre minus half its width, kept on screen.
    void open();

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* m_content;
    QWidget* m_anchor;
};

} // namespace Pemblit
