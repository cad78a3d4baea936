#pragma once

#include "Pemblit/Telemetry/TelemetryClock.h"
#include "Pemblit/Telemetry/TelemetryQueue.h"
#include "Pemblit/Telemetry/TelemetrySession.h"
#include "Pemblit/Telemetry/TelemetrySink.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Pemblit {

// The link to the analytics service: checks each event against the allowlist, stamps it,
// keeps up to 500 in a queue mirrored in "telemetry-queue.json" and sends them as one batch
// every 30 seconds, backing off after failures. All mutable state lives on the serial queue.
class Telemetry final : public TelemetrySink, public std::enable_shared_from_this<Telemetry> {
public:
    struct Config {
        std::string key;
        std::string host = defaultHost;
        std::string build;

        // The service's project key, an https origin without path, and "release" or "local".
        bool isValid() const;
        // The object's three text members are required; others are ignored.
        static std::optional<Config> decode(std::string_view json);
        // "posthog.json" beside the running program, with the host replaced by
        // PEMBLIT_TELEMETRY_HOST when that is set and not empty.
        static std::optional<Config> bundled();
        bool operator==(const Config&) const = default;
    };

    struct Event {
        std::string event;
        std::string distinctID;
        std::string timestamp;
        std::string uuid;
        TelemetryProperties properties;
        bool operator==(const Event&) const = default;
    };

    // Facts about the program that the common properties report.
    struct BundleInfo {
        std::optional<std::string> shortVersion;
        std::optional<std::string> version;
        // The versions this program was built with.
        static BundleInfo current();
    };

    static constexpr const char* defaultHost = "https://us.i.posthog.com";
    static constexpr const char* keyPrefix = "phc_";
    static constexpr const char* idFileName = "telemetry-id";
    static constexpr const char* queueFileName = "telemetry-queue.json";
    static constexpr size_t maxEvents = 500;

    // A sender that is not yet started, or none when telemetry is not allowed or the
    // configuration is missing or invalid.
    static std::shared_ptr<Telemetry> make(const std::optional<Config>& config, const std::string& directory);
    // False when PEMBLIT_TELEMETRY is exactly "0", else true unless `testing`.
    static bool allowed(const std::map<std::string, std::string>& environment, bool testing);
    static std::map<std::string, std::string> processEnvironment();
    // True inside a unit-test program (the test framework is linked in).
    static bool isTesting();
    static TelemetryProperties common(const std::string& build, const BundleInfo& bundle);
    // Creates the folder and missing parents with mode 0700; true when it exists afterwards.
    static bool prepare(const std::string& directory);
    // Writes through a sibling created with mode 0600, then renames it over `path`; throws
    // std::system_error on failure (the old file then stays).
    static void writePrivate(const std::string& bytes, const std::string& path);
    // "2026-12-31T07:03:07.123Z".
    static std::string timestamp(TelemetryClock::Date date);
    static std::string newUUID();

    // Reads (or creates) the installation id and posts the load of the queue file.
    static std::shared_ptr<Telemetry> create(Config config, std::string directory, TelemetryProperties common,
                                             std::shared_ptr<TelemetrySession> session,
                                             std::shared_ptr<TelemetryQueue> queue = TelemetryQueue::shared());
    ~Telemetry() override;

    const Config& config() const { return m_config; }
    const std::string& directory() const { return m_directory; }
    const TelemetryProperties& commonProperties() const { return m_common; }
    const std::string& distinctID() const { return m_distinctID; }
    bool firstLaunch() const { return m_firstLaunch; }
    const std::shared_ptr<TelemetryQueue>& queue() const { return m_queue; }

    // Starts the 30-second flush timer.
    void start();
    // Ends telemetry for good and discards the queue and its file.
    void stop();
    // Any thread: validates and queues one event.
    void capture(const std::string& event, const TelemetryProperties& properties) override;
    // Starts a flush and returns at once; `completion` runs on the queue when it ends.
    void flush(std::optional<double> timeoutSeconds = std::nullopt, std::function<void()> completion = {});
    // Flushes with `seconds` as time-out and blocks until it ends or the seconds have passed.
    void flushBeforeQuit(double seconds = 1.0);

    // Read on the queue; for tests and diagnostics.
    std::vector<Event> queuedEvents() const;
    int failures() const;
    std::optional<TelemetryClock::Date> retryAt() const;

    static constexpr std::chrono::seconds flushInterval{30};

private:
    Telemetry(Config config, std::string directory, TelemetryProperties common,
              std::shared_ptr<TelemetrySession> session, std::shared_ptr<TelemetryQueue> queue);
    void loadQueue();
    void persist();
    void finishWaiters();
    void finishSend(std::optional<long> status, const std::vector<std::string>& sent);
    std::string path(const char* name) const;

    const Config m_config;
    const std::string m_directory;
    const TelemetryProperties m_common;
    const std::shared_ptr<TelemetrySession> m_session;
    const std::shared_ptr<TelemetryQueue> m_queue;
    std::string m_distinctID;
    bool m_firstLaunch = false;

    // Owned by the queue.
    std::vector<Event> m_events;
    bool m_sending = false;
    std::vector<std::function<void()>> m_waiters;
    int m_failures = 0;
    std::optional<TelemetryClock::Date> m_retryAt; // none: not backing off
    bool m_stopped = false;
    std::optional<TelemetryQueue::TimerID> m_timer;
};

} // namespace Pemblit
