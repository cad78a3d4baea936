#pragma once

// A model for view tests: no helper, no microphone, no screen, no terminal; its clock and sent
// lines belong to the test. Views and workspace rigs build theirs from here.

#include "Pemblit/Audio/AudioCapture.h"
#include "Pemblit/Audio/AudioInput.h"
#include "Pemblit/Core/AppModel.h"
#include "Pemblit/Permissions/AllowedPermissions.h"
#include "Pemblit/Permissions/PermissionStatus.h"
#include "Pemblit/ScreenCapture/ScreenCapture.h"
#include "Pemblit/ScreenCapture/ScreenSource.h"
#include "Pemblit/Theme/AppFont.h"
#include "PemblitCore/JS/JSON.h"

#include <QApplication>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Pemblit::testsupport {

class SilentInput : public AudioInput {
public:
    void prepare() override {}
    void start(Frames) override {}
    void stop() override {}
};

class NoScreen : public ScreenSource {
public:
    bool accessGranted() override { return true; }
    std::vector<Display> displays() override { return {}; }
    std::optional<QPointF> pointer() override { return std::nullopt; }
    void grab(const Display&, QSize, const Filter&, std::function<void(Grab)> done) override
    {
        done(Grab{std::nullopt, "no display"});
    }
    QString frontmostTitle() override { return {}; }
};

// Screen recording granted or not, as the test says.
class SwitchablePermissions : public PermissionStatus {
public:
    bool granted = true;
    bool wayland = false;
    int requests = 0;
    bool isGranted() const override { return granted; }
    void request() override { ++requests; }
    bool needsX11Session() const override { return wayland; }
};

// One offscreen application per test program, with the shipped fonts.
inline void ensureOffscreenApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "PemblitViewTests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
    AppFont::install();
}

// The options every rig shares: `now` is the test's clock in milliseconds, `sent` collects the
// lines the model would write to its helper.
inline AppModel::Options quietOptions(bool demo, const double& now, std::vector<pemblit::JSObject>& sent)
{
    AppModel::Options options;
    QStringList arguments{"Pemblit"};
    if (demo)
        arguments << "--demo";
    options.arguments = arguments;
    options.clock = [&now] { return now; };
    options.audio = std::make_unique<AudioCapture>(std::make_unique<SilentInput>(), [&now] { return now; });
    options.screen = std::make_unique<ScreenCapture>(std::make_shared<NoScreen>());
    options.shortcutHeld = [] { return false; };
    options.microphoneAuthorised = [] { return true; };
    options.helperPath = "/nonexistent/PemblitHelper";
    options.writer = [&sent](const std::string& line) {
        sent.push_back(*pemblit::JSON::parse(std::string_view(line)).objectValue());
    };
    options.runInTerminal = [](const std::string&) { return true; };
    return options;
}

// The rig's model with its settings in `folder`: a demo model starts, another one reads its
// permissions.
inline std::unique_ptr<AppModel> quietModel(const std::string& folder, std::shared_ptr<PermissionStatus> permissions,
                                            AppModel::Options options, bool demo)
{
    auto model = std::make_unique<AppModel>("", LocalSettings(folder), nullptr, std::move(permissions),
                                            std::move(options));
    if (demo)
        model->start();
    else
        model->refreshPermissions();
    return model;
}

// A benchmark's model with its settings in `folder`, every permission granted. Nothing is ever
// scheduled (a timer would fire inside the measured event processing) and the lines for the
// helper are dropped unread.
inline std::unique_ptr<AppModel> benchModel(const std::string& folder, bool demo, const double& now)
{
    std::vector<pemblit::JSObject> unread;
    AppModel::Options options = quietOptions(demo, now, unread);
    options.writer = [](const std::string&) {}; // in place of the one that keeps `unread`
    options.scheduler = [](double, std::function<void()>) {};
    return quietModel(folder, std::make_shared<AllowedPermissions>(), std::move(options), demo);
}

// The "type" of each message, in order.
inline std::vector<std::string> typesOf(const std::vector<pemblit::JSObject>& sent)
{
    std::vector<std::string> out;
    for (const pemblit::JSObject& m : sent)
        out.push_back(m["type"].stringValue()->utf8());
    return out;
}

// Replaces the model's state in one assignment, so its observer runs once.
inline void changeState(AppModel& model, const std::function<void(PetState&)>& change)
{
    PetState s = model.state();
    change(s);
    model.setState(std::move(s));
}

} // namespace Pemblit::testsupport
