#pragma once

// HelperStartup: the pieces of the helper program's start-up that the live entry and the
// parity harness share: the data directory, the diagnostic transcript, the assembly of one
// helper from its parts, and the default parts of this build.

#include "PemblitCore/Engine/Helper.h"
#include "PemblitHelper/Parts.h"

#include <map>
#include <memory>

namespace pemblit {

class HelperStartup {
public:
    HelperStartup() = delete;

    using Environment = std::map<JSString, JSString>;

    // PEMBLIT_DATA_DIR when set and not empty (a relative value taken from the working
    // folder), else "Pemblit" in the XDG data folder ($XDG_DATA_HOME when absolute, else
    // ~/.local/share). The engine creates it with mode 0700 when it loads.
    static JSString dataDirectory(const Environment& environment);

    // Builds the agent drivers, the voice client, the summarizer, the source lookup, the file
    // layer, the engine and the endpoint over the parts, and sets the loop's uncaught-error
    // hook ("Uncaught " and the error's text on standard error, then status 1). Every exit
    // goes through `terminate`, after an "exit" transcript line; by default it ends the
    // process at once. The result also keeps the recording wrappers alive.
    static std::shared_ptr<Helper> makeHelper(const Parts& parts, const Environment& environment,
                                              Helper::Output output, Helper::Terminate terminate = nullptr);

    // The real process's parts: the URL-loading fetch and the WebSocket connector.
    static std::shared_ptr<WebSocketConnector> defaultConnector();
    static LoopFetch defaultFetch(JSLoop& loop);

    // Ends the process with the status, running nothing else.
    [[noreturn]] static void exitNow(int32_t status);
};

} // namespace pemblit
