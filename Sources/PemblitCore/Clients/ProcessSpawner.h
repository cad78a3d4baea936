#pragma once

// Starts child processes. Invalid arguments throw a JSError with Node's validation text and
// start nothing; a program that cannot be started is reported later through the child's
// `error` event ("spawn " + command + " " + errno name), followed by its `close`.

#include "PemblitCore/Clients/ChildProcess.h"
#include "PemblitCore/Clients/SpawnOptions.h"

#include <memory>
#include <vector>

namespace pemblit {

class JSLoop;

class ProcessSpawner {
public:
    virtual ~ProcessSpawner() = default;

    // Events of the child are delivered on `loop`.
    virtual std::shared_ptr<ChildProcess> spawn(const JSString& command, const std::vector<JSString>& args,
                                                const SpawnOptions& options, JSLoop& loop) = 0;
};

} // namespace pemblit
