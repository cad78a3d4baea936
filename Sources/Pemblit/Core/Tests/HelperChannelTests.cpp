#include "CoreTestSupport.h"
#include "AppSupport/EventLoopWait.h"
#include "Support/TemporaryFolder.h"

#include "Pemblit/Audio/AudioCapture.h"
#include "Pemblit/Core/HelperEnvironment.h"
#include "Pemblit/Permissions/AllowedPermissions.h"
#include "Pemblit/ScreenCapture/ScreenCapture.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <QTimer>

#include <csignal>
#include <fstream>
#include <cstdlib>

using namespace Pemblit;
using namespace Pemblit::testing;
using pemblit::testsupport::TemporaryFolder;
using pemblit::testsupport::pumpUntil;

namespace {

std::string helperBinary()
{
    if (const char* path = std::getenv("PEMBLIT_HELPER_PATH"); path && *path)
        return path;
#ifdef PEMBLIT_HELPER_BINARY
    return PEMBLIT_HELPER_BINARY;
#else
    return {};
#endif
}

// A model's seams around a helper program; capture devices are fakes.
AppModel::Options helperOptions(const std::string& helper)
{
    AppModel::Options options;
    options.arguments = QStringList{"Pemblit"};
    options.helperPath = helper;
    options.microphoneAuthorised = [] { return true; };
    options.screen = std::make_unique<ScreenCapture>(std::make_shared<FakeScreenSource>());
    options.audio = std::make_unique<AudioCapture>(std::make_unique<FakeAudioInput>());
    return options;
}

// A model whose helper is the given shell script.
struct ScriptedHelper {
    explicit ScriptedHelper(const std::string& script)
    {
        ensureApplication();
        std::string path = folder.write("helper.sh", "#!/bin/sh\n" + script, true);
        model = std::make_unique<AppModel>("", LocalSettings(folder / "data"), sink,
                                           std::make_shared<AllowedPermissions>(), helperOptions(path));
    }
    ~ScriptedHelper()
    {
        if (model)
            model->close();
    }
    TemporaryFolder folder;
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    std::unique_ptr<AppModel> model;
};

std::string withStatus(const std::string& status)
{
    std::string line = stateLine();
    line.replace(line.find(R"("status":"Ready")"), 16, R"("status":")" + status + "\"");
    return line;
}

long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

} // namespace

// The real helper, started by the model: settings go out, its state comes back mirrored, and its
// end is noticed.
TEST(HelperChannel, TalksToTheRealHelper)
{
    std::string helper = helperBinary();
    if (!HelperEnvironment::isExecutableFile(helper))
        GTEST_FAIL() << "no helper program at '" << helper << "' (build the PemblitHelper target)";
    ensureApplication();
    TemporaryFolder data, home, project;
    ScopedVariable dataDir("PEMBLIT_DATA_DIR", data.path());
    ScopedVariable homeDir("HOME", home.path());

    auto sink = std::make_shared<RecordingSink>();
    AppModel model("", LocalSettings(data.path()), sink, std::make_shared<AllowedPermissions>(), helperOptions(helper));
    model.start();
    ASSERT_TRUE(model.channel() && model.channel()->launched()) << model.localError();
    EXPECT_TRUE(model.checkingAgents()) << "checkAgents went out at start";

    ASSERT_TRUE(pumpUntil([&] { return model.state().status != "Getting ready…"; })) << "no state from the helper";
    ASSERT_TRUE(pumpUntil([&] { return !model.checkingAgents(); })) << "no answer to checkAgents";
    EXPECT_FALSE(model.agents().empty());

    // A project added through the channel comes back in the mirrored state.
    model.send(pemblit::JSObject{{"type", "addProject"}, {"cwd", project.path()}});
    ASSERT_TRUE(pumpUntil([&] {
        const auto& projects = model.state().projects;
        return !projects.empty() && projects[0].cwd == project.path();
    })) << "the added project never arrived";
    EXPECT_EQ(model.state().activeProject()->cwd, project.path());

    // Review off, then a request the helper answers: the channel keeps its order.
    int details = 0;
    QObject::connect(&model, &AppModel::editDetailsChanged, [&] { ++details; });
    model.setReviewEdits(false);
    model.send(pemblit::JSObject{{"type", "taskDetails"}, {"id", "no-such-task"}});
    ASSERT_TRUE(pumpUntil([&] { return details > 0; })) << "no taskDetails answer";
    EXPECT_FALSE(model.editDetails());

    ::kill(model.channel()->pid(), SIGKILL);
    ASSERT_TRUE(pumpUntil([&] { return model.helperStopped(); }));
    EXPECT_EQ(model.localError(), AppModel::stoppedText);
    EXPECT_FALSE(model.state().connected);
    auto errors = sink->errors();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), "helper/helper_exited"), 1);

    // Writing to a helper that is gone must not end the application.
    for (int i = 0; i < 50; ++i)
        model.send(pemblit::JSObject{{"type", "checkAgents"}, {"padding", std::string(4096, 'x')}});
    model.channel()->drainWrites();
    model.close();
    errors = sink->errors();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), "helper/helper_exited"), 1);
}

