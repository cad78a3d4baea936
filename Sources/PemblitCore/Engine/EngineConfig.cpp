// Configuration: the "configure" message's record, key and project folder in one step.

#include "PemblitCore/Engine/Engine.h"
#include "PemblitCore/Engine/EngineRules.h"

namespace pemblit {

using namespace EngineRules;

// Replaces the settings, readies or stops the voice connection, adds the given project folder and
// then connects the agent if a project exists. It refuses while a voice request is open or still
// finishing, since the steps below reset voice state. Later failures reject the promise but leave
// the new config and key in place.
JSPromise<void> Engine::configure(const JSValue& record, const JSValue& newKey)
{
    if (listening || voiceRequest || stoppingVoice)
        return JSPromise<void>::rejected(JSError("Stop listening before changing settings."), loop);
    JSValue codingModel;
    try {
        codingModel = record.property("codingModel");
    } catch (...) {
        return JSPromise<void>::rejected(std::current_exception(), loop);
    }
    JSObject next{{"codingModel", codingModel.truthy() ? codingModel : JSValue("")}};
    // The new object starts with the coding model alone, so the agent choice is lost unless it is
    // copied across.
    const JSValue agent = (*config)["agent"];
    if (agent.truthy()) next.set("agent", agent);
    config = JSRef::make(std::move(next));
    // Undefined keeps the present key; an empty text replaces it and so leads to voice->stop()
    // below.
    if (!newKey.isUndefined()) key = newKey;
    clearError();
    voiceWaitsForProject = false;

    if (key.truthy()) {
        try {
            prepareVoice();
        } catch (...) {
            return JSPromise<void>::rejected(std::current_exception(), loop);
        }
    } else {
        voice->stop();
    }

    const JSValue cwd = record["cwd"];
    JSPromise<void> added = cwd.truthy() ? awaited(addProject(cwd)) : JSPromise<void>::resolved(loop);
    return added.thenFlat([this] {
        publish(true);
        if (!projects.empty()) return connect();
        return JSPromise<void>::resolved(loop);
    });
}

JSObject Engine::configuration() const
{
    return config->object;
}

} // namespace pemblit
