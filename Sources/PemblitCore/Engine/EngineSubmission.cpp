// Transcript submission: a push-to-talk request is submitted once, its segments joined; a
// think-aloud segment is submitted on its own. Both gather the screenshots of the spoken span
// and the request's ink marks, stamp a latency record and append one step to the route chain,
// which makes the task (or drops ambient speech and duplicates), holds it for review or
// queues it, starts the pump and asks for a card title.

#include "PemblitCore/Engine/Engine.h"

#include "PemblitCore/JS/JSOperators.h"
#include "PemblitCore/JS/JSRegex.h"
#include "PemblitCore/Prompts/Queue.h"

namespace pemblit {

namespace {

// ECMAScript white space and line terminators, as String.prototype.trim knows them.
#define PEMBLIT_SPACE_CLASS                                                                                  \
    "[\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}"  \
    "\\x{FEFF}]"

// The segment's time as the latency record reads it: "lastVoicedAt", or "end" when missing.
JSValue lastVoiced(const JSObject& segment)
{
    const JSValue voiced = segment["lastVoicedAt"];
    return voiced.isNullish() ? segment["end"] : voiced;
}

const JSRegex& politePrefix()
{
    static const JSRegex expression(
        "^(?:(?:[cC][aA][nN]|[cC][oO][uU][lL][dD]|[wW][oO][uU][lL][dD]) [yY][oO][uU]" PEMBLIT_SPACE_CLASS
        "+|[pP][lL][eE][aA][sS][eE]" PEMBLIT_SPACE_CLASS "+)");
    return expression;
}

const JSRegex& spaces()
{
    static const JSRegex expression(PEMBLIT_SPACE_CLASS "+");
    return expression;
}

#undef PEMBLIT_SPACE_CLASS

JSString replaceFirst(const JSRegex& expression, const JSString& text, const JSString& replacement)
{
    const std::vector<JSRegex::Match> found = expression.matches(text);
    if (found.empty()) return text;
    const JSRegex::Range range = found.front().range;
    const std::u16string_view units = text.view();
    std::u16string out(units.substr(0, range.start));
    out += replacement.view();
    out += units.substr(range.end);
    return JSString(std::u16string_view(out));
}

} // namespace

JSPromise<void> Engine::sendPushToTalk(double at)
{
    const std::shared_ptr<PushToTalk> request = pushToTalk;
    if (!request || request->failed || request->speech.empty()) return JSPromise<void>::resolved(loop);
    const JSObject& first = request->speech.front();
    const JSObject& last = request->speech.back();
    const double start = first["start"].toNumber();
    const double end = last["end"].toNumber();

    std::vector<Context> screens;
    for (const Context& screen : contextList)
        if (screen["at"].toNumber() >= request->startedAt) screens.push_back(screen);
    const std::vector<Context> picked = Queue::marksForRequest(markList, request->id.jsString(), start);
    dropMarks(request->id);

    std::vector<Context> gathered = Queue::contextsForRange(screens, start, end);
    gathered.insert(gathered.end(), picked.begin(), picked.end());

    std::vector<JSString> pieces;
    std::vector<double> readyTimes;
    for (const JSObject& segment : request->speech) {
        pieces.push_back(segment["text"].jsString().trim());
        readyTimes.push_back(segment["transcriptReadyAt"].toNumber());
    }
    JSString text;
    for (size_t i = 0; i < pieces.size(); ++i)
        text = i == 0 ? pieces[i] : text + JSString(" ") + pieces[i];

    const JSObject latency{{"inputEndedAt", at},
                           {"speechEndedAt", lastVoiced(last)},
                           {"speechCommittedAt", last["end"]},
                           {"transcriptReadyAt", jsMax(readyTimes)}};
    return submitTranscript(text, gathered, latency, request->projectId);
}

void Engine::sendThought(const JSObject& item, const JSValue& projectId, const JSValue& thought)
{
    const double start = item["start"].toNumber();
    const std::vector<Context> picked = thought.truthy()
                                            ? Queue::marksForRequest(markList, thought.jsString(), start)
                                            : std::vector<Context>();
    const JSValue textHeld = item["text"];
    const JSString text = textHeld.isString() ? *textHeld.stringValue() : textHeld.jsString();
    std::vector<Context> gathered = Queue::contextsForRange(contextList, start, item["end"].toNumber());
    gathered.insert(gathered.end(), picked.begin(), picked.end());
    const JSValue endedAt = lastVoiced(item);
    const JSObject latency{{"inputEndedAt", endedAt},
                           {"speechEndedAt", endedAt},
                           {"speechCommittedAt", item["end"]},
                           {"transcriptReadyAt", item["transcriptReadyAt"]}};
    const JSPromise<void> submitted = submitTranscript(text, gathered, latency, projectId);
    if (!thought.truthy()) return;
    dropMarks(thought);
    submitted.observe([this, thought](const JSPromise<void>::Result& outcome) {
        if (outcome.ok()) settleThought(thought);
    });
}

void Engine::settleThought(const JSValue& thought)
{
    thoughtMarks.remove(thought);
    failedMarks.remove(thought);
    dropMarks(thought);
    settleMarks(thought);
}

JSPromise<void> Engine::routeTranscript(const JSString& text, const std::vector<Context>& contexts,
                                        const JSObject& latency, const JSValue& projectId)
{
    if (Queue::isAmbientSpeech(text)) {
        publish(false);
        return routeChain;
    }
    const JSValue target = projectId.isUndefined() ? activeProjectId : projectId;
    const double arrivedAt = loop.now();

    auto step = [this, text, contexts, latency, target, arrivedAt] {
        clearError();
        publish(false);
        Ref task;
        try {
            if (!target.truthy() || !project(target)) throw JSError("Add a project first.");
            if (!key.truthy()) throw JSError(noKey());
            JSString title = replaceFirst(politePrefix(), text.trim(), JSString());
            title = spaces().replaceAll(title, " ");
            EditOperation operation{title, text, {}};
            for (size_t i = 0; i < contexts.size(); ++i)
                operation.contextIndexes.push_back(static_cast<int64_t>(i));
            task = applyOperation(operation, contexts, text, SourceKind::pushToTalk, target);
            if (task) {
                JSObject stamped = latency;
                stamped.set("requestReadyAt", arrivedAt);
                stamped.set("queuedAt", loop.now());
                task->set("latency", stamped);
                if (review) {
                    task->set("status", "pending");
                    countDown(task, reviewDelay);
                    prepare(task);
                }
            }
        } catch (...) {
            setError(message(std::current_exception()));
            publish(false);
        }
        publish(task != nullptr);
        loop.post(weakly([this] { pump(); }));
        if (task) loop.post(weakly([this, task, contexts] { updatePreviewTitle(task, contexts); }));
    };

    // Steps run one after another in submission order; none of them rejects, so one failed
    // request never stops the next.
    JSPromise<void> next(loop);
    routeChain.observe([step, next](const JSPromise<void>::Result&) {
        step();
        next.resolve();
    });
    routeChain = next;
    return next;
}

Engine::Ref Engine::applyOperation(const EditOperation& operation, const std::vector<Context>& contexts,
                                   const JSString& source, SourceKind kind, const JSValue& projectId)
{
    const Ref owner = project(projectId);
    if (!owner) return nullptr;
    const EditTask made = Queue::makeTask(operation, contexts, source, kind);
    const JSValue ownerId = (*owner)["id"];
    std::vector<EditTask> siblings;
    for (const Ref& task : tasks)
        if ((*task)["projectId"].strictEquals(ownerId)) siblings.emplace_back(task->object);
    if (Queue::duplicateTask(siblings, made)) return nullptr;
    Ref task = JSRef::make(made.object);
    task->set("projectId", ownerId);
    task->set("projectFolder", (*owner)["cwd"]);
    tasks.push_back(task);
    return task;
}

JSPromise<void> Engine::updatePreviewTitle(const Ref& task, const std::vector<Context>& contexts)
{
    if (closing || Queue::isTerminal((*task)["status"])) return JSPromise<void>::resolved(loop);
    JSPromise<void> done(loop);
    std::optional<JSPromise<JSString>> titled;
    try {
        titled = summarize(key.jsString(), JSValue(interpreterModel()), (*task)["source"], contexts);
    } catch (...) {
        done.resolve();
        return done;
    }
    titled->observe([this, task, done](const JSPromise<JSString>::Result& outcome) {
        if (outcome.ok()) {
            const JSString title = spaces().replaceAll(outcome.value().trim(), " ").slice(0, 100);
            if (!title.isEmpty() && !closing && !Queue::isTerminal((*task)["status"])) {
                previewTitles.set((*task)["id"], JSValue(title));
                publish(false);
            }
        }
        done.resolve();
    });
    return done;
}

} // namespace pemblit
