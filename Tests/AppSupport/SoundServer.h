#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>

namespace pemblit::testsupport {

class TemporaryFolder;

// A private PulseAudio daemon for one test process: its own runtime folder and HOME, no system
// configuration, and a virtual default microphone (a pipe source, 24000 Hz mono 16-bit) that
// carries silence in real time until speech is queued into it. On construction the process's
// environment points every PulseAudio client (Qt Multimedia included) at it; the daemon is
// killed when the object goes.
class SoundServer {
public:
    static constexpr int rate = 24000;

    // Throws std::runtime_error with the reason when the daemon cannot be started.
    SoundServer();
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // The PULSE_SERVER address, "unix:" and the socket path.
    const std::string& address() const { return m_address; }

    // Queues the spoken text (espeak-ng, converted with sox to the microphone's format).
    void say(const std::string& text);
    // Queues raw 16-bit little-endian samples at 24000 Hz.
    void play(std::string samples);
    // Queues silence.
    void pause(double seconds);
    // Waits until everything queued has gone into the microphone; false on timeout.
    bool waitUntilPlayed(std::chrono::milliseconds timeout);

    // Takes the microphone away (no source at all is left) and puts it back.
    void removeMicrophone();
    void addMicrophone();

    // The text as 16-bit little-endian samples at 24000 Hz, mono. Throws when espeak-ng or sox fails.
    static std::string speech(const std::string& text);

    // Runs pactl against this server with `arguments` split at white space; returns its exit status.
    int pactl(const std::string& arguments) const;

private:
    void feed();

    std::unique_ptr<TemporaryFolder> m_folder;
    std::string m_address;
    std::string m_fifo;
    pid_t m_daemon = -1;

    std::mutex m_lock;
    std::condition_variable m_played;
    std::deque<std::string> m_queue;
    bool m_stopping = false;
    bool m_microphone = true; // the pipe source is loaded
    size_t m_generation = 0;  // counts loads, so the feeder reopens the new pipe
    std::thread m_feeder;
};

} // namespace pemblit::testsupport
