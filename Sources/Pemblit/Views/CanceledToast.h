#pragma once

#include <QPointer>
#include <QWidget>

namespace Pemblit {

class AppModel;
class TextButton;

// The undo strip a canceled edit leaves: "Canceled" and an "Undo" button.
class CanceledToast : public QWidget {
    Q_OBJECT
public:
    static constexpr int stripHeight = 32;

    explicit CanceledToast(AppModel& model, QWidget* parent = nullptr);
    TextButton* undoButton() const { return m_undo; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<AppModel> m_model;
    TextButton* m_undo;
};

} // namespace Pemblit
