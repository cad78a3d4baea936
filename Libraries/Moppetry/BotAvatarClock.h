#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace Moppetry {

// Diagnostics of model ticks and counted draws.
struct BotAvatarStats {
    double tickSeconds = 0;
    double drawSeconds = 0;
    int64_t draws = 0;
    int64_t ticks = 0;
    void reset() { *this = {}; }
};

// The one shared clock that steps every avatar drawn on a stage. Its "display link" is a 60 Hz
// precise QTimer read against a monotonic clock; it runs only while a model is subscribed.
// Main thread only, but for the counted statistics, which avatars drawn on other threads add to.
class BotAvatarClock : public QObject {
    Q_OBJECT

public:
    static BotAvatarClock& shared();

    int64_t frame() const { return m_frame; }
    double dt() const { return m_dt; }
    double fps() const { return m_fps; }
    bool running() const { return m_link != nullptr; }
    // Diagnostics, safe from any thread.
    void countTick(double seconds);
    void countDraw(double seconds);
    BotAvatarStats stats() const;
    void resetStats();

    void start();
    void stop();

    void subscribe(const void* owner, std::function<void(double)> callback);
    // Returns whether any subscriber is left.
    bool unsubscribe(const void* owner);
    std::size_t subscriberCount() const { return m_subs.size(); }

    // One step at a monotonic timestamp in seconds (the link's action; tests call it directly).
    void step(double now);

signals:
    void frameChanged(qint64 frame);

private:
    int64_t m_frame = 0;
    double m_dt = 0;
    double m_fps = 0;
    std::unique_ptr<QTimer> m_link;
    double m_last = 0;
    std::map<const void*, std::function<void(double)>> m_subs;
    int64_t m_fpsCount = 0;
    double m_fpsSince = 0;
    QElapsedTimer m_time;
    mutable std::mutex m_statsLock;
    BotAvatarStats m_stats;
};

} // namespace Moppetry
