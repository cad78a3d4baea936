/*
 * Each factory starts from silence and fills only the field its kind reads, so a level source has
 * a null meterObject().
 */
#include "Vocarn/View/VoiceSource.h"

#include "Vocarn/Audio/VoiceMeter.h"

namespace Vocarn {

VoiceSource VoiceSource::meter(VoiceMeter* meter)
{
    VoiceSource source;
    source.m_kind = Kind::meter;
    source.m_meter = meter;
    return source;
}

VoiceSource VoiceSource::level(std::function<double()> level)
{
    VoiceSource source;
    source.m_kind = Kind::level;
    source.m_level = std::move(level);
    return source;
}

VoiceMeter* VoiceSource::meterObject() const
{
    // The cast is unchecked; it holds because only meter() fills m_meter.
    return static_cast<VoiceMeter*>(m_meter.data());
}

double VoiceSource::levelValue() const
{
    return m_level ? m_level() : 0.0;
}

} // namespace Vocarn
