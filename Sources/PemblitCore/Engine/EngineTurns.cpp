// A task's turn: the step that starts the agent once its conversation and excerpts are
// ready, the stall watch over it, and the small rules about a task's agent, folder, schema
// and latency that the turn reads.

#include "PemblitCore/Engine/Engine.h"
#include "PemblitCore/Engine/EngineRules.h"

#include "PemblitCore/JS/JSON.h"
#include "PemblitCore/Prompts/Queue.h"

namespace pemblit {

using namespace EngineRules;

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
    for (const PromptImage& image : Queue::promptImages(taskContexts(task)))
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
        if (agent.isText("codex")) codex->setTurn(turnId);
        task->set("turnId", turnId);
        prepareConversation();
        publish(true);
    });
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

JSObject Engine::schemaFor(const Ref& task) const
{
    const JSValue kind = task ? (*task)["sourceKind"] : JSValue();
    if (kind.isText("pushToTalk")) return agentDefaults.titledResultSchema();
    return agentDefaults.resultSchema();
}

void Engine::setLatency(const Ref& task, const JSString& key, bool onlyIfMissing)
{
    JSValue latency = (*task)["latency"];
    if (!latency.truthy() || !latency.isObject()) return;
    if (onlyIfMissing && !latency[key].isNullish()) return;
    latency.mutableObject()->set(key, loop.now());
    task->set("latency", latency);
}

bool Engine::isClaudeTask(const Ref& task) const
{
    return isClaude((*task)["agent"]);
}

} // namespace pemblit