// Quitting while the helper runs: its input closes, it ends, and no error is recorded.
TEST(HelperChannel, QuitWhileRunning)
{
    std::string helper = helperBinary();
    if (!HelperEnvironment::isExecutableFile(helper))
        GTEST_FAIL() << "no helper program at '" << helper << "'";
    ensureApplication();
    TemporaryFolder data, home;
    ScopedVariable dataDir("PEMBLIT_DATA_DIR", data.path());
    ScopedVariable homeDir("HOME", home.path());
    auto sink = std::make_shared<RecordingSink>();
    AppModel model("", LocalSettings(data.path()), sink, std::make_shared<AllowedPermissions>(), helperOptions(helper));
    model.start();
    ASSERT_TRUE(pumpUntil([&] { return model.state().status != "Getting ready…"; }));
    model.close();
    ASSERT_TRUE(pumpUntil([&] { return model.helperStopped(); }));
    auto errors = sink->errors();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), "helper/helper_exited"), 0);
}

// A helper that floods state lines: the event loop keeps running between reads, only the
// newest of the states waiting is decoded, memory stays bounded, and the last state arrives.
TEST(HelperChannel, FloodOfStatesLeavesTheLoopRunning)
{
    const int lines = 300000; // about 100 MB
    ScriptedHelper helper("yes '" + withStatus("Flooding") + "' | head -n " + std::to_string(lines) + "\n" +
                          "printf '%s\\n' '" + withStatus("Flood over") + "'\nexec sleep 60\n");
    AppModel& model = *helper.model;
    int states = 0, ticksWhileFlooding = 0;
    QObject::connect(&model, &AppModel::stateChanged, [&] { ++states; });
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ticksWhileFlooding += model.state().status == "Flooding"; });
    tick.start(5);
    const long before = residentKiB();
    model.start();
    ASSERT_TRUE(model.channel() && model.channel()->launched()) << model.localError();
    ASSERT_TRUE(pumpUntil([&] { return model.state().status == "Flood over"; }, 60000));
    EXPECT_GE(ticksWhileFlooding, 2) << "a timer on the loop fires while the helper floods";
    EXPECT_LT(states, lines / 10) << "states that a newer one replaced are not decoded";
#ifndef __SANITIZE_ADDRESS__ // the sanitizer's quarantine keeps freed memory on purpose
    EXPECT_LT(residentKiB() - before, 64 * 1024) << "memory stays bounded";
#else
    (void)before;
#endif
}

// A line over the cap is dropped with one diagnostic line; the good line after it is read.
TEST(HelperChannel, OverlongLineIsDroppedAndTheNextLineRead)
{
    const size_t over = LineBuffer::defaultCap + (1 << 20);
    ScriptedHelper helper("printf '{\"type\":\"state\",\"state\":\"'\n"
                          "head -c " + std::to_string(over) + " /dev/zero | tr '\\000' x\n"
                          "printf '\"}\\n%s\\n' '" + withStatus("After the long line") + "'\nexec sleep 60\n");
    CapturedWarnings log;
    helper.model->start();
    ASSERT_TRUE(pumpUntil([&] { return helper.model->state().status == "After the long line"; }, 60000));
    EXPECT_EQ(log.containing("longer than").size(), 1u);
    EXPECT_EQ(helper.model->localError(), "") << "the dropped line is not an unreadable state";
}

// What a start leaves for later comes once it is asked for, once: the first start's settings are
// written then, and the helper starts and reads what was sent meanwhile after the settings it is always
// sent first. A model closed before that starts no helper.
TEST(HelperChannel, TheRestOfAWindowFirstStartComesWhenAskedFor)
{
    ScriptedHelper helper("exec cat > \"$(dirname \"$0\")/received\"\n");
    AppModel& model = *helper.model;
    const LocalSettings settings(helper.folder / "data");
    model.start(AppModel::Start::windowFirst);
    EXPECT_FALSE(model.onboarding());
    EXPECT_EQ(model.channel(), nullptr);
    EXPECT_FALSE(settings.load().onboarded.has_value()) << "nothing written before the first paint";
    model.send(pemblit::JSObject{{"type", "dismissError"}});
    model.finishStart();
    EXPECT_EQ(settings.load().onboarded, true);
    ASSERT_TRUE(model.channel() && model.channel()->launched()) << model.localError();
    const HelperChannel* channel = model.channel();
    model.finishStart();
    EXPECT_EQ(model.channel(), channel);
    std::vector<std::string> types;
    ASSERT_TRUE(pumpUntil([&] {
        types.clear();
        std::ifstream received(helper.folder / "received");
        for (std::string line; std::getline(received, line);)
            types.push_back(line.substr(0, line.find(',')));
        return types.size() >= 3;
    }));
    EXPECT_EQ(types, (std::vector<std::string>{R"({"type":"setReview")", R"({"type":"checkAgents"})",
                                               R"({"type":"dismissError"})"}));

    ScriptedHelper closed("exec cat\n");
    closed.model->start(AppModel::Start::windowFirst);
    closed.model->close();
    closed.model->finishStart();
    EXPECT_EQ(closed.model->channel(), nullptr);
}

// A helper that writes much and ends: all it wrote is read, a slice at a time, before its end
// is reported.
TEST(HelperChannel, LastWordsArriveBeforeTheEnd)
{
    ScriptedHelper helper("yes '" + withStatus("Flooding") + "' | head -n 50000\nprintf '%s\\n' '" +
                          withStatus("Last words") + "'\n");
    AppModel& model = *helper.model;
    std::string statusAtEnd;
    QObject::connect(&model, &AppModel::helperStoppedChanged, [&] {
        if (model.helperStopped() && statusAtEnd.empty())
            statusAtEnd = model.state().status;
    });
    model.start();
    ASSERT_TRUE(pumpUntil([&] { return model.helperStopped(); }, 60000));
    EXPECT_EQ(statusAtEnd, "Last words");
}
