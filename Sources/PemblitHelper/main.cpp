// The helper program: the engine behind the application, driven through JSON lines on
// standard input and output. It runs until its input ends or SIGTERM arrives, then saves
// and exits with status 0; an error that nothing handles ends it with status 1.

#include "PemblitCore/Agents/Agents.h"
#include "PemblitCore/Agents/PosixSpawner.h"
#include "PemblitCore/Dispatch/SerialQueue.h"
#include "PemblitHelper/HelperStartup.h"
#include "PemblitHelper/InputReader.h"
#include "PemblitHelper/OutputWriter.h"
#include "PemblitHelper/ParityWorld.h"
#include "PemblitHelper/TerminationSignal.h"

#include <csignal>
#include <memory>
#include <thread>

using namespace pemblit;

int main()
{
    // A closed pipe then fails the write instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    TerminationSignal::block();
    const HelperStartup::Environment environment = Agents::processEnvironment();

    if (const auto world = environment.find(JSString("PEMBLIT_PARITY_WORLD")); world != environment.end()) {
        // The harness has no signal thread: SIGTERM keeps its default action there.
        TerminationSignal::unblock();
        // Never destroyed: run() ends the process itself.
        if (auto harness = ParityWorld::open(world->second, environment)) harness.release()->run();
        OutputWriter::writeAll(2, std::string("PEMBLIT_PARITY_WORLD names no usable FIFOs\n"));
        return 2;
    }

    // Never destroyed: the process ends through exit calls made from loop tasks.
    auto* loop = new JSLoop(std::make_shared<SerialQueue>("PemblitHelper"));
    std::shared_ptr<Helper>* helper = nullptr;
    try {
        const Parts parts{*loop, HelperTranscript::fromEnvironment(environment, *loop), std::make_shared<PosixSpawner>(),
                          HelperStartup::defaultConnector(), HelperStartup::defaultFetch(*loop)};
        helper = new std::shared_ptr<Helper>(HelperStartup::makeHelper(
            parts, environment, [](const JSString& line) { OutputWriter::writeAll(1, line); }));
    } catch (...) {
        // A failure while starting (a relative data folder whose working folder has gone, say)
        // ends the helper like any other error that nothing handles.
        JSLoop::defaultUncaughtException(std::current_exception());
    }
    Helper* endpoint = helper->get();

    TerminationSignal::listen([loop, endpoint] { loop->post([endpoint] { endpoint->close(); }); });

    loop->post([loop, endpoint] {
        endpoint->start([loop, endpoint] {
            std::thread([loop, endpoint] {
                InputReader::readAll(
                    0,
                    [loop, endpoint](std::vector<uint8_t> chunk) {
                        loop->post([endpoint, chunk = std::move(chunk)] { endpoint->input(chunk); });
                    },
                    [loop, endpoint] { loop->post([endpoint] { endpoint->inputEnded(); }); });
            }).detach();
        });
    });
    SerialQueue::dispatchMain();
}
