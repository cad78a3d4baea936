// Screen and mark inputs: their images go to the captures folder, the inputs become contexts.

#include "PemblitCore/Engine/Engine.h"

#include "PemblitCore/Engine/Shell/NodeBase64.h"
#include "PemblitCore/JS/JSPath.h"
#include "PemblitCore/JS/JSRuntime.h"
#include "PemblitCore/Locator/GitSearch.h"

#include <cmath>

namespace pemblit {

namespace {

// Turns incoming screen and mark messages into context entries. Each image is written to disk
// first, and only then does its entry join contextList or markList, which trimList bounds by age
// and count. As the writes are asynchronous, both handlers test whether the input is wanted on
// arrival and again after writing, and release files that came too late. A failed mark leaves only
// a count in failedMarks, which missingMarks later adds to the marks that arrived.
constexpr double window = 90000;

} // namespace

JSPromise<JSString> Engine::storeCapture(const JSValue& data)
{
    const JSString folder = capturesFolder();
    const JSString path = JSPath::join(folder, JSRuntime::uuid() + JSString(".jpg"));
    // The type is tested inside the continuation, so a value that is not text fails through the
    // returned promise, after the folder was made. The modes 0700 and 0600 give access to the
    // owner alone.
    return files->mkdir(folder, 0700).thenFlat([this, data, path] {
        if (!data.isString())
            throw JSError(JSString("The first argument must be of type string or an instance of Buffer, ArrayBuffer, "
                                   "or Array or an Array-like Object. Received ") +
                          GitSearch::inspected(data.jsString()));
        return files->writeFile(path, NodeBase64::decode(*data.stringValue()), 0600, false)
            .then([path] { return path; });
    });
}

// The list is taken by value: callers pass contextList or markList itself, and the setters at the
// end replace those while this copy is in use.
void Engine::trimList(std::vector<Context> list, size_t limit, bool screens)
{
    const double now = loop.now();
    std::vector<Context> recent;
    for (const Context& entry : list) {
        const double at = entry["at"].toNumber();
        // An entry without a usable time gives NaN and is dropped. With now at 200000, an entry at
        // 110000 goes and one at 110001 stays.
        if (!std::isnan(at) && at > now - window) recent.push_back(entry);
    }
    // New entries are appended at the end, so cutting from the front keeps the latest: with 302
    // entries and a limit of 300, the first two go.
    if (recent.size() > limit) recent.erase(recent.begin(), recent.end() - static_cast<std::ptrdiff_t>(limit));
    if (screens)
        setContexts(std::move(recent));
    else
        setMarks(std::move(recent));
}

JSPromise<void> Engine::addScreen(const JSObject& message)
{
    if (!listening) return JSPromise<void>::resolved(loop);
    const JSValue data = message["data"];
    const JSObject rest = message.without({"data"});
    return storeCapture(data).then([this, rest, data](const JSString& path) {
        // Listening may have ended during the write. No context would then name the file, so it is
        // released here.
        if (!listening) {
            release(std::vector<JSString>{path});
            return;
        }
        JSObject context = rest;
        context.set("kind", "screen");
        context.set("imagePath", path);
        context.set("imageData", data);
        std::vector<Context> grown = contextList;
        grown.emplace_back(std::move(context));
        setContexts(grown);
        trimList(contextList, 300, true);
    });
}

// The pushToTalk test matters after stopListening: the open request has ended by then, but
// pushToTalk stays set until the finishing waits are over, so late marks still get in. The last
// line accepts whatever id comes while an open request is not push to talk.
bool Engine::acceptsRequest(const JSValue& requestId) const
{
    if (voiceRequest && voiceRequest->id.sameValueZero(requestId)) return true;
    if (pushToTalk && pushToTalk->id.sameValueZero(requestId)) return true;
    if (thoughtMarks.has(requestId)) return true;
    return voiceRequest && !voiceRequest->pushToTalk;
}

JSPromise<void> Engine::addMark(const JSObject& message)
{
    const JSValue data = message["data"];
    const JSValue frame = message["frame"];
    const JSValue plain = message["plain"];
    const JSValue requestId = message["requestId"];
    const JSValue number = message["number"];
    const JSValue failed = message["failed"];
    const JSObject rest = message.without({"type", "data", "frame", "plain", "requestId", "number"});

    // A failed mark is counted instead of stored, so that the wait on stop does not hold out for a
    // mark that will not come. It needs no number and no image.
    if (failed.isBool() && *failed.boolValue() && requestId.isString() && acceptsRequest(requestId)) {
        const JSValue before = failedMarks.get(requestId);
        failedMarks.set(requestId, (before.isNullish() ? 0.0 : before.toNumber()) + 1);
        return JSPromise<void>::resolved(loop);
    }
    const std::optional<double> count = number.numberValue();
    // Only whole numbers from 1 upwards pass: 2 is accepted, 0 and 1.5 are not.
    const bool usableNumber = count && std::isfinite(*count) && std::floor(*count) == *count && *count >= 1;
    if (!data.isString() || !requestId.isString() || !usableNumber || !acceptsRequest(requestId))
        return JSPromise<void>::resolved(loop);

    // The writes run one after another, so the paths stand in the order data, frame, plain. The
    // list is shared because each continuation adds to it after addMark has returned.
    auto written = std::make_shared<std::vector<JSString>>();
    auto keep = [written](const JSString& path) {
        written->push_back(path);
        return path;
    };
    JSPromise<void> stored = storeCapture(data).then([keep](const JSString& path) { keep(path); });
    if (frame.isString())
        stored = stored.thenFlat([this, frame, keep] {
            return storeCapture(frame).then([keep](const JSString& path) { keep(path); });
        });
    if (plain.isString())
        stored = stored.thenFlat([this, plain, keep] {
            return storeCapture(plain).then([keep](const JSString& path) { keep(path); });
        });
    return stored.then([this, written, rest, requestId, number, data, frame, plain] {
        if (!acceptsRequest(requestId)) {
            release(*written);
            return;
        }
        JSObject mark = rest;
        mark.set("kind", "mark");
        mark.set("requestId", requestId);
        mark.set("number", number);
        // The index moves on only for images that were sent: with a plain image but no frame,
        // plainPath is entry 1 rather than 2.
        size_t next = 0;
        mark.set("imagePath", (*written)[next++]);
        mark.set("imageData", data);
        if (frame.isString()) {
            mark.set("framePath", (*written)[next++]);
            mark.set("frameData", frame);
        }
        if (plain.isString()) {
            mark.set("plainPath", (*written)[next++]);
            mark.set("plainData", plain);
        }
        std::vector<Context> grown = markList;
        grown.emplace_back(std::move(mark));
        setMarks(grown);
        trimList(markList, 100, false);
    });
}

} // namespace pemblit
