#include "AppSupport/SoundServer.h"

#include "Support/FileContents.h"
#include "Support/SpawnWords.h"
#include "Support/TemporaryFolder.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace pemblit::testsupport {

namespace {

constexpr auto chunk = std::chrono::milliseconds(20);
constexpr size_t chunkBytes = SoundServer::rate / 50 * 2;

// Starts a program found on PATH with its standard streams on /dev/null; 0, or the error number.
int spawnQuietly(pid_t& pid, const std::vector<std::string>& words, char* const* envp)
{
    const SpawnWords argv(words);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int failed = posix_spawnp(&pid, argv.front().c_str(), &actions, nullptr, argv.data(), envp);
    posix_spawn_file_actions_destroy(&actions);
    return failed;
}

// This process's environment with `entry` ("NAME=value") in place of its own of that name.
std::vector<std::string> environmentWith(const std::string& entry)
{
    const std::string name = entry.substr(0, entry.find('=') + 1);
    std::vector<std::string> out;
    for (char** own = environ; *own; ++own)
        if (std::string_view(*own).substr(0, name.size()) != name)
            out.emplace_back(*own);
    out.push_back(entry);
    return out;
}

// Runs a program to its end, without a shell between (the words are passed as they are); its exit status.
int run(const std::vector<std::string>& words, char* const* envp = environ)
{
    pid_t pid = -1;
    if (spawnQuietly(pid, words, envp) != 0)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

SoundServer::SoundServer() : m_folder(std::make_unique<TemporaryFolder>("pemblit-sound"))
{
    const std::string root = m_folder->path();
    for (const char* name : {"/home", "/run", "/config"})
        ::mkdir((root + name).c_str(), 0700);
    const std::string socket = root + "/run/native";
    m_address = "unix:" + socket;
    m_fifo = root + "/run/microphone";
    m_folder->write("default.pa",
                    "load-module module-native-protocol-unix socket=" + socket + " auth-anonymous=1\n"
                    "load-module module-pipe-source source_name=microphone file=" + m_fifo +
                    " format=s16le rate=24000 channels=1\n"
                    "set-default-source microphone\n");
    m_folder->write("client.conf", "autospawn = no\n");

    // The daemon's environment: nothing of the user's session or configuration.
    const std::vector<std::string> env = {"HOME=" + root + "/home", "XDG_RUNTIME_DIR=" + root + "/run",
                                          "PULSE_RUNTIME_PATH=" + root + "/run", "XDG_CONFIG_HOME=" + root + "/config",
                                          "PATH=/usr/bin:/bin"};
    const std::string script = root + "/default.pa";
    const int failed = spawnQuietly(m_daemon,
                                    {"pulseaudio", "-n", "-F", script, "--daemonize=no", "--exit-idle-time=-1",
                                     "--use-pid-file=no", "--disable-shm=yes", "--log-target=file:" + root + "/log"},
                                    SpawnWords(env).data());
    if (failed) {
        m_daemon = -1;
        throw std::runtime_error(std::string("cannot start pulseaudio: ") + std::strerror(failed));
    }

    // Every client of this process talks to this daemon only.
    ::setenv("PULSE_SERVER", m_address.c_str(), 1);
    ::setenv("PULSE_CLIENTCONFIG", (root + "/client.conf").c_str(), 1);
    ::setenv("PULSE_RUNTIME_PATH", (root + "/run").c_str(), 1);

    bool ready = false;
    for (int attempt = 0; attempt < 100 && !ready; ++attempt) {
        if (::waitpid(m_daemon, nullptr, WNOHANG) == m_daemon) {
            m_daemon = -1;
            throw std::runtime_error("pulseaudio ended at start: " + FileContents::read(root + "/log"));
        }
        ready = ::access(socket.c_str(), F_OK) == 0 && ::access(m_fifo.c_str(), F_OK) == 0 && pactl("info") == 0;
        if (!ready)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ready) {
        ::kill(m_daemon, SIGKILL);
        ::waitpid(m_daemon, nullptr, 0);
        m_daemon = -1;
        throw std::runtime_error("pulseaudio did not come up: " + FileContents::read(root + "/log"));
    }
    m_feeder = std::thread([this] { feed(); });
}

SoundServer::~SoundServer()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
    }
    if (m_feeder.joinable())
        m_feeder.join();
    if (m_daemon > 0) {
        ::kill(m_daemon, SIGTERM);
        int status = 0;
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (::waitpid(m_daemon, &status, WNOHANG) == m_daemon) {
                m_daemon = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (m_daemon > 0) {
            ::kill(m_daemon, SIGKILL);
            ::waitpid(m_daemon, &status, 0);
        }
    }
}

int SoundServer::pactl(const std::string& arguments) const
{
    std::vector<std::string> words{"pactl"};
    std::istringstream split(arguments);
    for (std::string word; split >> word;)
        words.push_back(word);
    const SpawnWords environment(environmentWith("PULSE_SERVER=" + m_address));
    return run(words, environment.data());
}

std::string SoundServer::speech(const std::string& text)
{
    TemporaryFolder folder("pemblit-speech");
    const std::string wav = folder / "speech.wav";
    const std::string raw = folder / "speech.raw";
    if (run({"espeak-ng", "-s", "150", "-w", wav, text}) != 0)
        throw std::runtime_error("espeak-ng failed");
    if (run({"sox", wav, "-t", "raw", "-e", "signed-integer", "-b", "16", "-L", "-r", "24000", "-c", "1", raw}) != 0)
        throw std::runtime_error("sox failed");
    return FileContents::read(raw);
}

void SoundServer::say(const std::string& text) { play(speech(text)); }

void SoundServer::play(std::string samples)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_queue.push_back(std::move(samples));
}

