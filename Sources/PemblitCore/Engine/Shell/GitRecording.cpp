/*
 * Writes each observed git run to the transcript as a spawn record followed by its kill, error,
 * output or close records, tied together by the number p. Reports may come from other threads, so
 * they are posted to the loop, where p is set and read.
 */
#include "PemblitCore/Engine/Shell/GitRecording.h"

#include "PemblitCore/Engine/Shell/ProcessNumbering.h"
#include "PemblitCore/JS/JSLoop.h"

namespace pemblit {

void GitRecording::Run::numberAndRecord(const JSObject& spawn)
{
    auto* numbering = dynamic_cast<ProcessNumbering*>(m_recorder.get());
    p = numbering ? numbering->nextProcess() : 0;
    m_recorder->record("spawn", JSObject{{"p", p}}.merging(spawn));
}

std::shared_ptr<GitRun> GitRecording::spawned(const JSString& executable, const std::vector<JSString>& args,
                                              const JSString& cwd, double timeout)
{
    auto run = std::make_shared<Run>(m_recorder, m_loop);
    JSObject spawn{{"command", executable},
                   {"args", JSValue(std::vector<JSValue>(args.begin(), args.end()))},
                   {"cwd", cwd},
                   {"timeout", timeout}};
    // Either way the spawn record is written or queued before the caller gets the run, so p is set
    // before later posted reports read it.
    if (starting)
        run->numberAndRecord(spawn);
    else
        m_loop.post([run, spawn] { run->numberAndRecord(spawn); });
    return run;
}

void GitRecording::Run::killed()
{
    // The posted task holds a reference, so the run outlives its caller's pointer.
    std::shared_ptr<Run> self = shared_from_this();
    m_loop.post([self] {
        self->m_recorder->record("kill", JSObject{{"p", self->p}, {"signal", "SIGTERM"}});
    });
}

void GitRecording::Run::failed()
{
    std::shared_ptr<Run> self = shared_from_this();
    m_loop.post([self] {
        JSObject error{{"name", "Error"}, {"message", "spawn /usr/bin/git ENOENT"}, {"code", "ENOENT"}};
        self->m_recorder->record("spawnError", JSObject{{"p", self->p}, {"error", error}});
        self->m_recorder->record("close",
                                 JSObject{{"p", self->p}, {"code", -2}, {"signal", JSValue::null()}});
    });
}

void GitRecording::Run::closed(const std::vector<uint8_t>& output, std::optional<int32_t> code,
                               std::optional<JSString> signal)
{
    std::shared_ptr<Run> self = shared_from_this();
    // Decoded now because the task runs after this call, when the caller's buffer may be gone.
    // Empty output leaves no stdout record, only the close.
    JSString text = output.empty() ? JSString() : JSString::fromUTF8(output.data(), output.size());
    bool hasOutput = !output.empty();
    m_loop.post([self, text, hasOutput, code, signal] {
        if (hasOutput) self->m_recorder->record("stdout", JSObject{{"p", self->p}, {"data", text}});
        self->m_recorder->record("close", JSObject{{"p", self->p},
                                                   {"code", code ? JSValue(*code) : JSValue::null()},
                                                   {"signal", signal ? JSValue(*signal) : JSValue::null()}});
    });
}

} // namespace pemblit
