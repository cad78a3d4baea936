#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;

namespace Pemblit {

class AppModel;
class StyledButton;

// The workspace's talk card: the pet, whether it listens, the pen and Start/Stop, and the live
// transcript or the push-to-talk hint.
class TalkCard : public QWidget {
    Q_OBJECT
public:
    explicit TalkCard(AppModel& model, QWidget* parent = nullptr);
    QString statusText() const;
    double statusOpacity() const;
    // The transcript line's text; empty when nothing is shown.
    QString transcriptText() const;
    bool transcriptIsPartial() const;
    StyledButton* penButton() const { return m_pen; }
    StyledButton* talkButton() const { return m_talk; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    QPointer<AppModel> m_model;
    QWidget* m_status;
    StyledButton* m_pen;
    StyledButton* m_talk;
    QLabel* m_transcript;
};

} // namespace Pemblit
