#pragma once

#include "Pemblit/Views/PaintCache.h"
#include "Pemblit/Workspace/Fade.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

namespace Pemblit {

class AppModel;
class FrameTimer;
class LimitedText;
class StyledButton;

// The workspace's talk card: the pet, whether it listens, the pen and Start/Stop, and the live
// transcript or the push-to-talk hint.
class TalkCard : public QWidget {
    Q_OBJECT
public:
    explicit TalkCard(AppModel& model, QWidget* parent = nullptr);
    // Changes of the listening state fade over this long (ease-out).
    static constexpr double statusFadeSeconds = 0.18;

    QString statusText() const;
    // The status text's opacity now, fades included.
    double statusOpacity() const;
    // What the status line draws now, bottom first: one text, or two while one text fades into another.
    struct StatusLayer {
        QString text;
        QColor color;
        double opacity;
    };
    std::vector<StatusLayer> statusLayers() const;
    // The transcript line's text; empty when nothing is shown.
    QString transcriptText() const;
    bool transcriptIsPartial() const;
    StyledButton* penButton() const { return m_pen; }
    StyledButton* talkButton() const { return m_talk; }
    LimitedText* transcriptLine() const { return m_transcript; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    PaintCache m_cache;
    StatusLayer statusTarget() const;
    QPointer<AppModel> m_model;
    // The status shown before the last change and the one shown since; the fade runs 0 to 1 between them.
    std::optional<StatusLayer> m_statusBefore;
    std::optional<StatusLayer> m_statusShown;
    Fade m_statusFade{statusFadeSeconds, EaseCurve::easeOut(), 1};
    FrameTimer* m_frames;
    QWidget* m_status;
    StyledButton* m_pen;
    StyledButton* m_talk;
    LimitedText* m_transcript;
};

} // namespace Pemblit
