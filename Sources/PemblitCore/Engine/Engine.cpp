/*
 * Wires an engine to its clients and loop, and holds steps that other engine code leans on:
 * publishing state with a delayed save, turning errors into redacted text and freeing capture
 * files. Client callbacks enter through weak wrappers made in the constructor and go on to the
 * handlers. Replacing the screen or mark list compares old and new capture paths; what dropped out
 * is deleted in a posted step that first waits for `routeChain`. State is touched on the one loop,
 * without locks.
 */
#include "PemblitCore/Engine/Engine.h"
#include "PemblitCore/Engine/EngineRules.h"

#include "PemblitCore/Clients/FetchError.h"
#include "PemblitCore/JS/JSPath.h"
#include "PemblitCore/Prompts/Queue.h"
#include "PemblitCore/Saving/SessionStore.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace pemblit {

using namespace EngineRules;

// `setAgent` drops an effort that is not in this set.
const std::set<JSString>& Engine::efforts()
{
    static const std::set<JSString> values{"low", "medium", "high", "xhigh", "max", "ultra"};
    return values;
}

const JSString& Engine::codexSignedOut()
{
    static const JSString text("Codex isn't signed in. Run `codex login` in Terminal, then try again.");
    return text;
}

const JSString& Engine::claudeSignedOut() { return ClaudeClient::signedOutText(); }

const JSString& Engine::keptSessionText() { return SessionStore::loadFailedKept(); }

Engine::Engine(JSString directory, JSLoop& loop, std::shared_ptr<CodexClient> codex,
               std::shared_ptr<ClaudeClient> claude, std::shared_ptr<VoiceClient> voice, Options options)
    : directory(std::move(directory)), loop(loop), codex(std::move(codex)), claude(std::move(claude)),
      voice(std::move(voice)), thoughtChain(JSPromise<void>::resolved(loop)), config(JSRef::make()),
      routeChain(JSPromise<void>::resolved(loop))
{
    // Throws std::invalid_argument naming the first missing part.
    const auto require = [](bool present, const char* part) {
        if (!present) throw std::invalid_argument(std::string("Engine: the ") + part + " is required");
    };
    // `this->` matters here: the parameters of the same names were already moved from in the
    // initializer list. The option checks come before the moves below, which empty the options.
    require(this->codex && this->claude && this->voice, "agent and voice clients");
    require(static_cast<bool>(options.summarize), "summarizer");
    require(static_cast<bool>(options.lookup), "source lookup");
    require(options.files != nullptr, "file layer");
    require(options.agents.complete(), "agent tables");
    summarize = std::move(options.summarize);
    lookup = std::move(options.lookup);
    files = std::move(options.files);
    agentDefaults = std::move(options.agents);
    // Captures nothing of the engine, because `suggestProjects` copies this finder to a worker
    // thread, where it may still run after the engine is gone.
    findSuggestions = [](const std::vector<ProjectSuggestions::Source>& sources,
                         const std::vector<JSString>& existing) {
        return ProjectSuggestions::find(sources, ProjectSuggestions::processEnvironment(), existing, 5);
    };
    submitTranscript = [this](const JSString& text, const std::vector<Context>& contexts, const JSObject& latency,
                              const JSValue& projectId) { return routeTranscript(text, contexts, latency, projectId); };

    // The clients are shared and may outlive the engine; once its token has expired, a wrapped
    // callback does nothing.
    this->voice->onPartial(weakly([this](const JSValue& delta) { handlePartial(delta); }));
    this->voice->onTranscript(weakly([this](const JSObject& item) { handleTranscript(item); }));
    this->voice->onError(weakly([this](const JSError& error) { handleVoiceError(error); }));
    this->voice->onClosed(weakly([this] { handleVoiceClosed(); }));
    this->codex->onEvent(weakly([this](const CoderEvent& event) { handleCodex(event.method, event.params); }));
    // Both agents feed one handler, so their events have to follow the same method and params
    // form.
    this->claude->onEvent(weakly([this](const CoderEvent& event) { handleCodex(event.method, event.params); }));
    this->codex->onAttention(weakly([this](const JSString& text) { handleAttention(text); }));
    this->codex->onDisconnected(weakly([this](const JSString& text) { handleDisconnected(text); }));
}

Engine::~Engine()
{
    loop.clearTimeout(saveTimer);
    for (const auto& entry : countdowns.entries)
        loop.clearTimeout(entry.value);
    for (const auto& entry : canceled.entries)
        loop.clearTimeout(entry.value.timer);
}

void Engine::on(Listener listener) { listeners.push_back(std::move(listener)); }

void Engine::emit(const EngineEvent& event)
{
    // A listener added while an event goes out hears the next one.
    const std::vector<Listener> current = listeners;
    // Iterates the copy, since a listener that calls `on` may make `listeners` reallocate.
    for (const Listener& listener : current)
        listener(event);
}

