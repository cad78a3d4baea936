// The product's main road as a person walks it on a real desktop: the program and its helper
// start on a private X server, the person holds the push-to-talk chord, says "make the heading
// red" into the microphone, draws a loop around the page's heading and lets go. The fake agent
// edits the project, the card comes back, and the edit is still there after a restart. Only the
// remote services (over TLS, with a test CA) and the agent's model are fakes. Real time: every
// wait is for an event, with a generous deadline.

#include "BlinkWatch.h"
#include "ChildProgram.h"
#include "Desktop.h"
#include "JsonLines.h"
#include "RootGrab.h"
#include "TlsIdentity.h"

#include "AppSupport/XTestInput.h"
#include "AppSupport/XWindows.h"
#include "Pemblit/ScreenCapture/TextRecognition.h"
#include "PemblitCore/JS/JSON.h"
#include "Support/FileContents.h"
#include "Support/JSONLog.h"
#include "Support/ProcessTree.h"
#include "Support/PollUntil.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

// After the test framework: X's macros would break its templates.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pemblit::endtoend {
namespace {

using namespace std::chrono;
using namespace pemblit::testsupport;

const std::string heading = "Fresh Bread Daily";
const std::string spoken = "make the heading red";
const std::string cardTitle = "Red heading";
// The fixed waits on the road from the chord's release to the agent's turn.
constexpr int pollMilliseconds = 33;      // the program's key poll
constexpr int settleMilliseconds = 150;   // the helper, after the last audio
constexpr int reviewMilliseconds = 3000;  // the review countdown
const std::string page = "<!doctype html>\n<title>Bakery</title>\n<h1>" + heading + "</h1>\n<p>Open every morning.</p>\n";
const std::string redPage = "<!doctype html>\n<title>Bakery</title>\n<h1 style=\"color: red\">" + heading +
                            "</h1>\n<p>Open every morning.</p>\n";

std::string text(const JSValue& value) { return testsupport::JSONLog::text(value); }
size_t length(const JSValue& value) { return testsupport::JSONLog::length(value); }
JSValue element(const JSValue& value, size_t index) { return testsupport::JSONLog::element(value, index); }

double wallNow()
{
    return double(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

std::string programOnPath(const std::string& name)
{
    return pemblit::testsupport::XServer::findProgram(name);
}

int run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// One line of the helper's transcript that crossed its edge in this direction ("in": from the
// program, "out": to it), parsed; null for other kinds.
JSValue wireLine(const JSValue& entry, const char* direction)
{
    if (text(entry["k"]) != direction)
        return JSValue();
    return JSON::parse(std::string_view(text(entry["line"])));
}

// A mapped top-level window of this name, with its place on the root window.
std::optional<QRect> windowNamed(const std::string& display, const std::string& name)
{
    Display* x = XOpenDisplay(display.c_str());
    if (!x)
        return std::nullopt;
    std::optional<QRect> found;
    const std::vector<unsigned long> windows = pemblit::testsupport::mappedWindowsNamed(x, name);
    XWindowAttributes attributes;
    if (!windows.empty() && XGetWindowAttributes(x, windows.front(), &attributes)) {
        int left = 0, top = 0;
        Window child;
        XTranslateCoordinates(x, windows.front(), DefaultRootWindow(x), 0, 0, &left, &top, &child);
        found = QRect(left, top, attributes.width, attributes.height);
    }
    XCloseDisplay(x);
    return found;
}

class DesktopRoadTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (!Desktop::missing.empty())
            GTEST_SKIP() << Desktop::missing;
        node = programOnPath("node");
        if (node.empty() || programOnPath("git").empty())
            GTEST_SKIP() << "node and git are needed";
        review = GetParam();
        artifacts = std::string(PEMBLIT_ARTIFACTS_DIR) + (review ? "/with-review" : "/without-review");
        std::filesystem::remove_all(artifacts);
        std::filesystem::create_directories(artifacts);
        transcript = artifacts + "/helper-transcript.jsonl";
        agentLog = artifacts + "/agent.jsonl";
        serviceLog = artifacts + "/services.jsonl";
        wire = JsonLines(transcript);

        for (const std::string& folder : {home, data + "/Pemblit", run_, bin, project})
            std::filesystem::create_directories(folder);
        ::chmod(run_.c_str(), 0700);
        ::chmod((data + "/Pemblit").c_str(), 0700);
        std::filesystem::create_symlink(std::string(PEMBLIT_FAKES_DIR) + "/codex", bin + "/codex");

        FileContents::write(project + "/index.html", page);
        const std::string git = "git -C '" + project + "' -c user.name=Person -c user.email=person@example.com ";
        ASSERT_EQ(run(git + "init -q"), 0);
        ASSERT_EQ(run(git + "add index.html"), 0);
        ASSERT_EQ(run(git + "commit -q -m start"), 0);

        tls = std::make_unique<TlsIdentity>(root.path());
        services = std::make_unique<ChildProgram>(
            std::vector<std::string>{node, std::string(PEMBLIT_SOURCE_DIR) + "/Tests/Support/fakes/services.js"},
            ChildProgram::Environment{{"PATH", "/usr/bin:/bin"},
                                      {"FAKE_CERT", tls->certificate()},
                                      {"FAKE_KEY", tls->key()},
                                      {"FAKE_LOG", serviceLog},
                                      {"FAKE_TRANSCRIPT", spoken},
                                      {"FAKE_TITLE", cardTitle}},
            artifacts + "/services.stderr", ChildProgram::Options{.input = true, .readOutput = true});
        const auto port = services->readLine(seconds(20));
        ASSERT_TRUE(port && std::atoi(port->c_str()) > 0) << FileContents::read(artifacts + "/services.stderr");
        serviceURL = "https://127.0.0.1:" + *port;

        // The person has been through onboarding and keeps the pet on screen.
        std::ostringstream settings;
        settings << R"({"onboarded":true,"petOnlyDuringTalk":false,"shareUsage":false,"reviewEdits":)"
                 << (review ? "true" : "false") << "}";
        const std::string settingsFile = data + "/Pemblit/settings.json";
        FileContents::write(settingsFile, settings.str());
        ::chmod(settingsFile.c_str(), 0600);
        addProjectWithTheHelper();

    }

    // The person opens their project's page: a new window, in front of the others.
    void showPage()
    {
        pageWindow = std::make_unique<ChildProgram>(
            std::vector<std::string>{Desktop::self, "--show-page", project + "/index.html"},
            ChildProgram::Environment{{"DISPLAY", Desktop::x->display()}, {"QT_QPA_PLATFORM", "xcb"},
                                      {"HOME", home}, {"XDG_RUNTIME_DIR", run_}, {"PATH", "/usr/bin:/bin"},
                                      {"DBUS_SESSION_BUS_ADDRESS", Desktop::bus->address()}},
            artifacts + "/page.stderr", ChildProgram::Options{.input = false, .readOutput = true});
        const auto rect = pageWindow->readLine(seconds(20));
        ASSERT_TRUE(rect) << FileContents::read(artifacts + "/page.stderr");
        std::istringstream in(*rect);
        int x = 0, y = 0, w = 0, h = 0;
        in >> x >> y >> w >> h;
        headingRect = QRect(x, y, w, h);
        ASSERT_GT(headingRect.width(), 100);
    }

    void TearDown() override
    {
        if (services)
            services->closeInput();
    }

    // The project is added the way the program's own "addProject" does it, by the real helper
    // on the same data folder, so the program finds it in the saved state.
    void addProjectWithTheHelper()
    {
        const std::string helper = std::filesystem::path(PEMBLIT_APP_PATH).parent_path() / "PemblitHelper";
        ChildProgram seeding({helper}, {{"HOME", home}, {"PATH", bin + ":/usr/bin:/bin"},
                                        {"PEMBLIT_DATA_DIR", data + "/Pemblit"}},
                             artifacts + "/seeding.stderr", ChildProgram::Options{.input = true, .readOutput = true});
        ASSERT_TRUE(seeding.started());
        seeding.write(JSON::stringifyUTF8(JSObject{{"type", "addProject"}, {"cwd", project}}) + "\n");
        bool added = false;
        while (auto line = seeding.readLine(seconds(20))) {
            const JSValue event = JSON::parse(std::string_view(*line));
            if (text(event["type"]) == "state" && length(event["state"]["projects"]) == 1) {
                added = true;
                break;
            }
        }
        ASSERT_TRUE(added) << "the helper did not add the project";
        seeding.closeInput();
        ASSERT_EQ(seeding.wait(seconds(20)), std::optional<int>(0));
    }

    ChildProgram::Environment appEnvironment() const
    {
        ChildProgram::Environment environment{
            {"HOME", home},
            {"XDG_DATA_HOME", data},
            {"XDG_CONFIG_HOME", home + "/.config"},
            {"XDG_RUNTIME_DIR", run_},
            {"PATH", bin + ":" + std::filesystem::path(node).parent_path().string() + ":/usr/bin:/bin"},
            {"LANG", "C.UTF-8"},
            {"DISPLAY", Desktop::x->display()},
            {"QT_QPA_PLATFORM", "xcb"},
            {"PULSE_SERVER", Desktop::sound->address()},
            {"DBUS_SESSION_BUS_ADDRESS", Desktop::bus->address()},
            {"PEMBLIT_OPENAI_KEY", key},
            {"PEMBLIT_OPENAI_URL", serviceURL},
            {"PEMBLIT_CA_FILE", tls->certificate()},
            {"PEMBLIT_TELEMETRY", "0"},
            {"PEMBLIT_RECORD", transcript},
            {"FAKE_AGENT_LOG", agentLog},
        };
        // Sanitizer builds keep their settings.
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (const char* value = std::getenv(name))
                environment[name] = value;
        return environment;
    }

    std::unique_ptr<ChildProgram> startProgram(const std::string& log)
    {
        auto program = std::make_unique<ChildProgram>(std::vector<std::string>{PEMBLIT_APP_PATH}, appEnvironment(),
                                                      artifacts + "/" + log, ChildProgram::Options{});
        EXPECT_TRUE(program->started());
        return program;
    }

    // Quits the program as a session ending does and checks that nothing it started is left.
    void quitAndCheckNothingIsLeft(ChildProgram& program, const std::string& log)
    {
        const std::vector<pid_t> started = ProcessTree::descendants(program.pid());
        bool helper = false;
        for (const pid_t pid : started)
            helper = helper || ProcessTree::name(pid) == "PemblitHelper";
        EXPECT_TRUE(helper) << "the helper runs below the program";
        program.signal(SIGTERM);
        EXPECT_EQ(program.wait(seconds(30)), std::optional<int>(0)) << FileContents::read(artifacts + "/" + log);
        for (const pid_t pid : started) {
            const std::string name = ProcessTree::name(pid);
            EXPECT_TRUE(pollUntil([&] { return ProcessTree::gone(pid); }, seconds(15)))
                << name << " (" << pid << ") outlived the program";
        }
    }

    // The next program line of this type (and request id, when given) sent to the helper.
    std::optional<JSValue> sent(const std::string& type, const std::string& id = {}, milliseconds within = seconds(30),
                                size_t from = 0, size_t* index = nullptr)
    {
        JSValue message;
        auto found = wire.find(
            [&](const JSValue& entry) {
                const JSValue line = wireLine(entry, "in");
                if (text(line["type"]) != type)
                    return false;
                if (!id.empty() && text(line["id"]) != id && text(line["requestId"]) != id)
                    return false;
                message = line;
                return true;
            },
            within, from, index);
        if (!found)
            return std::nullopt;
        return message;
    }

    // The first state the helper published (from `from` on) that passes the test.
    std::optional<JSValue> published(const std::function<bool(const JSValue&)>& test, milliseconds within,
                                     size_t from = 0, size_t* index = nullptr)
    {
        JSValue state;
        auto found = wire.find(
            [&](const JSValue& entry) {
                const JSValue line = wireLine(entry, "out");
                if (text(line["type"]) != "state" || !test(line["state"]))
                    return false;
                state = line["state"];
                return true;
            },
            within, from, index);
        if (!found)
            return std::nullopt;
        return state;
    }

    std::optional<JSValue> event(const std::string& type, const std::string& id, milliseconds within = seconds(30))
    {
        JSValue line;
        auto found = wire.find(
            [&](const JSValue& entry) {
                line = wireLine(entry, "out");
                return text(line["type"]) == type && text(line["id"]) == id;
            },
            within);
        if (!found)
            return std::nullopt;
        return line;
    }

    std::string saveScreen(const std::string& name)
    {
        const QImage screen = RootGrab::take(Desktop::x->display());
        const std::string path = artifacts + "/" + name;
        note("screenshot " + name);
        EXPECT_FALSE(screen.isNull());
        EXPECT_TRUE(screen.save(QString::fromStdString(path), "PNG")) << path;
        return path;
    }

    // The text a window of the program shows now, read off the screen; its picture is kept.
    std::string windowText(const std::string& name, const std::string& picture)
    {
        const auto window = windowNamed(Desktop::x->display(), name);
        if (!window)
            return {};
        const QImage shown = RootGrab::take(Desktop::x->display()).copy(*window);
        shown.save(QString::fromStdString(artifacts + "/" + picture), "PNG");
        std::string all;
        for (const Pemblit::TextLine& line : Pemblit::TextRecognition::textLines(shown.scaled(shown.size() * 2), false))
            all += line.text.toStdString() + "\n";
        return all;
    }

    // Whether the window comes to show every one of `texts` within the limit; `shown` is what it
    // showed last.
    bool windowShows(const std::string& name, const std::string& picture, const std::vector<std::string>& texts,
                     milliseconds limit, std::string& shown)
    {
        return pollUntil(
            [&] {
                shown = windowText(name, picture);
                return std::all_of(texts.begin(), texts.end(),
                                   [&](const std::string& text) { return shown.find(text) != std::string::npos; });
            },
            limit);
    }

    // One line of the run's own log, with the wall time, beside the screenshots.
    void note(const std::string& what)
    {
        const std::string path = artifacts + "/road.log";
        FileContents::write(path, FileContents::read(path) + std::to_string(std::int64_t(wallNow())) + " " + what + "\n");
    }

    std::string failureContext() { return "helper transcript (last lines):\n" + wire.tail(); }

    // Draws a closed loop around the rectangle, at a hand's pace, with the left button held.
    static void drawLoop(XTestInput& input, const QRect& around)
    {
        const QPointF centre = QRectF(around).center();
        // Round enough to be a loop, not a line through the text.
        const double rx = around.width() / 2.0 + 40, ry = std::max(around.height() / 2.0 + 30, rx / 2);
        constexpr int steps = 48;
        input.moveTo(int(centre.x() + rx), int(centre.y()));
        input.sync();
        input.buttonDown(1);
        for (int step = 1; step <= steps + 2; ++step) {
            const double angle = 2 * M_PI * step / steps;
            input.moveTo(int(centre.x() + rx * std::cos(angle)), int(centre.y() - ry * std::sin(angle)));
            input.sync();
            // A person's stroke takes about half a second; the ink samples the pointer as it moves.
            std::this_thread::sleep_for(milliseconds(12));
        }
        input.buttonUp(1);
        input.sync();
    }

    bool review = true;
    std::string node;
    TemporaryFolder root{"pemblit-desktop"};
    std::string home = root / "home";
    std::string data = root / "data";
    std::string run_ = root / "run";
    std::string bin = root / "bin";
    std::string project = root / "project";
    std::string artifacts, transcript, agentLog, serviceLog;
    const std::string key = "sk-desktop-road-0123456789";
    std::unique_ptr<TlsIdentity> tls;
    std::unique_ptr<ChildProgram> services;
    std::unique_ptr<ChildProgram> pageWindow;
    std::string serviceURL;
    QRect headingRect;
    JsonLines wire{""};
};

TEST_P(DesktopRoadTest, SpokenAndMarkedRequestIsEditedShownAndKept)
{
    JsonLines agent(agentLog);
    auto program = startProgram("program.stderr");
    note("program started");

    // The program starts its helper, hands it the settings and the key, and the project is there.
    ASSERT_TRUE(sent("setReview", {}, seconds(60))) << FileContents::read(artifacts + "/program.stderr");
    EXPECT_EQ((*sent("setReview"))["on"], JSValue(review));
    ASSERT_TRUE(sent("setKey")) << failureContext();
    ASSERT_TRUE(published([](const JSValue& state) { return length(state["projects"]) == 1; }, seconds(30)))
        << failureContext();
    ASSERT_TRUE(pollUntil([&] { return windowNamed(Desktop::x->display(), "Pemblit Pet").has_value(); }, seconds(30)));
    showPage();
    if (HasFatalFailure())
        return;
    note("page shown; holding the chord");

    // From here to the request's end nothing of the program leaves the screen for a grab.
    BlinkWatch pet(Desktop::x->display(), "Pemblit Pet");
    XTestInput person(Desktop::x->display());
    ASSERT_TRUE(person.connected());
    person.moveTo(headingRect.center().x(), headingRect.bottom() + 120);
    ASSERT_TRUE(person.press(XK_Alt_L));
    ASSERT_TRUE(person.press(XK_Super_L));
    person.sync();

    size_t listenedAt = 0;
    auto listen = sent("listen", {}, seconds(30), 0, &listenedAt);
    ASSERT_TRUE(listen) << failureContext();
    EXPECT_EQ((*listen)["pushToTalk"], JSValue(true));
    const std::string id = text((*listen)["id"]);
    ASSERT_FALSE(id.empty());
    Desktop::sound->say(spoken);
    note("listening as " + id + "; speaking");

    // The screen goes to the helper with the heading read off it.
    auto screen = wire.find(
        [&](const JSValue& entry) {
            const JSValue line = wireLine(entry, "in");
            if (text(line["type"]) != "screen")
                return false;
            for (size_t i = 0; i < length(line["nearbyText"]); ++i)
                if (text(element(line["nearbyText"], i)).find(heading) != std::string::npos)
                    return true;
            return false;
        },
        seconds(30), listenedAt);
    EXPECT_TRUE(screen) << "no screen with \"" << heading << "\" recognised\n" << failureContext();

    ASSERT_TRUE(event("audioStart", id)) << failureContext();
    drawLoop(person, headingRect);
    note("loop drawn");
    auto mark = sent("mark", id, seconds(30));
    ASSERT_TRUE(mark) << failureContext();
    EXPECT_EQ(text((*mark)["shape"]), "loop");
    EXPECT_EQ((*mark)["number"].toNumber(), 1);
    EXPECT_NE(JSON::stringifyUTF8((*mark)["lineText"]).find(heading), std::string::npos)
        << "the loop holds the heading: " << JSON::stringifyUTF8((*mark)["lineText"]);

    ASSERT_TRUE(Desktop::sound->waitUntilPlayed(seconds(30)));
    // Voice processing finds where the speech starts and ends.
    EXPECT_TRUE(sent("speechStart", {}, seconds(30), listenedAt)) << failureContext();
    EXPECT_TRUE(sent("speechEnd", {}, seconds(30), listenedAt)) << failureContext();

    person.release(XK_Super_L);
    person.release(XK_Alt_L);
    person.sync();
    const double releasedAt = wallNow();
    note("chord released");
    auto stop = sent("stop", id, seconds(30));
    ASSERT_TRUE(stop) << failureContext();
    EXPECT_EQ((*stop)["marks"].toNumber(), 1);
    EXPECT_TRUE(pet.found());
    EXPECT_EQ(pet.stop(), 0) << "the pet panel was unmapped or made transparent during the request";

    auto firstTask = [](const JSValue& state) { return element(state["tasks"], 0); };
    auto status = [&](const JSValue& state) { return text(firstTask(state)["status"]); };
    if (review) {
        auto pending = published([&](const JSValue& state) { return status(state) == "pending"; }, seconds(30));
        ASSERT_TRUE(pending) << failureContext();
        EXPECT_EQ(text(firstTask(*pending)["source"]), spoken);
        // The card counts down from when it is made (the countdown starts a moment later).
        EXPECT_EQ((*pending)["reviewDelay"].toNumber(), reviewMilliseconds);
        const double countdown =
            firstTask(*pending)["sendsAt"].toNumber() - firstTask(*pending)["createdAt"].toNumber();
        EXPECT_GE(countdown, reviewMilliseconds);
        EXPECT_LT(countdown, reviewMilliseconds + 1000);
        ASSERT_TRUE(event("marksPending", id)) << failureContext();
        // The card with its countdown, while it waits; the screen is kept once it shows.
#if PEMBLIT_PROGRAM_HOSTS_VIEWS
        std::string shown;
        EXPECT_TRUE(windowShows("Pemblit Pet", "pending-pet.png", {cardTitle, "Sends in"}, seconds(10), shown))
            << "the pending card's title and countdown are not on the pet panel:\n" << shown;
#endif
        saveScreen("pending-card.png");
    }
    auto done = published([&](const JSValue& state) { return status(state) == "done"; }, seconds(60));
    ASSERT_TRUE(done) << failureContext();
    const JSValue task = firstTask(*done);
    const std::string taskId = text(task["id"]);
    note("edit done: " + text(task["outcome"]));
    EXPECT_EQ(text(task["outcome"]), "applied");
    EXPECT_EQ(text(task["source"]), spoken);
    EXPECT_NE(text(task["diff"]).find("+<h1 style=\"color: red\">"), std::string::npos) << text(task["diff"]);
    EXPECT_EQ(FileContents::read(project + "/index.html"), redPage);
    if (!review) {
        EXPECT_FALSE(published([&](const JSValue& state) { return status(state) == "pending"; }, milliseconds(0)))
            << "without review nothing waits";
    }

    // The agent was asked in the person's words, with the heading's text in its prompt.
    auto turn = agent.find([](const JSValue& entry) { return text(entry["method"]) == "turn/start"; }, seconds(5));
    ASSERT_TRUE(turn);
    const std::string prompt = text((*turn)["prompt"]);
    EXPECT_NE(prompt.find(spoken), std::string::npos) << prompt;
    EXPECT_NE(prompt.find(heading), std::string::npos) << prompt;

    // The finished edit's card, as the person sees it: the pet lets a done card go at once, and
    // the card stays in the workspace's list of edits.
#if PEMBLIT_PROGRAM_HOSTS_VIEWS
    // The page stays in front while the person works; opening Pemblit again brings its window
    // forward (the second launch hands over to the running one and ends).
    {
        auto opener = startProgram("program-open.stderr");
        EXPECT_EQ(opener->wait(seconds(20)), 0) << FileContents::read(artifacts + "/program-open.stderr");
    }
    std::string shown;
    EXPECT_TRUE(windowShows("Pemblit", "edit-card-window.png", {spoken, "Applied"}, seconds(20), shown))
        << "the edit card is not in the workspace:\n" << shown;
#endif
    saveScreen("edit-card.png");

    // The services were reached over TLS with the key; the key never reached the transcript.
    const std::string services = FileContents::read(serviceLog);
    EXPECT_NE(services.find("\"auth\":\"Bearer " + key + "\""), std::string::npos) << services;
    EXPECT_NE(services.find("input_audio_buffer.commit"), std::string::npos) << services;
    EXPECT_EQ(FileContents::read(transcript).find(key), std::string::npos);

    // From letting go of the chord to the helper's turn request to the agent. The fixed waits
    // are the key poll's period in the program and the helper's settle time after the last audio
    // (and, with review, the countdown); what is left is the two programs' own share.
    auto stopEntry = wire.find([](const JSValue& entry) { return text(wireLine(entry, "in")["type"]) == "stop"; },
                               milliseconds(0));
    auto turnEntry = wire.find(
        [](const JSValue& entry) {
            return text(entry["k"]) == "stdin" && text(entry["data"]).find("\"turn/start\"") != std::string::npos;
        },
        milliseconds(0));
    ASSERT_TRUE(stopEntry && turnEntry);
    const double toStop = (*stopEntry)["t"].toNumber() - releasedAt;
    const double toTurn = (*turnEntry)["t"].toNumber() - (*stopEntry)["t"].toNumber();
    const double fixed = settleMilliseconds + (review ? reviewMilliseconds : 0);
    RecordProperty("release_to_stop_ms", std::to_string(int(toStop)));
    RecordProperty("stop_to_turn_ms", std::to_string(int(toTurn)));
    std::printf("[ timing   ] release to \"stop\" %.0f ms (poll period %d ms); \"stop\" to turn request %.0f ms, "
                "%.0f ms of it fixed waits; own share %.0f ms\n",
                toStop, pollMilliseconds, toTurn, fixed, toStop + toTurn - fixed);

    quitAndCheckNothingIsLeft(*program, "program.stderr");
    program.reset();
    note("program quit; starting it again");

    // Started again, the program shows the same finished edit.
    const size_t before = wire.count();
    auto again = startProgram("program-again.stderr");
    auto kept = published(
        [&](const JSValue& state) {
            return length(state["tasks"]) == 1 && text(firstTask(state)["id"]) == taskId && status(state) == "done";
        },
        seconds(60), before);
    ASSERT_TRUE(kept) << failureContext();
    EXPECT_EQ(text(firstTask(*kept)["outcome"]), "applied");
    ASSERT_TRUE(pollUntil([&] { return windowNamed(Desktop::x->display(), "Pemblit Pet").has_value(); }, seconds(30)));
    saveScreen("after-restart.png");
    quitAndCheckNothingIsLeft(*again, "program-again.stderr");
    note("program quit again");
}

INSTANTIATE_TEST_SUITE_P(Review, DesktopRoadTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "WithReview" : "WithoutReview");
                         });

} // namespace
} // namespace pemblit::endtoend
