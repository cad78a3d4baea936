#pragma once

#include "Pemblit/Views/PaintCache.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>

namespace Pemblit {

class AppModel;
class CircleButton;
class GlowBeam;
class PenButton;
class Presence;
class TextButton;

// The pet panel's pill: the pet, the status, the pen and talk buttons, the live transcript and
// the voice glow. Sized by the panel rules; reads the model on every refresh.
class PetPill : public QWidget {
    Q_OBJECT
public:
    PetPill(AppModel& model, bool showsGlow, QWidget* parent = nullptr);
    ~PetPill() override;

    void refresh();
    // Transcript lines shown now (0 without transcript).
    int transcriptLines() const { return m_lines; }
    const QString& transcriptText() const { return m_transcript; }
    QString statusText() const;
    TextButton* statusButton() const { return m_status; }
    CircleButton* talkButton() const { return m_talk; }
    PenButton* penButton() const { return m_pen; }
    // The width the status label was given.
    double statusWidth() const { return m_statusWidth; }
    bool glowActive() const { return m_glowActive; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void layoutRow();
    void paintPill(QPainter& painter);

    QPointer<AppModel> m_model;
    bool m_showsGlow;
    Presence* m_presence = nullptr;
    TextButton* m_status = nullptr;
    PenButton* m_pen = nullptr;
    CircleButton* m_talk = nullptr;
    QWidget* m_glow = nullptr;
    GlowBeam* m_beam = nullptr;
    QString m_transcript;
    int m_lines = 0;
    double m_statusWidth = 152;
    bool m_glowActive = false;
    bool m_active = false;
    bool m_connecting = false;
    PaintCache m_cache;
};

} // namespace Pemblit
