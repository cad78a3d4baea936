#pragma once

#include <QPointer>

#include <functional>

namespace Vocarn {

class VoiceMeter;

// Where the orb's voice comes from: a running meter, a caller's level 0...1, or silence.
class VoiceSource {
public:
    enum class Kind { meter, level, silence };

    VoiceSource() = default; // silence
    static VoiceSource meter(VoiceMeter* meter);
    static VoiceSource level(std::function<double()> level);
    static VoiceSource silence() { return {}; }

    Kind kind() const { return m_kind; }
    // The meter, or null once it is gone (the orb then reads silence).
    VoiceMeter* meterObject() const;
    // The caller's level; 0 when none was given.
    double levelValue() const;

private:
    Kind m_kind = Kind::silence;
    QPointer<QObject> m_meter;
    std::function<double()> m_level;
};

} // namespace Vocarn
