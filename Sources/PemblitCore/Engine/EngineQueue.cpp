// The queue pump, which starts one task at a time, and the agent conversations it hands out.

#include "PemblitCore/Engine/Engine.h"
#include "PemblitCore/Engine/EngineRules.h"

#include "PemblitCore/JS/JSON.h"
#include "PemblitCore/Prompts/Queue.h"

namespace pemblit {

using namespace EngineRules;

// Takes the first queued task, and does nothing while another is active or the engine is closing.
// A failed turn is recorded through finish() and the returned promise still resolves, so callers
// do not learn of the failure from it.
JSPromise<void> Engine::pump()
{
    if (closing || active) return JSPromise<void>::resolved(loop);
    Ref task;
    for (const Ref& candidate : tasks) {
        const JSValue taskStatus = (*candidate)["status"];
        if (taskStatus.isText("queued")) {
            task = candidate;
            break;
        }
    }
    if (!task) return JSPromise<void>::resolved(loop);
    const Ref owner = project((*task)["projectId"]);
    const JSValue choice = owner ? agentFor(owner) : JSValue();
    // A claude task can start without the codex connection; every other task stays queued until
    // connect() calls here again. Only the first queued task is considered, so later ones do not
    // overtake it.
    if (!(owner && isClaude(choice)) && !connected) return JSPromise<void>::resolved(loop);

    task->remove("turnId");
    // Set before any asynchronous step, so a second call made meanwhile returns at the top.
    active = task;
    watchForStall();
    task->set("status", "editing");
    task->set("startedAt", loop.now());
    task->set("agent", owner ? choice : JSValue::null());
    status = (*task)["title"];
    publish(true);

    JSPromise<void> result(loop);
    auto fail = [this, task, result](std::exception_ptr error) {
        // If the task is no longer the active one, it has been ended elsewhere and must not be
        // finished a second time.
        if (active != task) return result.resolve();
        finish("failed", message(error)).observe([result](const JSPromise<void>::Result&) { result.resolve(); });
    };
    if (!owner) {
        fail(std::make_exception_ptr(JSError(JSString(u"This edit\u2019s project is no longer in Pemblit."))));
        return result;
    }

    const JSObject schema = schemaFor(task);
    const JSString folder = taskFolder(task, owner);
    const std::shared_ptr<Prepared> entry = prepared.get((*task)["id"]).value_or(nullptr);
    // The entry leaves the map as it is taken, so its conversation is used for one turn only.
    prepared.remove((*task)["id"]);
    const JSString key = conversationKey(owner, choice, schema);

    std::optional<Conversation> conversation;
    // A conversation prepared earlier fits only if folder, agent choice, schema and model are
    // unchanged since. Otherwise it is discarded and another is taken; the entry may be null
    // there.
    if (entry && entry->conversation && entry->conversation->key == key) {
        conversation = Conversation(entry->conversation->value);
    } else {
        discard(entry);
        try {
            conversation = takeConversation(owner, choice, schema);
        } catch (...) {
            fail(std::current_exception());
            return result;
        }
    }
    // Excerpts gathered before the last edit finished may show old text. With lastFinishedAt at
    // 600, an entry started at 500 is looked up again, and one started at 700 is reused.
    const JSPromise<Excerpts> sources = entry && entry->startedAt > lastFinishedAt
                                            ? entry->sources
                                            : lookup(folder, taskContexts(task));
    // A conversation is either a ready value or a promise of one. Wrapping the value lets all()
    // wait for both kinds alike.
    const JSPromise<JSValue> thread = std::holds_alternative<JSValue>(*conversation)
                                          ? JSPromise<JSValue>::resolved(std::get<JSValue>(*conversation), loop)
                                          : std::get<JSPromise<JSValue>>(*conversation);
    all(thread, sources)
        .observe([this, task, choice, schema, folder, result, fail](
                     const JSPromise<std::pair<JSValue, Excerpts>>::Result& ready) {
            if (!ready.ok()) return fail(ready.error());
            runTurn(ready.value().first, ready.value().second, task, choice, schema, folder)
                .observe([result, fail](const JSPromise<void>::Result& turn) {
                    if (turn.ok())
                        result.resolve();
                    else
                        fail(turn.error());
                });
        });
    return result;
}

// Two conversations are interchangeable when these four parts give the same JSON text. The owner
// must not be null.
JSString Engine::conversationKey(const Ref& owner, const JSValue& choice, const JSObject& schema) const
{
    const JSValue parts = JSValue::array({(*owner)["cwd"], choice, JSValue(schema), (*config)["codingModel"]});
    return JSON::stringify(parts).value_or(JSString());
}

// For claude the schema travels with the options and the result is a plain value. For codex only
// the folder and model are passed here.
Engine::Conversation Engine::openConversation(const Ref& owner, const JSValue& choice, const JSObject& schema)
{
    const JSString folder = (*owner)["cwd"].jsString();
    if (isClaude(choice)) {
        JSObject options = choice.isObject() ? *choice.objectValue() : JSObject();
        options.set("schema", schema);
        return Conversation(JSValue(claude->open(folder, options)));
    }
    return Conversation(codex->open(folder, (*config)["codingModel"]));
}

// The spare is cleared as it is handed out, so two tasks cannot get the same conversation.
Engine::Conversation Engine::takeConversation(const Ref& owner, const JSValue& choice, const JSObject& schema)
{
    if (spare && spare->key == conversationKey(owner, choice, schema)) {
        const JSPromise<JSValue> taken = spare->conversation;
        spare.reset();
        return Conversation(taken);
    }
    return openConversation(owner, choice, schema);
}

// The spare may still be opening, so it is detached at once and released when it has opened. One
// that failed to open has nothing to release.
void Engine::releaseSpare()
{
    if (!spare) return;
    const std::shared_ptr<Spare> old = spare;
    spare.reset();
    old->conversation.observe(weakly([this, old](const JSPromise<JSValue>::Result& opened) {
        if (opened.ok()) release(old->choice, opened.value());
    }));
}

// Runs the opener from a promise callback instead of inside the caller. An exception it throws
// becomes a rejection, and a promise it returns is adopted.
JSPromise<JSValue> Engine::openedLater(std::function<Conversation()> opener)
{
    JSPromise<JSValue> later(loop);
    JSPromise<void>::resolved(loop).observe([later, opener](const JSPromise<void>::Result&) {
        try {
            Conversation opened = opener();
            if (std::holds_alternative<JSValue>(opened))
                later.resolve(std::get<JSValue>(opened));
            else
                later.resolveAdopting(std::get<JSPromise<JSValue>>(opened));
        } catch (...) {
            later.reject(std::current_exception());
        }
    });
    return later;
}

// Keeps one conversation open ahead of time for the selected project. A spare with the right key
// is kept; a different one is released first.
void Engine::prepareConversation()
{
    if (closing) return;
    const Ref owner = project(activeProjectId);
    if (!owner) return;
    const JSValue choice = agentFor(owner);
    const JSObject schema = agentDefaults.titledResultSchema();
    const JSValue agent = choice["agent"];
    // Codex cannot open anything yet, and connect() calls this again once it has started.
    if (agent.isText("codex") && !connected) return;
    const JSString key = conversationKey(owner, choice, schema);
    if (spare && spare->key == key) return;
    releaseSpare();
    std::weak_ptr<int> token = m_alive;
    JSPromise<JSValue> later = openedLater([this, token, owner, choice, schema]() -> Conversation {
        // The token expires with the engine, so it is checked before anything is reached through
        // this.
        if (!token.lock()) throw JSError("Coding session is not connected");
        return openConversation(owner, choice, schema);
    });
    auto made = std::make_shared<Spare>(Spare{key, choice, later});
    spare = made;
    std::weak_ptr<Spare> weakSpare = made;
    later.observe([this, token, weakSpare](const JSPromise<JSValue>::Result& opened) {
        if (opened.ok() || !token.lock()) return;
        // By now another spare may have taken its place. The comparison makes a failed opening
        // clear only its own spare, and the weak pointer avoids keeping the old one alive.
        if (spare && spare == weakSpare.lock()) spare.reset();
    });
}

// The choice must be the one the thread was opened with, as it decides which agent gets the thread
// back.
void Engine::release(const JSValue& choice, const JSValue& thread)
{
    if (isClaude(choice))
        claude->release(thread.jsString());
    else
        codex->release(thread);
}

} // namespace pemblit
