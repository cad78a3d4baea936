/*
 * Assembles one helper from the parts it is given: the drivers, the voice client and the engine
 * are built over the caller's loop, and the finished endpoint comes back as one shared pointer.
 * With a recorder present, the spawner, connector and fetch are wrapped before anything uses them,
 * so the objects built later hold the recording forms. The loop's uncaught-error hook and the
 * helper itself share one ending function.
 */
#include "PemblitHelper/HelperStartup.h"

#include "PemblitCore/Agents/Agents.h"
#include "PemblitCore/Agents/ClaudeCode.h"
#include "PemblitCore/Agents/Codex.h"
#include "PemblitCore/Engine/Shell/LoopSeams.h"
#include "PemblitCore/Engine/Shell/RecordingConnector.h"
#include "PemblitCore/Engine/Shell/RecordingSpawner.h"
#include "PemblitCore/JS/JSPath.h"
#include "PemblitCore/Locator/SourceLookup.h"
#include "PemblitCore/OpenAI/Fetch.h"
#include "PemblitCore/OpenAI/OpenAIClient.h"
#include "PemblitCore/Voice/Voice.h"
#include "PemblitCore/Voice/WebSocketClient.h"
#include "PemblitHelper/OutputWriter.h"

#include <unistd.h>

namespace pemblit {

namespace {

// Null when the name is unset. The pointer refers into the map, so it is good only while that
// entry lives.
const JSString* value(const HelperStartup::Environment& environment, const char* name)
{
    const auto found = environment.find(JSString(name));
    return found == environment.end() ? nullptr : &found->second;
}

// Keeps what the drivers refer to alive for as long as the endpoint.
struct Assembly {
    std::shared_ptr<ProcessSpawner> spawner;
    // Declared after the spawner and so destroyed before it, because the drivers inside hold a
    // reference to the spawner.
    std::unique_ptr<Helper> helper;
};

} // namespace

JSString HelperStartup::dataDirectory(const Environment& environment)
{
    if (const JSString* chosen = value(environment, "PEMBLIT_DATA_DIR"); chosen && !chosen->isEmpty())
        return chosen->startsWith("/") ? *chosen : JSPath::resolve(*chosen);
    // Relative XDG paths are invalid and ignored, as the base-directory rules ask.
    if (const JSString* data = value(environment, "XDG_DATA_HOME"); data && data->startsWith("/"))
        return JSPath::join(*data, "Pemblit");
    // An empty XDG_DATA_HOME ends here too, since it does not start with "/". With /srv/data the
    // line above gives /srv/data/Pemblit.
    return JSPath::join(Agents::homeDirectory(environment), ".local", "share", "Pemblit");
}

std::shared_ptr<Helper> HelperStartup::makeHelper(const Parts& parts, const Environment& environment,
                                                  Helper::Output output, Helper::Terminate terminate)
{
    // Held by reference throughout, so the loop must outlive the returned helper.
    JSLoop& loop = parts.loop;
    const JSString directory = dataDirectory(environment);
    const std::shared_ptr<HelperTranscript>& recorder = parts.recorder;

    auto assembly = std::make_shared<Assembly>();
    assembly->spawner =
        recorder ? std::make_shared<RecordingSpawner>(parts.spawner, recorder) : parts.spawner;
    // Parts without a connector or fetch get the real process's.
    std::shared_ptr<WebSocketConnector> connector = parts.connector ? parts.connector : defaultConnector();
    // Wrapped after the default is chosen, so a default connector is recorded as well.
    if (recorder) connector = std::make_shared<RecordingConnector>(connector, recorder);
    LoopFetch fetch = parts.fetch ? parts.fetch : defaultFetch(loop);
    if (recorder) fetch = recorder->recording(fetch);

    // The agents see the environment as it is when they start, not the start-up snapshot.
    const auto liveEnvironment = [] { return Agents::processEnvironment(); };
    auto codex = std::make_shared<Codex>("codex", loop, *assembly->spawner, liveEnvironment);
    auto claude = std::make_shared<ClaudeCode>(std::nullopt, loop, *assembly->spawner, liveEnvironment);

    auto voice = std::make_shared<Voice>(Voice::defaultEndpoint(), loop, connector);

    Engine::Options options;
    options.summarize = LoopSeams::summarizer(
        loop, fetch,
        [](const JSString& key, const JSValue& model, const JSValue& source,
           const std::vector<Context>& contexts, JSLoop& on, const LoopFetch& through) {
            return OpenAIClient::summarizeIntent(key, model, source, contexts, on, through);
        });
    options.lookup = LoopSeams::sourceLookup(loop, recorder, startSourceLookup);
    options.files = std::make_shared<HelperFiles>(loop, recorder);
    options.agents = AgentDefaults::drivers();
    auto engine = std::make_unique<Engine>(directory, loop, codex, claude, voice, options);

    // Captures by value because it outlives this call. The "exit" line is recorded first, since
    // terminate need not return.
    Helper::Terminate ending = [recorder, terminate](int32_t status) {
        if (recorder) recorder->record("exit", JSObject{{"code", status}});
        if (terminate)
            terminate(status);
        else
            exitNow(status);
    };
    loop.uncaughtException = [ending](std::exception_ptr error) {
        OutputWriter::writeAll(2, JSString("Uncaught ") + Engine::message(error) + JSString("\n"));
        ending(1);
    };
    assembly->helper = std::make_unique<Helper>(std::move(engine), recorder, std::move(output), ending);
    // Points at the helper but shares ownership of the whole assembly, so the last release
    // destroys the helper and then the spawner.
    return std::shared_ptr<Helper>(assembly, assembly->helper.get());
}

std::shared_ptr<WebSocketConnector> HelperStartup::defaultConnector()
{
    return WebSocketClient::connector();
}

LoopFetch HelperStartup::defaultFetch(JSLoop& loop)
{
    return LoopSeams::loopFetch(loop, Fetch::urlSession);
}

// Output still queued is lost unless the caller waits for it first, as ParityWorld::terminate
// does.
void HelperStartup::exitNow(int32_t status)
{
    ::_exit(status);
}

} // namespace pemblit
