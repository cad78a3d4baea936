#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;

namespace Pemblit {

class AppModel;
class PaintedButton;

// The workspace's error line: the application's own error first, else the helper's. Dismissing
// clears the local error and asks the helper to clear its own.
class ErrorBanner : public QWidget {
    Q_OBJECT
public:
    explicit ErrorBanner(AppModel& model, QWidget* parent = nullptr);
    static QString bannerText(const AppModel& model);
    QString text() const;
    PaintedButton* dismissButton() const { return m_dismiss; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    QPointer<AppModel> m_model;
    QLabel* m_text;
    PaintedButton* m_dismiss;
};

} // namespace Pemblit
