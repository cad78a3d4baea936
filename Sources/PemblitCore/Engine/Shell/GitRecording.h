#pragma once

// GitRecording: the GitObserver that writes the source locator's git runs into the
// transcript. A run started during a lookup's synchronous start (on the loop) is recorded at
// once; anything reported later, from the search's own threads, is posted to the loop and
// written there in posting order.

#include "PemblitCore/Engine/Shell/GitObserver.h"
#include "PemblitCore/Engine/Shell/HelperRecorder.h"

#include <atomic>
#include <memory>

namespace pemblit {

class JSLoop;

class GitRecording : public GitObserver {
public:
    class Run : public GitRun, public std::enable_shared_from_this<Run> {
    public:
        Run(std::shared_ptr<HelperRecorder> recorder, JSLoop& loop)
            : m_recorder(std::move(recorder)), m_loop(loop)
        {}

        void killed() override;
        void failed() override;
        void closed(const std::vector<uint8_t>& output, std::optional<int32_t> code,
                    std::optional<JSString> signal) override;

        // The process number; 0 when the recorder does not number processes. Loop thread only.
        int64_t p = 0;

    private:
        friend class GitRecording;
        void numberAndRecord(const JSObject& spawn);

        std::shared_ptr<HelperRecorder> m_recorder;
        JSLoop& m_loop;
    };

    GitRecording(std::shared_ptr<HelperRecorder> recorder, JSLoop& loop)
        : m_recorder(std::move(recorder)), m_loop(loop)
    {}

    std::shared_ptr<GitRun> spawned(const JSString& executable, const std::vector<JSString>& args,
                                    const JSString& cwd, double timeout) override;

    // True only while a lookup's synchronous start runs on the loop.
    std::atomic<bool> starting = false;

private:
    std::shared_ptr<HelperRecorder> m_recorder;
    JSLoop& m_loop;
};

} // namespace pemblit