void Engine::publish(bool save)
{
    // While closing, listeners still get the state but no save is scheduled; once the final save
    // has begun, they get nothing either.
    if (finalSaveStarted) return;
    emit(EngineEvent::state(state()));
    if (!save || closing) return;
    // Each call restarts the wait, so a burst ends in one save: calls at 0, 100 and 250 ms save
    // once, at 450 ms.
    loop.clearTimeout(saveTimer);
    saveTimer = loop.setTimeout(200, weakly([this] {
                                    saveTimer.reset();
                                    // `this->` is needed because the bool parameter hides the
                                    // `save` method.
                                    this->save().catchError([this](std::exception_ptr error) { report(error); });
                                }));
}

JSString Engine::message(const std::exception_ptr& error)
{
    // Rethrowing a null pointer is undefined behaviour, so it is handled first.
    if (!error) return "Unknown error";
    // Types with their own message come before `std::exception`, so their text is used even if
    // they derive from it.
    try {
        std::rethrow_exception(error);
    } catch (const JSError& jsError) {
        return jsError.message;
    } catch (const FetchError& fetchError) {
        return fetchError.message;
    } catch (const HelperFiles::NodeError& nodeError) {
        return nodeError.message;
    } catch (const std::exception& other) {
        return JSString(std::string_view(other.what()));
    } catch (...) {
        return "Unknown error";
    }
}

void Engine::report(const std::exception_ptr& error)
{
    setError(message(error));
    // Publishes without saving; otherwise a failing save would report, schedule another save and
    // repeat.
    publish(false);
}

void Engine::setError(const JSString& text) { m_error = redacted(text); }

void Engine::setContexts(std::vector<Context> list)
{
    std::vector<Context> before = std::move(contextList);
    contextList = std::move(list);
    release(before, contextList);
}

void Engine::setMarks(std::vector<Context> list)
{
    std::vector<Context> before = std::move(markList);
    markList = std::move(list);
    release(before, markList);
}

void Engine::dropMarks(const JSValue& requestId)
{
    std::vector<Context> rest;
    // The comparison is strict, so the number 1 does not drop marks whose request id is the string
    // "1".
    for (const Context& mark : markList)
        if (!mark["requestId"].strictEquals(requestId)) rest.push_back(mark);
    setMarks(std::move(rest));
}

// With paths a and b before and b and c after, only a is released. A path that the new list still
// holds is kept even if another entry holding it went away.
void Engine::release(const std::vector<Context>& before, const std::vector<Context>& after)
{
    const std::vector<JSString> kept = capturePaths(after);
    std::vector<JSString> gone;
    for (const JSString& path : capturePaths(before))
        if (std::find(kept.begin(), kept.end(), path) == kept.end()) gone.push_back(path);
    if (!gone.empty()) release(gone);
}

void Engine::release(const std::vector<JSString>& paths)
{
    // `routeChain` is read when the posted task runs, so routing added during the current job is
    // waited for too. The chain's outcome is ignored: a failed routing still lets the files go.
    loop.post(weakly([this, paths] {
        // Routing may still hand these files to a task; wait until it is done.
        routeChain.observe([this, paths](const JSPromise<void>::Result&) { deleteCaptures(paths); });
    }));
}

// --- Services shared with the rest of the engine ---

JSPromise<std::pair<JSValue, Engine::Excerpts>> Engine::all(const JSPromise<JSValue>& thread,
                                                            const JSPromise<Excerpts>& sources)
{
    using Both = std::pair<JSValue, Excerpts>;
    JSPromise<Both> result(loop);
    // Each half stays empty until its promise resolves, so either may arrive first. The optional
    // is tested, not the value, so an undefined thread still counts as arrived.
    struct Gathered {
        std::optional<JSValue> thread;
        std::optional<Excerpts> sources;
    };
    auto gathered = std::make_shared<Gathered>();
    auto finish = [result, gathered] {
        if (gathered->thread && gathered->sources) result.resolve(Both(*gathered->thread, *gathered->sources));
    };
    thread.observe([result, gathered, finish](const JSPromise<JSValue>::Result& outcome) {
        // A failed half is never filled in, so `finish` cannot resolve the result after a
        // rejection.
        if (!outcome.ok()) return result.reject(outcome.error());
        gathered->thread = outcome.value();
        finish();
    });
    sources.observe([result, gathered, finish](const JSPromise<Excerpts>::Result& outcome) {
        if (!outcome.ok()) return result.reject(outcome.error());
        gathered->sources = outcome.value();
        finish();
    });
    return result;
}

void Engine::noteSignedOut(bool codexAgent)
{
    (codexAgent ? codexStatus : claudeStatus) = AgentStatus::signedOut();
    // Sends only the agents' status, not the whole state.
    emit(EngineEvent::agents(agentsValue()));
}

void Engine::discard(const std::shared_ptr<Prepared>& entry)
{
    if (!entry || !entry->conversation) return;
    const JSValue choice = entry->conversation->choice;
    // The thread may still be opening, so its release waits for the id; a failed opening leaves
    // nothing to release. The choice is copied because the entry may be gone by then.
    entry->conversation->value.observe([this, choice](const JSPromise<JSValue>::Result& result) {
        if (result.ok()) release(choice, result.value());
    });
}

} // namespace pemblit
