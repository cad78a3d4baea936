#pragma once

#include <QMainWindow>

namespace Pemblit {

// The workspace window: 940 × 710 at first, at least 850 × 650. Closing only hides it; the
// application, the pet and the tray item go on.
class WorkspaceWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize initialContentSize{940, 710};
    static constexpr QSize minimumContentSize{850, 650};

    explicit WorkspaceWindow(QWidget* parent = nullptr);

    // The window's content, replacing the previous one.
    void setWorkspace(QWidget* view);
    QWidget* workspace() const { return centralWidget(); }
    // The theme's background behind the content.
    void setBackground(const QColor& color);

signals:
    void closing();
    void minimised();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
};

} // namespace Pemblit
