#pragma once

#include "AppSupport/FakeTime.h"
#include "AppSupport/QuietModel.h"
#include "Pemblit/Audio/AudioInput.h"
#include "Pemblit/Core/AppModel.h"
#include "Pemblit/ScreenCapture/ScreenSource.h"
#include "Pemblit/Telemetry/TelemetrySink.h"

#include <QtGlobal>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Pemblit::testing {

// The offscreen application the model's Qt parts need, with the shipped fonts; made once.
void ensureApplication();

using testsupport::FakeTime;

class RecordingSink : public TelemetrySink {
public:
    struct Event {
        std::string name;
        TelemetryProperties properties;
    };
    void capture(const std::string& event, const TelemetryProperties& properties) override
    {
        events.push_back({event, properties});
    }
    int count(const std::string& name) const;
    // The code of every "error" event, "area/code".
    std::vector<std::string> errors() const;
    std::vector<Event> events;
};

using FakeScreenSource = testsupport::NoScreen;

class FakeAudioInput : public AudioInput {
public:
    bool missing = false;
    void prepare() override;
    void start(Frames frames) override { running = true; this->frames = std::move(frames); }
    void stop() override { running = false; }
    bool running = false;
    Frames frames;
};

// A model on fake time with fake capture devices; `lines` collects what it would write.
struct ModelRig {
    // With `makeTelemetry` the model makes its own live sender, and `sink` sees nothing.
    explicit ModelRig(QStringList arguments = {"Pemblit"}, std::string settingsFolder = "/nonexistent/pemblit-tests",
                      std::function<std::shared_ptr<Telemetry>(const std::string&)> makeTelemetry = {});
    std::unique_ptr<AppModel> model;
    FakeTime time;
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    FakeAudioInput* audio = nullptr;
    bool shortcutHeld = true;
    bool terminalStarts = true;
    // Every message the model wrote, in order.
    std::vector<pemblit::JSObject> sent;
    // Every text `localError` took, in order.
    std::vector<std::string> errors;
    std::vector<std::string> sentTypes() const;
    // Feeds one helper event line.
    void receive(const std::string& line) { model->receiveLine(line); }
};

// Collects the application's warnings (qWarning) while it lives, on the main thread.
class CapturedWarnings {
public:
    CapturedWarnings();
    ~CapturedWarnings();
    CapturedWarnings(const CapturedWarnings&) = delete;
    CapturedWarnings& operator=(const CapturedWarnings&) = delete;
    std::vector<std::string> containing(const std::string& part) const;
    std::vector<std::string> messages;

private:
    QtMessageHandler m_previous;
};

// A valid "state" event whose state has the given tasks, projects and members (JSON fragments).
std::string stateLine(const std::string& tasks = "[]", const std::string& extra = "");

} // namespace Pemblit::testing
