#pragma once

// LoopSeams: adapters that turn the helper's outside clients into functions returning
// promises on the loop, so the start-up and the parity harness can put live or recorded
// clients behind the engine. Work that blocks (a source lookup's search, an HTTP exchange)
// runs on the concurrent pool and hands its result back with JSLoop::endWork, which keeps
// the loop from counting as idle meanwhile.
//
// The functions they adapt (the source locator's start, the card-title request) belong to
// their own subsystems and are passed in, so this layer does not depend on them.

#include "PemblitCore/Clients/Fetch.h"
#include "PemblitCore/Engine/Shell/GitObserver.h"
#include "PemblitCore/Engine/Shell/HelperRecorder.h"
#include "PemblitCore/JS/JSPromise.h"
#include "PemblitCore/Models/Context.h"
#include "PemblitCore/Models/SourceExcerpt.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pemblit {

struct LoopSeams {
    LoopSeams() = delete;

    using Excerpts = std::vector<SourceExcerpt>;
    // The second half of a lookup: runs off the loop, returns the excerpts or throws.
    using LookupFinisher = std::function<Excerpts()>;
    // The locator's synchronous start (on the loop): may throw; none when there is nothing
    // to look up. Every git run it starts is announced to the observer, if any.
    using LookupStart = std::function<std::optional<LookupFinisher>(
        const JSString& root, const std::vector<Context>& contexts, std::shared_ptr<GitObserver> observer)>;
    // The engine's lookup function.
    using SourceLookup =
        std::function<JSPromise<Excerpts>(const JSString& root, const std::vector<Context>& contexts)>;

    // The card-title request: key, model, source, contexts, the loop and a loop fetch.
    using SummarizeIntent = std::function<JSPromise<JSString>(
        const JSString& key, const JSValue& model, const JSValue& source,
        const std::vector<Context>& contexts, JSLoop& loop, const LoopFetch& fetch)>;
    // The engine's summarizer function.
    using Summarizer =
        std::function<JSPromise<JSString>(const JSString& key, const JSValue& model, const JSValue& source,
                                          const std::vector<Context>& contexts)>;

    // With a recorder, one GitRecording over it is shared by every lookup of the function.
    static SourceLookup sourceLookup(JSLoop& loop, std::shared_ptr<HelperRecorder> recorder,
                                     LookupStart start);
    static Summarizer summarizer(JSLoop& loop, LoopFetch fetch, SummarizeIntent summarize);
    static LoopFetch loopFetch(JSLoop& loop, AsyncFetch fetch);
};

} // namespace pemblit
