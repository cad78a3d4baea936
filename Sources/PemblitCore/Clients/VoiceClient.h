#pragma once

// The engine's view of the realtime transcription client. Every callback is delivered on
// the engine's loop; several listeners may be registered and are called in order.

#include "PemblitCore/JS/JSError.h"
#include "PemblitCore/JS/JSMap.h"
#include "PemblitCore/JS/JSPromise.h"

#include <functional>
#include <optional>
#include <vector>

namespace pemblit {

class VoiceClient {
public:
    virtual ~VoiceClient() = default;

    // The transcription model used unless the configuration names another.
    static constexpr const char* defaultModel = "gpt-live-transcribe";

    virtual const std::vector<JSObject>& pending() const = 0;
    virtual void setPending(std::vector<JSObject> pending) = 0;
    virtual const JSMap& items() const = 0;
    // The segment opened by begin (its "start" and "order").
    virtual std::optional<JSObject> openSegment() const = 0;

    // Opens the transcription session for a new voice request.
    virtual JSPromise<void> start(const JSString& key, const JSString& model) = 0;
    // Opens the connection ahead of time; throws when the key cannot be used.
    virtual JSPromise<void> prepare(const JSString& key, const JSString& model) = 0;
    virtual void begin(const JSValue& start) = 0;
    virtual void append(const JSValue& audio) = 0;
    // Ends the open segment: its end and the time the user was last heard.
    virtual void commit(const JSValue& end, const JSValue& lastVoicedAt) = 0;
    virtual void stop() = 0;

    virtual void onPartial(std::function<void(const JSValue&)> listener) = 0;
    // A finished item with at least "order", "text" and, on failure, "error".
    virtual void onTranscript(std::function<void(const JSObject&)> listener) = 0;
    virtual void onError(std::function<void(const JSError&)> listener) = 0;
    virtual void onClosed(std::function<void()> listener) = 0;
};

} // namespace pemblit
