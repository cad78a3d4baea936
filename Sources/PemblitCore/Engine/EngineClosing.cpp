// The ends of the engine's work: deleting a finished task and closing the engine.

#include "PemblitCore/Engine/Engine.h"
#include "PemblitCore/Engine/EngineRules.h"

#include "PemblitCore/Prompts/Queue.h"

#include <algorithm>

namespace pemblit {

using namespace EngineRules;

JSPromise<void> Engine::deleteTask(const JSValue& id)
{
    const auto found =
        std::find_if(tasks.begin(), tasks.end(), [&](const Ref& task) { return sameId((*task)["id"], id); });
    if (found == tasks.end()) return JSPromise<void>::resolved(loop);
    if (!Queue::isTerminal((**found)["status"]))
        return JSPromise<void>::rejected(JSError("Wait for this edit to finish before deleting it."), loop);
    const Ref task = *found;
    tasks.erase(found);
    removeCaptures({task});
    publish(false);
    return awaited(save());
}

JSPromise<void> Engine::close()
{
    closing = true;
    checksStopped = true;
    loop.clearTimeout(saveTimer);
    saveTimer.reset();
    // The maps stay as they are: their entries still say which files the undo windows hold.
    for (const auto& entry : countdowns.entries)
        loop.clearTimeout(entry.value);
    for (const auto& entry : canceled.entries)
        loop.clearTimeout(entry.value.timer);
    voice->stop();
    codex->close();
    claude->close();

    std::vector<JSString> leftovers = std::move(removedCaptures);
    removedCaptures.clear();
    for (const JSString& path : heldCaptures())
        leftovers.push_back(path);
    loop.clearTimeout(stallTimer);
    stallTimer.reset();
    // Files go only once the state that no longer names them is on disk.
    JSPromise<void> final = save();
    finalSaveStarted = true;
    return final.thenFlat([this, leftovers] { return deleteCaptures(leftovers); });
}

} // namespace pemblit
