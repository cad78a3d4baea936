// Voice callbacks and the transcript drain that puts finished items back in speaking order.

#include "PemblitCore/Engine/Engine.h"

namespace pemblit {

void Engine::handlePartial(const JSValue& delta)
{
    partial = partial + delta.jsString();
    publish(false);
}

void Engine::handleTranscript(const JSObject& item)
{
    JSObject copy = item;
    copy.set("transcriptReadyAt", loop.now());
    transcripts.set(copy["order"], JSValue(copy));
    drainTranscripts();
}

void Engine::drainTranscripts()
{
    for (;;) {
        const JSValue expected(nextTranscript);
        if (!transcripts.has(expected)) return;
        const JSValue stored = transcripts.get(expected);
        const JSObject item = stored.isObject() ? *stored.objectValue() : JSObject();
        const JSValue order = item["order"];
        const JSValue destination = destinations.get(order);
        const JSValue thought = thoughts.get(order);
        destinations.remove(order);
        thoughts.remove(order);
        transcripts.remove(expected);
        nextTranscript += 1;
        partial = JSString();

        if (item["error"].truthy()) {
            if (pushToTalk) pushToTalk->failed = true;
            if (thought.truthy()) settleThought(thought);
            setError(item["error"].jsString());
            publish(false);
            continue;
        }
        const JSString text = item["text"].jsString().trim();
        if (text.isEmpty()) {
            if (thought.truthy()) settleThought(thought);
            continue;
        }
        if (pushToTalk) {
            pushToTalk->speech.push_back(item);
            continue;
        }
        double marks = 0;
        if (thought.truthy()) {
            const JSValue expectedMarks = thoughtMarks.get(thought);
            if (expectedMarks.isNullish())
                marks = 0;
            else if (expectedMarks.isNumber() || expectedMarks.isBool())
                marks = expectedMarks.toNumber();
            else
                marks = JSValue::stringToNumber(expectedMarks.jsString());
        }
        if (awaitingMarks == 0 && (!thought.truthy() || !missingMarks(thought, marks))) {
            sendThought(item, destination, thought);
            continue;
        }
        awaitingMarks += 1;
        thoughtChain = thoughtChain.thenFlat(
            [this, item, destination, thought, marks] {
                JSPromise<void> wait = thought.truthy() ? awaitMarks(thought, marks) : JSPromise<void>::resolved(loop);
                JSPromise<void> step(loop);
                wait.observe([this, step, item, destination, thought](const JSPromise<void>::Result&) {
                    awaitingMarks -= 1;
                    sendThought(item, destination, thought);
                    step.resolve();
                });
                return step;
            },
            [this](std::exception_ptr) { return JSPromise<void>::resolved(loop); });
    }
}

void Engine::handleVoiceError(const JSError& failure)
{
    const std::exception_ptr error = std::make_exception_ptr(failure);
    if (pushToTalk && stoppingVoice) {
        pushToTalk->failed = true;
        report(error);
    }
    if (listening && !stoppingVoice) {
        pushToTalk.reset();
        endVoiceRequest();
        listening = false;
        voice->stop();
        dropThoughts();
        report(error);
    }
}

void Engine::handleVoiceClosed()
{
    if (pushToTalk && stoppingVoice) {
        pushToTalk->failed = true;
        setError("The voice connection closed before the request finished. Please repeat it.");
        publish(false);
    }
    if (listening && !stoppingVoice) {
        pushToTalk.reset();
        endVoiceRequest();
        listening = false;
        dropThoughts();
        publish(true);
    }
    if (activeProjectId.truthy() && !voiceRequest && !stoppingVoice) {
        // A stored key that cannot be sent is shown rather than ending the helper.
        try {
            prepareVoice();
        } catch (...) {
            report(std::current_exception());
        }
    }
}

void Engine::endVoiceRequest()
{
    if (!voiceRequest) return;
    const JSValue id = voiceRequest->id;
    voiceRequest.reset();
    emit(EngineEvent::audioStop(id));
}

void Engine::dropThoughts()
{
    const std::vector<JSMap::Entry> pending = thoughts.pairs();
    for (const auto& [order, thought] : pending)
        settleThought(thought);
    thoughts.clear();
}

void Engine::prepareVoice()
{
    if (!key.truthy() || closing) return;
    try {
        voice->prepare(key.jsString(), voiceModel());
    } catch (...) {
        std::rethrow_exception(keyError(std::current_exception()));
    }
}

void Engine::appendAudio(const JSValue& data)
{
    voice->append(data);
}

} // namespace pemblit
