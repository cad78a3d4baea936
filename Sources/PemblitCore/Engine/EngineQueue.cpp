// The queue pump, which runs one task at a time, and the agent conversations it hands out.

#include "PemblitCore/Engine/Engine.h"

#include "PemblitCore/JS/JSON.h"
#include "PemblitCore/Prompts/Queue.h"

namespace pemblit {

namespace {

bool namesClaude(const JSValue& choice)
{
    const JSValue agent = choice["agent"];
    return agent.isString() && *agent.stringValue() == JSString("claude");
}

} // namespace

JSPromise<void> Engine::pump()
{
    if (closing || active) return JSPromise<void>::resolved(loop);
    Ref task;
    for (const Ref& candidate : tasks) {
        const JSValue taskStatus = (*candidate)["status"];
        if (taskStatus.isString() && *taskStatus.stringValue() == JSString("queued")) {
            task = candidate;
            break;
        }
    }
    if (!task) return JSPromise<void>::resolved(loop);
    const Ref owner = project((*task)["projectId"]);
    const JSValue choice = owner ? agentFor(owner) : JSValue();
    if (!(owner && namesClaude(choice)) && !connected) return JSPromise<void>::resolved(loop);

    task->remove("turnId");
    active = task;
    watchForStall();
    task->set("status", "editing");
    task->set("startedAt", loop.now());
    task->set("agent", owner ? choice : JSValue::null());
    status = (*task)["title"];
    publish(true);

    JSPromise<void> result(loop);
    auto fail = [this, task, result](std::exception_ptr error) {
        if (active != task) return result.resolve();
        finish("failed", message(error)).observe([result](const JSPromise<void>::Result&) { result.resolve(); });
    };
    if (!owner) {
        fail(std::make_exception_ptr(JSError(JSString(u"This edit\u2019s project is no longer in Pemblit."))));
        return result;
    }

    const JSObject schema = schemaFor(task);
    const JSValue storedFolder = (*task)["projectFolder"];
    const JSString folder = (storedFolder.isNullish() ? (*owner)["cwd"] : storedFolder).jsString();
    const std::shared_ptr<Prepared> entry = prepared.get((*task)["id"]).value_or(nullptr);
    prepared.remove((*task)["id"]);
    const JSString key = conversationKey(owner, choice, schema);

    std::optional<Conversation> conversation;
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
    const JSPromise<Excerpts> sources = entry && entry->startedAt > lastFinishedAt
                                            ? entry->sources
                                            : lookup(folder, contexts(task));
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

JSPromise<void> Engine::runTurn(const JSValue& thread, const Excerpts& excerpts, const Ref& task,
                                const JSValue& choice, const JSObject& schema, const JSString& folder)
{
    if (active != task) {
        release(choice, thread);
        return JSPromise<void>::resolved(loop);
    }
    activeThread = thread;
    setLatency(task, "sourceReadyAt", false);

    const std::vector<InputItem> input = Queue::taskInput(EditTask(task->object), excerpts);
    task->set("prompt", !input.empty() && input.front().kind() == InputItem::Kind::text
                            ? input.front().payload()
                            : JSString());
    JSArray images;
    for (const PromptImage& image : Queue::promptImages(contexts(task)))
        images.push_back(JSValue(image.object));
    task->set("promptImages", JSValue(std::move(images)));
    setLatency(task, "turnRequestedAt", false);

    // The run options: the choice's own keys, then the task's result schema.
    JSObject options = choice.isObject() ? *choice.objectValue() : JSObject();
    options.set("schema", schema);
    JSPromise<JSValue> started(loop);
    try {
        started = isClaude(choice) ? claude->run(thread.jsString(), input, folder, options)
                                   : codex->run(thread, input, folder, options);
    } catch (...) {
        started = JSPromise<JSValue>::rejected(std::current_exception(), loop);
    }
    return started.then([this, task, choice](const JSValue& turnId) {
        // The task may have ended while its run was starting; its turn is then no one's.
        if (active != task) return;
        const JSValue agent = choice["agent"];
        if (agent.isString() && *agent.stringValue() == JSString("codex")) codex->setTurn(turnId);
        task->set("turnId", turnId);
        prepareConversation();
        publish(true);
    });
}

JSString Engine::conversationKey(const Ref& owner, const JSValue& choice, const JSObject& schema) const
{
    const JSValue parts = JSValue::array({(*owner)["cwd"], choice, JSValue(schema), (*config)["codingModel"]});
    return JSON::stringify(parts).value_or(JSString());
}

Engine::Conversation Engine::openConversation(const Ref& owner, const JSValue& choice, const JSObject& schema)
{
    const JSString folder = (*owner)["cwd"].jsString();
    if (namesClaude(choice)) {
        JSObject options = choice.isObject() ? *choice.objectValue() : JSObject();
        options.set("schema", schema);
        return Conversation(JSValue(claude->open(folder, options)));
    }
    return Conversation(codex->open(folder, (*config)["codingModel"]));
}

Engine::Conversation Engine::takeConversation(const Ref& owner, const JSValue& choice, const JSObject& schema)
{
    if (spare && spare->key == conversationKey(owner, choice, schema)) {
        const JSPromise<JSValue> taken = spare->conversation;
        spare.reset();
        return Conversation(taken);
    }
    return openConversation(owner, choice, schema);
}

void Engine::releaseSpare()
{
    if (!spare) return;
    const std::shared_ptr<Spare> old = spare;
    spare.reset();
    old->conversation.observe(weakly([this, old](const JSPromise<JSValue>::Result& opened) {
        if (opened.ok()) release(old->choice, opened.value());
    }));
}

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

void Engine::prepareConversation()
{
    if (closing) return;
    const Ref owner = project(activeProjectId);
    if (!owner) return;
    const JSValue choice = agentFor(owner);
    const JSObject schema = agentDefaults.titledResultSchema();
    const JSValue agent = choice["agent"];
    if (agent.isString() && *agent.stringValue() == JSString("codex") && !connected) return;
    const JSString key = conversationKey(owner, choice, schema);
    if (spare && spare->key == key) return;
    releaseSpare();
    std::weak_ptr<int> token = m_alive;
    JSPromise<JSValue> later = openedLater([this, token, owner, choice, schema]() -> Conversation {
        if (!token.lock()) throw JSError("Coding session is not connected");
        return openConversation(owner, choice, schema);
    });
    auto made = std::make_shared<Spare>(Spare{key, choice, later});
    spare = made;
    std::weak_ptr<Spare> weakSpare = made;
    later.observe([this, token, weakSpare](const JSPromise<JSValue>::Result& opened) {
        if (opened.ok() || !token.lock()) return;
        if (spare && spare == weakSpare.lock()) spare.reset();
    });
}

void Engine::release(const JSValue& choice, const JSValue& thread)
{
    if (namesClaude(choice))
        claude->release(thread.jsString());
    else
        codex->release(thread);
}

const JSString& Engine::stalledText()
{
    static const JSString text("The coding agent stopped answering, so this edit was stopped. Try it again.");
    return text;
}

void Engine::watchForStall()
{
    loop.clearTimeout(stallTimer);
    stallTimer.reset();
    if (!active || closing) return;
    const Ref task = active;
    stallTimer = loop.setTimeout(stallLimit, weakly([this, task] {
        stallTimer.reset();
        if (active == task && !closing) stalled(task);
    }));
}

void Engine::stalled(const Ref& task)
{
    const bool claudeTask = isClaudeTask(task);
    // Finishing releases a Claude run (its process is ended). Codex's one server is restarted
    // once it has gone, since another turn may be just as stuck on it; until then no Codex task
    // starts on it.
    if (!claudeTask) {
        connected = false;
        restartCodexWhenGone = true;
    }
    finish("failed", stalledText()).catchError([this](std::exception_ptr error) { report(error); });
    if (!claudeTask) codex->close();
}

} // namespace pemblit
