#pragma once

#include <QWidget>

namespace Glimmet {

class VoiceGlow;

// The glow's drawing surface over the content: it takes no input and no focus.
class VoiceGlowOverlay : public QWidget {
    Q_OBJECT
public:
    explicit VoiceGlowOverlay(VoiceGlow* glow);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VoiceGlow* m_glow;
};

} // namespace Glimmet