void SoundServer::pause(double seconds)
{
    play(std::string(size_t(seconds * rate) * 2, '\0'));
}

bool SoundServer::waitUntilPlayed(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> guard(m_lock);
    return m_played.wait_for(guard, timeout, [this] { return m_queue.empty(); });
}

void SoundServer::removeMicrophone()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_microphone = false;
    }
    pactl("unload-module module-pipe-source");
}

void SoundServer::addMicrophone()
{
    pactl("load-module module-pipe-source source_name=microphone file=" + m_fifo + " format=s16le rate=24000 channels=1");
    pactl("set-default-source microphone");
    std::lock_guard<std::mutex> guard(m_lock);
    m_microphone = true;
    ++m_generation;
}

void SoundServer::feed()
{
    // The pipe source only produces what is written, so the feeder writes 20 ms every 20 ms:
    // queued sound first, silence otherwise, paced like a real microphone.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    int fd = -1;
    size_t openedGeneration = 0;
    auto next = std::chrono::steady_clock::now();
    std::string bytes;
    for (;;) {
        next += chunk;
        std::this_thread::sleep_until(next);
        bytes.assign(chunkBytes, '\0');
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_stopping)
                break;
            if (!m_microphone || openedGeneration != m_generation) {
                if (fd >= 0)
                    ::close(fd);
                fd = -1;
                openedGeneration = m_generation;
                if (!m_microphone)
                    continue;
            }
            size_t taken = 0;
            while (taken < chunkBytes && !m_queue.empty()) {
                std::string& front = m_queue.front();
                const size_t n = std::min(chunkBytes - taken, front.size());
                std::memcpy(bytes.data() + taken, front.data(), n);
                front.erase(0, n);
                taken += n;
                if (front.empty())
                    m_queue.pop_front();
            }
            if (m_queue.empty())
                m_played.notify_all();
            // Under the lock, so the pipe is never written while its source is unloaded.
            if (fd < 0)
                fd = ::open(m_fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0 && ::write(fd, bytes.data(), bytes.size()) < 0 && errno != EAGAIN) {
                ::close(fd);
                fd = -1;
            }
        }
    }
    if (fd >= 0)
        ::close(fd);
}

} // namespace pemblit::testsupport
