// Voice requests, the pen and ink marks.

#include "Pemblit/Audio/AudioCapture.h"
#include "Pemblit/Audio/Microphone.h"
#include "Pemblit/Core/AppModel.h"
#include "Pemblit/ScreenCapture/ScreenCapture.h"

#include <QTimer>
#include <QUuid>

namespace Pemblit {

// Turns a wish to talk into a running microphone capture, and keeps the pen and ink marks tied to
// it. startListening stores the request and defers to microphoneStep, which starts the audio and
// sends a listen message; stopListening and abandon both end it through endCapture. The id in
// m_voiceRequest links the parts: it labels messages, pen ownership and marks, and lets a deferred
// step notice that its request is gone. The pen belongs either to a push-to-talk request or to the
// continuous owner that applyPen sets.
void AppModel::setPenOwner(const std::optional<QString>& owner)
{
    m_ink->setPen(owner);
}

void AppModel::startListening(bool pushToTalk)
{
    if (m_voiceRequest || m_listening || m_demo || !m_gate.isOpen)
        return;
    if (!m_state.hasKey) {
        if (showWindow)
            showWindow();
        setLocalError(noKeyText);
        return;
    }
    if (!m_state.activeProjectId) {
        if (showWindow)
            showWindow();
        setLocalError(noProjectText);
        return;
    }
    QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // Stored before the deferred step runs: microphoneStep compares its id with this one, and
    // setPushToTalk reads it right after startListening returns to give the pen to the request.
    m_voiceRequest = VoiceRequest{id, pushToTalk};
    setConnectingVoice(true);
    setLocalError("");
    QPointer<AppModel> self(this);
    // The zero delay goes through the event loop first, so a stop that arrives in between can
    // still cancel the request before the microphone opens.
    QTimer::singleShot(0, this, [self, id, pushToTalk] {
        if (self)
            self->microphoneStep(id, pushToTalk);
    });
}

void AppModel::microphoneStep(const QString& id, bool pushToTalk)
{
    // Linux grants no per-application access: a default input counts as authorised.
    bool authorised = m_options.microphoneAuthorised
                          ? m_options.microphoneAuthorised()
                          : Microphone::authorisation() == Microphone::Authorisation::authorised;
    // The request may have ended or been replaced since the timer was set; a stale id must touch
    // neither the audio nor the newer request.
    if (!m_voiceRequest || m_voiceRequest->id != id)
        return;
    if (!authorised) {
        abandon(id);
        setLocalError(Microphone::deniedText());
        if (showWindow)
            showWindow();
        return;
    }
    // The shortcut may already be up by now, and capture would then start with no key held to end
    // it.
    if (pushToTalk && !shortcutHeldNow()) {
        abandon(id);
        return;
    }
    try {
        m_audio->start(pushToTalk);
    } catch (const AudioCaptureError& e) {
        abandon(id);
        // No input device is this platform's refusal: the same words as a denied microphone.
        if (e.domain == "Pemblit" && e.code == 1) {
            setLocalError(Microphone::deniedText());
            if (showWindow)
                showWindow();
        } else {
            setLocalError(e.what());
        }
        return;
    }
    // Sent only once the audio has started, so a failed start announces nothing.
    send(pemblit::JSObject{{"type", "listen"}, {"id", id.toStdString()}, {"pushToTalk", pushToTalk}});
}

// Drops a request that never got going. In microphoneStep each call comes before the listen
// message, so no stop message is sent either.
void AppModel::abandon(const QString& id)
{
    endCapture();
    m_ink->book.settle(id, false, now());
    m_ink->update();
}

void AppModel::stopListening()
{
    // Copied first because endCapture resets m_voiceRequest, while the id is still needed for the
    // mark count and the stop message.
    std::optional<VoiceRequest> request = m_voiceRequest;
    double at = now();
    if (request && request->pushToTalk)
        setFinishingTalk(request->id);
    endCapture();
    if (!request)
        return;
    int marks = m_ink->book.count(request->id);
    send(pemblit::JSObject{{"type", "stop"}, {"id", request->id.toStdString()}, {"at", at}, {"marks", marks}});
}

void AppModel::endCapture()
{
    // Read before setListening(false) below, because endThoughts must know whether capture was
    // live until now.
    bool wasLive = m_listening;
    setPenOwner(std::nullopt);
    m_voiceRequest.reset();
    setConnectingVoice(false);
    setListening(false);
    m_audio->stop();
    m_ink->endThoughts(wasLive);
    m_screen->stop();
}

void AppModel::setPushToTalk(bool held)
{
    setTalkHeld(held);
    if (m_demo) {
        holdDemoPen(held);
        return;
    }
    if (!m_gate.isOpen)
        return;
    if (held)
        startListening(true);
    else if (m_voiceRequest && m_voiceRequest->pushToTalk)
        stopListening();
    if (m_penOn)
        return;
    // Listening may have been refused, for example with no key or project, so the pen follows the
    // request that exists and not the held shortcut alone.
    if (held && m_voiceRequest && m_voiceRequest->pushToTalk)
        setPenOwner(m_voiceRequest->id);
    else
        setPenOwner(std::nullopt);
}

void AppModel::applyPen(bool on)
{
    // The pen can be on only while listening is active and no push-to-talk request has its own
    // claim to it.
    bool allowed = on && listeningState() != ListeningState::off && !(m_voiceRequest && m_voiceRequest->pushToTalk);
    if (allowed == m_penOn)
        return;
    m_penOn = allowed;
    publish(&AppModel::penOnChanged);
    setPenOwner(allowed ? std::optional<QString>(InkBook::continuous) : std::nullopt);
}

void AppModel::setPen(bool on)
{
    bool before = m_penOn;
    applyPen(on);
    // applyPen may refuse, so the event depends on a real change: asking for the pen while
    // listening is off counts nothing.
    if (m_penOn != before)
        m_usage->capture("pen_toggled", {{"on", m_penOn}});
}

void AppModel::captureMark(const std::vector<InkStroke>& strokes)
{
    if (strokes.empty())
        return;
    InkStroke first = strokes.front();
    // The first stroke's request and display stand for the whole mark and select the ink passed
    // along as context.
    std::vector<InkStroke> context = m_ink->book.strokesOf(first.request, first.displayID);
    QPointer<AppModel> self(this);
    m_screen->captureMark(strokes, context, [self, strokes, first](std::optional<ScreenCapture::MarkResult> result) {
        if (!self)
            return;
        // A failed capture is handed on as well: the ink gets no badge, and the message carries
        // the mark's number with failed set.
        self->m_ink->captured(strokes, result ? std::optional<QRectF>(result->badge) : std::nullopt);
        if (result)
            self->send(result->message);
        else
            self->send(pemblit::JSObject{{"type", "mark"}, {"requestId", first.request.toStdString()},
                                         {"number", first.number}, {"failed", true}});
    });
}

} // namespace Pemblit
