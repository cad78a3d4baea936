#pragma once

// OpenAIClient: the helper's client of the Responses API. Its one use is the card title:
// a short line describing a spoken request, from its transcript, marks and screenshots.
// Everything runs on the loop; only the HTTP exchange itself runs off it.

#include "PemblitCore/Clients/Fetch.h"
#include "PemblitCore/JS/JSLoop.h"
#include "PemblitCore/JS/JSPromise.h"
#include "PemblitCore/JS/JSValue.h"
#include "PemblitCore/Models/Context.h"

#include <cstdint>
#include <vector>

namespace pemblit {

class OpenAIClient {
public:
    OpenAIClient() = delete;

    static constexpr const char* limitReached = "Pemblit's OpenAI limit is reached. Try again later.";
    static constexpr const char* keyRejected =
        "Pemblit's OpenAI key was rejected. Update Pemblit to the latest version.";
    static constexpr const char* notFinished = "The OpenAI response did not finish. Retry the request.";
    static const JSString& titleInstructions();
    static constexpr double titleTimeout = 5000;
    static constexpr int maxOutputTokens = 128;

    // The service's base address (a setting) followed by "/v1/responses".
    static JSString responsesURL();

    // The card title, or the empty text when the model answers that there is no request.
    static JSPromise<JSString> summarizeIntent(const JSString& key, const JSValue& model, const JSValue& speech,
                                               const std::vector<Context>& contexts, JSLoop& loop,
                                               const LoopFetch& fetch);
    // One Responses call: the answer's output text.
    static JSPromise<JSString> openAI(const JSString& key, const JSObject& body, JSLoop& loop,
                                      const LoopFetch& fetch, double timeout);

    // The same two for a fetcher that returns the response itself; no loop involved.
    static JSString summarizeIntent(const JSString& key, const JSValue& model, const JSValue& speech,
                                    const std::vector<Context>& contexts, const AsyncFetch& fetcher);
    static JSString openAI(const JSString& key, const JSObject& body, const AsyncFetch& fetcher, double timeout);

    // The request body of a title request, without "store".
    static JSObject titleBody(const JSValue& model, const JSValue& speech, const std::vector<Context>& contexts);
    static JSArray referenceContent(const JSObject& payload, const std::vector<Context>& contexts);
    static FetchRequest request(const JSString& key, const JSObject& body, double timeout);
    // The output text of an answer, or throws the texts V8 would for a null member.
    static JSString outputText(const JSValue& data);
    // Reads a response body; a syntax error is worded as V8's JSON.parse words it.
    static JSValue json(const std::vector<uint8_t>& body);
    // Maps a response to its output text or throws the user's message.
    static JSString answer(const FetchResponse& response);
    // "NONE" (after trimming) means no request.
    static JSString title(const JSString& text);
};

} // namespace pemblit
