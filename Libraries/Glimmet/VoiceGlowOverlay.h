#pragma once

#include "Cadence/PooledFrame.h"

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
    Cadence::PooledFrame m_pooled; // each frame, drawn off the main thread when a pool thread is free
};

} // namespace Glimmet
