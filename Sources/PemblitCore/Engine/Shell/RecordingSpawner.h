#pragma once

// RecordingSpawner: a ProcessSpawner that behaves exactly like the one it wraps and writes
// a transcript line for every crossing of a child: start, output, input, kill, failure and
// close. Each line is written before the event or call is passed on.

#include "PemblitCore/Engine/Shell/RecordingDouble.h"
#include "PemblitCore/Clients/ProcessSpawner.h"

#include <memory>

namespace pemblit {

class RecordingSpawner : public ProcessSpawner {
public:
    // The forwarders installed on the wrapped child share the double's own events and
    // numbering, not the double itself, so the driver may drop the double at any time and
    // nothing is kept in a cycle. The wrapped child's close lets go of them.
    class RecordedChild : public RecordingDouble<ChildProcess, ChildProcessEvents> {
    public:
        RecordedChild(std::shared_ptr<ChildProcess> base, int64_t p,
                      std::shared_ptr<HelperTranscript> recorder);

        void write(const JSString& text) override;
        void end(const std::optional<JSString>& text = std::nullopt) override;
        bool kill(int32_t signal) override;

        int64_t p() const { return m_core->number; }

        // The conventional name of a signal ("SIGTERM"), or "SIG" and the number.
        static JSString signalName(int32_t signal);
    };

    RecordingSpawner(std::shared_ptr<ProcessSpawner> base, std::shared_ptr<HelperTranscript> recorder)
        : m_base(std::move(base)), m_recorder(std::move(recorder))
    {}

    std::shared_ptr<ChildProcess> spawn(const JSString& command, const std::vector<JSString>& args,
                                        const SpawnOptions& options, JSLoop& loop) override;

    // {"added": name -> value, "changed": [names], "removed": [names]} of a child's
    // environment against the helper's own.
    static JSObject environmentChanges(const SpawnOptions::Environment& child,
                                       const SpawnOptions::Environment& own);
    // This process's environment, read now.
    static SpawnOptions::Environment currentEnvironment();

private:
    std::shared_ptr<ProcessSpawner> m_base;
    std::shared_ptr<HelperTranscript> m_recorder;
};

} // namespace pemblit
