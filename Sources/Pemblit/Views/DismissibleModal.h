#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace Pemblit {

// The in-window modal card of the settings and edit-details sheets: it covers its parent, dims
// it, and calls `dismiss` when the dimmed area is clicked; clicks on the card never dismiss.
// Content that fits hugs its height; taller content scrolls inside the card.
class DismissibleModal : public QWidget {
    Q_OBJECT
public:
    static constexpr double margin = 20;
    static constexpr double radius = 18;

    // Takes ownership of `content`. With a parent, the modal follows the parent's size.
    DismissibleModal(double width, std::function<void()> dismiss, QWidget* content, QWidget* parent = nullptr);

    QRectF cardRect() const { return m_card; }
    bool scrolls() const;
    QWidget* content() const { return m_content; }
    // Replaces the content (the old one is deleted).
    void setContent(QWidget* content);
    // Backdrop and shadow opacities for the theme in force.
    static double backdropOpacity();
    static double shadowOpacity();

    // Lays the card out again, e.g. after the content changed its height.
    void relayout();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    double m_width;
    std::function<void()> m_dismiss;
    QPointer<QWidget> m_content;
    QScrollArea* m_scroll = nullptr;
    QRectF m_card;
};

} // namespace Pemblit
