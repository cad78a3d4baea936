// The head start of a task: its source lookup and, when the agent is ready, its conversation,
// begun as soon as the task exists so that the turn itself does not wait for them.

#include "PemblitCore/Engine/Engine.h"
#include "PemblitCore/Engine/EngineRules.h"

namespace pemblit {

using namespace EngineRules;

void Engine::prepare(const Ref& task)
{
    const Ref owner = project((*task)["projectId"]);
    if (!owner) return;
    const JSString folder = taskFolder(task, owner);

    JSPromise<Excerpts> sources(loop);
    try {
        sources = lookup(folder, taskContexts(task));
    } catch (...) {
        sources = JSPromise<Excerpts>::rejected(std::current_exception(), loop);
    }
    // The record keeps the lookup itself, so the turn still sees a failure.
    sources.observe([](const JSPromise<Excerpts>::Result&) {});
    auto record = std::make_shared<Prepared>(Prepared{loop.now(), sources, std::nullopt});

    const JSValue choice = agentFor(owner);
    if (isClaude(choice) || connected) {
        const JSObject schema = schemaFor(task);
        std::weak_ptr<int> token = m_alive;
        JSPromise<JSValue> opened = openedLater([this, token, owner, choice, schema]() -> Conversation {
            if (!token.lock()) throw JSError("Coding session is not connected");
            Conversation conversation = takeConversation(owner, choice, schema);
            prepareConversation();
            return conversation;
        });
        opened.observe([](const JSPromise<JSValue>::Result&) {});
        record->conversation = PreparedConversation{conversationKey(owner, choice, schema), choice, opened};
    }
    prepared.set((*task)["id"], record);
}

} // namespace pemblit
