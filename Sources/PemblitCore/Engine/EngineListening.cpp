// Voice requests: opening the transcription connection when the application asks to listen,
// binding spoken segments to their project and think-aloud request, and, on stop, waiting in
// fixed steps for the last audio, the outstanding transcripts and the announced ink marks
// before the request is submitted. Every wait is a poll on one-shot loop timers; each
// continuation re-checks that it still belongs to the open request.

#include "PemblitCore/Engine/Engine.h"

#include "PemblitCore/Prompts/Queue.h"

#include <cmath>

namespace pemblit {

namespace {

// Carries a voice request from opening to submission through three pieces of shared state:
// voiceRequest is the open request, pushToTalk keeps its id, project and expected marks through
// the finishing waits, and stoppingVoice is set while a finish runs. startListening queues behind
// stoppingVoice. stopListening starts finishListening, whose steps paused, transcribed and send
// follow one another. beginSpeech and endSpeech tie segments to a project and request by the
// segment's order number.
const JSString& listeningText()
{
    static const JSString text("Listening. Think aloud.");
    return text;
}

const JSString& finishingText()
{
    static const JSString text(std::u16string_view(u"Finishing your last thought\u2026"));
    return text;
}

const JSString& unfinishedText()
{
    static const JSString text(
        "The last speech segment did not finish. Check your edits and repeat it if needed.");
    return text;
}

// The announced number of marks: undefined and null count as 0, anything else goes through
// ToNumber (so a text that does not parse gives NaN, which never waits).
double announcedCount(const JSValue& value)
{
    return value.isNullish() ? 0 : value.toNumber();
}

} // namespace

JSPromise<void> Engine::startListening(const JSValue& id, bool isPushToTalk)
{
    // A second "listen" while a request is open is ignored.
    if (voiceRequest) return JSPromise<void>::resolved(loop);
    // The shared pointer doubles as a token: comparing pointers tells this request from a later
    // one, even if both carry the same id.
    auto request = std::make_shared<VoiceRequest>(VoiceRequest{id, isPushToTalk});
    voiceRequest = request;
    // The project is fixed when listening is asked for, so switching projects while the connection
    // opens does not move the request.
    const JSValue projectId = activeProjectId;
    JSPromise<void> result(loop);
    // Stays empty until open changes the status, so a failure before that point, such as a missing
    // project or key, restores nothing.
    auto savedStatus = std::make_shared<std::optional<JSValue>>();

    auto fail = [this, request, result, savedStatus](std::exception_ptr error) {
        // A request that another one has replaced neither restores the status nor rejects.
        if (voiceRequest != request) return result.resolve();
        if (*savedStatus) status = **savedStatus;
        endVoiceRequest();
        result.reject(error);
    };

    auto open = [this, request, projectId, result, savedStatus, fail, id, isPushToTalk] {
        if (voiceRequest != request) return result.resolve();
        if (!projectId.truthy()) return fail(std::make_exception_ptr(JSError("Add a project first.")));
        if (!key.truthy()) return fail(std::make_exception_ptr(JSError(noKey())));
        *savedStatus = status;
        status = listeningText();
        clearError();
        publish(false);
        nextTranscript = 0;
        transcripts.clear();
        destinations.clear();
        partial = JSString();

        std::optional<JSPromise<void>> started;
        try {
            started = voice->start(key.jsString(), voiceModel());
        } catch (...) {
            return fail(keyError(std::current_exception()));
        }
        started->observe([this, request, projectId, result, fail, id,
                          isPushToTalk](const JSPromise<void>::Result& outcome) {
            if (!outcome.ok()) return fail(keyError(outcome.error()));
            // The connection can open after the request was stopped or replaced. The engine then
            // does not start listening and no audioStart goes out, yet the promise still resolves.
            if (voiceRequest == request) {
                if (isPushToTalk) {
                    auto opened = std::make_shared<PushToTalk>();
                    opened->id = id;
                    opened->projectId = projectId;
                    opened->startedAt = loop.now();
                    pushToTalk = opened;
                } else {
                    pushToTalk.reset();
                }
                prepareConversation();
                listening = true;
                emit(EngineEvent::audioStart(id));
                publish(true);
            }
            result.resolve();
        });
    };

    // A new request never overlaps the reset of the one still finishing.
    if (stoppingVoice)
        stoppingVoice->observe([open, fail](const JSPromise<void>::Result& finished) {
            if (finished.ok())
                open();
            else
                fail(finished.error());
        });
    else
        open();
    return result;
}

// Returns a promise only when there is a finish to wait for. An id that is not the open request's,
// or a connection that never opened, is answered with uncommitted marks and no promise.
std::optional<JSPromise<void>> Engine::stopListening(const JSValue& id, std::optional<double> at,
                                                     bool awaitFinalAudio, const JSValue& marks)
{
    if (!voiceRequest || !voiceRequest->id.strictEquals(id)) {
        emit(EngineEvent::marks(id, false));
        return std::nullopt;
    }
    endVoiceRequest();
    if (stoppingVoice) {
        // This request was still waiting for the previous one's finish, so its audio never
        // started: tell the application that its marks went nowhere, as for any stop before
        // audio started.
        emit(EngineEvent::marks(id, false));
        return stoppingVoice;
    }
    if (listening) {
        // Must be stored before finishing starts, because the transcribed step reads it to know
        // how many marks to wait for.
        if (pushToTalk && pushToTalk->id.strictEquals(id)) pushToTalk->expectedMarks = marks;
        const double stopAt = at && std::isfinite(*at) ? *at : loop.now();
        stoppingVoice = finishListening(stopAt, awaitFinalAudio);
        return stoppingVoice;
    }
    // The voice connection never started.
    resetVoice();
    emit(EngineEvent::marks(id, false));
    return std::nullopt;
}

bool Engine::voiceWorkOutstanding() const
{
    if (!voice->pending().empty()) return true;
    if (voice->items().size() > 0) return true;
    // Push to talk is submitted as a whole, so an open segment or transcripts still held count as
    // outstanding too. Other requests go by pending and items alone.
    return pushToTalk && (voice->openSegment().has_value() || transcripts.size() > 0);
}

JSPromise<void> Engine::finishListening(double at, bool awaitFinalAudio)
{
    JSPromise<void> result(loop);
    // A deadline of 0 has already passed, so without awaitFinalAudio the first wait ends at once.
    // Otherwise, with now at 10000, it runs until 10700 at the latest.
    const double audioDeadline = awaitFinalAudio ? loop.now() + 700 : 0;

    auto send = [this, at, result] {
        // Kept in a local because pushToTalk is cleared below, while its id is still needed to
        // settle the marks.
        const std::shared_ptr<PushToTalk> request = pushToTalk;
        JSPromise<void> submitted = JSPromise<void>::resolved(loop);
        // Still true here only if the wait for transcripts ran out of time. The error is then
        // shown in place of submitting an incomplete request.
        if (voiceWorkOutstanding()) {
            setError(message(std::make_exception_ptr(JSError(unfinishedText()))));
            publish(false);
        } else {
            submitted = sendPushToTalk(at);
        }
        if (request) {
            failedMarks.remove(request->id);
            const JSValue id = request->id;
            submitted.observe([this, id](const JSPromise<void>::Result& outcome) {
                if (outcome.ok()) settleMarks(id);
            });
        }
        // Both are cleared before the promise settles, so a startListening queued behind this
        // finish opens without meeting the old request.
        pushToTalk.reset();
        stoppingVoice.reset();
        try {
            resetVoice();
        } catch (...) {
            return result.reject(std::current_exception());
        }
        result.resolve();
    };

    auto transcribed = [this, send] {
        // Only push to talk waits for marks; other requests go straight to send.
        if (!pushToTalk) return send();
        awaitMarks(pushToTalk->id, announcedCount(pushToTalk->expectedMarks))
            .observe([send](const JSPromise<void>::Result&) { send(); });
    };

    auto paused = [this, transcribed] {
        // Listening ends only now, after the wait for the last audio, so screens arriving during
        // that wait are still accepted.
        listening = false;
        partial = JSString();
        status = finishingText();
        publish(true);
        const double deadline = loop.now() + 5000;
        waitWhile(
            100, [this, deadline] { return voiceWorkOutstanding() && loop.now() < deadline; }, transcribed);
    };

    // In the longest case a push to talk request waits 700 + 150 + 5000 + 3000 = 8850, plus a
    // polling step here and there. The 150 timer also keeps send from running before stopListening
    // has stored the promise: otherwise send would clear stoppingVoice first and the assignment
    // would set it again.
    waitWhile(
        25, [this, audioDeadline] { return voice->openSegment().has_value() && loop.now() < audioDeadline; },
        [this, paused] { loop.setTimeout(150, whileOpen(paused)); });
    return result;
}

// The condition is tested before any timer is set, so then can run before this call returns. Each
// later test comes from a fresh timer, so long waits do not deepen the stack.
void Engine::waitWhile(double interval, std::function<bool()> condition, std::function<void()> then)
{
    if (!condition()) return then();
    loop.setTimeout(interval,
                    whileOpen([this, interval, condition, then] { waitWhile(interval, condition, then); }));
}

// Resolves on timeout as well as on success, so a lost mark delays the submission by about 3000
// but does not block it.
JSPromise<void> Engine::awaitMarks(const JSValue& requestId, double announced)
{
    JSPromise<void> result(loop);
    const double deadline = loop.now() + 3000;
    waitWhile(
        50,
        [this, requestId, announced, deadline] {
            return missingMarks(requestId, announced) && loop.now() < deadline;
        },
        [result] { result.resolve(); });
    return result;
}

bool Engine::missingMarks(const JSValue& requestId, double announced) const
{
    const double arrived =
        static_cast<double>(Queue::marksForRequest(markList, requestId.jsString(), 0).size());
    const JSValue failed = failedMarks.get(requestId);
    const double failedCount = failed.isUndefined() ? 0 : failed.toNumber();
    // Failed marks count as accounted for: with 3 announced, 2 arrived and 1 failed, 3 < 3 is
    // false and the wait ends.
    return arrived + failedCount < announced;
}

void Engine::settleMarks(const JSValue& requestId)
{
    Ref holder;
    for (const Ref& task : tasks) {
        const JSValue held = (*task)["contexts"];
        const JSArray* contexts = held.arrayValue();
        if (!contexts) continue;
        for (const JSValue& context : *contexts) {
            const JSValue kind = context["kind"];
            if (kind.isText("mark") && context["requestId"].strictEquals(requestId)) {
                holder = task;
                break;
            }
        }
        // The break above leaves only the contexts loop; this one stops the search at the first
        // task holding a mark of the request.
        if (holder) break;
    }
    const JSValue holderStatus = holder ? (*holder)["status"] : JSValue();
    // A task still pending reports its marks as held. With another status they are reported as
    // committed, and with no holder as not committed.
    if (holderStatus.isText("pending"))
        emit(EngineEvent::marksHeld(requestId));
    else
        emit(EngineEvent::marks(requestId, holder != nullptr));
}

void Engine::beginSpeech(const JSValue& start, const JSValue& id)
{
    voice->begin(start);
    const std::optional<JSObject> segment = voice->openSegment();
    const JSValue order = segment ? (*segment)["order"] : JSValue();
    // Without an open segment there is no order number to bind anything to.
    if (order.isUndefined()) return;
    // Bound when speech begins, so a project switch in mid-sentence does not redirect the segment.
    if (activeProjectId.truthy()) destinations.set(order, activeProjectId);
    if (id.truthy() && !pushToTalk) {
        thoughts.set(order, id);
        // The entry makes acceptsRequest admit marks for this id while speech goes on; endSpeech
        // replaces the 0 with the announced marks.
        thoughtMarks.set(id, JSValue(0));
    }
}

void Engine::endSpeech(const JSValue& end, const JSValue& lastVoicedAt, const JSValue& id,
                       const JSValue& marks)
{
    // Recorded before the commit, so whatever the commit sets off can already read the count. Ids
    // that beginSpeech did not register are passed over.
    if (id.truthy() && thoughtMarks.has(id)) thoughtMarks.set(id, marks);
    voice->commit(end, lastVoicedAt);
}

void Engine::resetVoice()
{
    voice->stop();
    dropThoughts();
    if (activeProjectId.truthy()) prepareVoice();
    status = active ? JSValue("Working through your edits") : JSValue("Ready when you are");
    publish(true);
}

} // namespace pemblit
