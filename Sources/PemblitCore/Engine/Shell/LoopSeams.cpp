/*
 * Wraps blocking or synchronous clients as functions that return promises on the loop. Blocking
 * work goes through settleOffLoop, which runs it on the pool and settles the promise back on the
 * loop. The returned functions hold the loop by a bare pointer, so it must outlive them and the
 * work they start.
 */
#include "PemblitCore/Engine/Shell/LoopSeams.h"

#include "PemblitCore/Engine/Shell/GitRecording.h"
#include "PemblitCore/Dispatch/SerialQueue.h"

namespace pemblit {

namespace {

// Runs blocking work on the pool and settles the promise with its outcome on the loop.
template <class T, class Work> void settleOffLoop(JSLoop& loop, const JSPromise<T>& promise, Work work)
{
    // Called before the task is queued; otherwise the loop could count as idle before the pool
    // picks the work up. The endWork below matches it on success and failure alike.
    loop.beginWork();
    JSLoop* target = &loop;
    SerialQueue::concurrent([target, promise, work = std::move(work)]() mutable {
        std::optional<typename JSPromise<T>::Result> result;
        try {
            result.emplace(JSPromise<T>::Result::success(work()));
        } catch (...) {
            // A throw is carried to the loop as a failed result, so it does not escape into the
            // pool's thread.
            result.emplace(JSPromise<T>::Result::failure(std::current_exception()));
        }
        target->endWork([promise, outcome = std::move(*result)] { promise.settleWith(outcome); });
    });
}

} // namespace

LoopSeams::SourceLookup LoopSeams::sourceLookup(JSLoop& loop, std::shared_ptr<HelperRecorder> recorder,
                                                LookupStart start)
{
    std::shared_ptr<GitRecording> git = recorder ? std::make_shared<GitRecording>(recorder, loop) : nullptr;
    JSLoop* target = &loop;
    return
        [target, git, start = std::move(start)](const JSString& root, const std::vector<Context>& contexts) {
            JSPromise<Excerpts> promise(*target);
            // Set just around the synchronous start. The catch below swallows a throw, so the
            // reset after it is reached in that case too.
            if (git) git->starting = true;
            try {
                std::optional<LookupFinisher> finisher = start(root, contexts, git);
                // With nothing to look up, the promise resolves to an empty list without a pool
                // task.
                if (!finisher)
                    promise.resolve({});
                else
                    settleOffLoop(*target, promise, std::move(*finisher));
            } catch (...) {
                promise.reject(std::current_exception());
            }
            if (git) git->starting = false;
            return promise;
        };
}

LoopSeams::Summarizer LoopSeams::summarizer(JSLoop& loop, LoopFetch fetch, SummarizeIntent summarize)
{
    JSLoop* target = &loop;
    return [target, fetch = std::move(fetch),
            summarize = std::move(summarize)](const JSString& key, const JSValue& model,
                                              const JSValue& source, const std::vector<Context>& contexts) {
        return summarize(key, model, source, contexts, *target, fetch);
    };
}

LoopFetch LoopSeams::loopFetch(JSLoop& loop, AsyncFetch fetch)
{
    JSLoop* target = &loop;
    return [target, fetch = std::move(fetch)](const FetchRequest& request) {
        JSPromise<FetchResponse> promise(*target);
        // fetch and request are captured by copy, since the caller's reference may be gone when
        // the pool runs this.
        settleOffLoop(*target, promise, [fetch, request] { return fetch(request); });
        return promise;
    };
}

} // namespace pemblit
