#include "PemblitHelper/UnwiredVoice.h"

namespace pemblit {

const JSString& UnwiredVoice::unavailableText()
{
    static const JSString text("Speech transcription is not part of this Pemblit helper build.");
    return text;
}

JSPromise<void> UnwiredVoice::start(const JSString&, const JSString&)
{
    return JSPromise<void>::rejected(JSError(unavailableText()), m_loop);
}

JSPromise<void> UnwiredVoice::prepare(const JSString&, const JSString&)
{
    return JSPromise<void>::rejected(JSError(unavailableText()), m_loop);
}

} // namespace pemblit
