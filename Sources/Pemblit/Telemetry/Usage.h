#pragma once

#include "Pemblit/Telemetry/TelemetrySink.h"
#include "Pemblit/Telemetry/TelemetryValue.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Pemblit {

struct AgentChoice;
struct ModelOption;
struct PetState;
struct PetTask;

// Turns the application's state changes and the person's actions into usage events with
// allowlisted values, and hands them to its sink. Main thread only; never fails or blocks.
class Usage {
public:
    using Context = std::function<TelemetryProperties()>;
    using Work = std::function<void()>;
    // Runs `work` on the main thread after `seconds`.
    using Schedule = std::function<void(double seconds, Work work)>;
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    struct ErrorCode {
        std::string area;
        std::string code;
        bool operator==(const ErrorCode&) const = default;
    };

    explicit Usage(std::shared_ptr<TelemetrySink> sink);
    ~Usage();
    Usage(const Usage&) = delete;
    Usage& operator=(const Usage&) = delete;

    const std::shared_ptr<TelemetrySink>& sink() const { return m_sink; }
    void setSink(std::shared_ptr<TelemetrySink> sink) { m_sink = std::move(sink); }
    // Properties added to every event ("pet", "review_on"), read afresh each time.
    void setContext(Context context) { m_context = std::move(context); }
    // The default runs the work from the Qt event loop of the calling thread.
    void setSchedule(Schedule schedule) { m_schedule = std::move(schedule); }
    const Schedule& schedule() const { return m_schedule; }
    // Set before any event; the session start is taken at creation from the clock in force.
    void setNow(Clock now) { m_now = std::move(now); }
    // Restarts the application session at the current time of the clock.
    void restartSession() { m_startedAt = m_now(); }

    // Ids that the application core fills: sent at once, paused, restored by undo.
    std::set<std::string>& approved() { return m_approved; }
    std::set<std::string>& paused() { return m_paused; }
    std::set<std::string>& restored() { return m_restored; }

    // Adds the context's properties (the event's own win) and hands the event to the sink.
    void capture(const std::string& event, const TelemetryProperties& properties = {});
    void stateChanged(const PetState& from, const PetState& to, bool reviewOn);
    void launched(const PetState& state, bool screenCaptureGranted, bool micGranted, bool firstLaunch);
    void listening(bool on, bool pushToTalk);
    void agentChanged(const AgentChoice& choice, const std::vector<ModelOption>& models);
    void error(const std::string& area, const std::string& code);
    void quit();
    void resolved(const std::string& id, const std::string& result, bool keepPaused);

    static TelemetryValue model(const std::optional<std::string>& id, const std::vector<ModelOption>& models);
    static std::optional<ErrorCode> errorCode(const std::string& message, const std::string& otherwise);
    // Seconds rounded to tenths, halves away from zero; negative becomes 0.
    static double tenths(double seconds);

private:
    struct Session {
        uint64_t id = 0;
        std::string mode;
        std::chrono::system_clock::time_point startedAt;
        std::optional<std::chrono::system_clock::time_point> endedAt;
        bool produced = false;
    };
    void endSession();
    void created(const PetTask& task, bool reviewOn);
    void finished(const PetTask& task, const std::vector<ModelOption>& models);

    std::shared_ptr<TelemetrySink> m_sink;
    Context m_context;
    Schedule m_schedule;
    Clock m_now;
    std::chrono::system_clock::time_point m_startedAt;
    bool m_launched = false;
    std::set<std::string> m_approved;
    std::set<std::string> m_paused;
    std::set<std::string> m_restored;
    std::optional<Session> m_session;
    uint64_t m_nextSession = 1;
    // Weakly held by scheduled work, so a late check after destruction does nothing.
    std::shared_ptr<Usage*> m_alive;
};

} // namespace Pemblit
