/*
 * Builds the model that the core tests drive and records what comes out of it. ModelRig puts fakes
 * behind the model's options: time, capture devices and the writer that would feed the helper.
 * Messages land in `sent`, error texts in `errors` and telemetry in the sink, while stateLine
 * supplies the input lines. CapturedWarnings works apart from the rig, through Qt's process-wide
 * message handler.
 */
#include "CoreTestSupport.h"

#include "Pemblit/Audio/AudioCapture.h"
#include "Pemblit/Audio/AudioCaptureError.h"
#include "Pemblit/Permissions/AllowedPermissions.h"
#include "Pemblit/ScreenCapture/ScreenCapture.h"

#include "PemblitCore/JS/JSON.h"


namespace Pemblit::testing {

void ensureApplication() { testsupport::ensureOffscreenApplication(); }

namespace {
// Qt takes a plain function pointer as handler, so the lambda below cannot capture `this` and
// finds its object here. There is one slot, so keep only one CapturedWarnings alive at a time.
CapturedWarnings* capturing = nullptr;
}

CapturedWarnings::CapturedWarnings()
{
    capturing = this;
    // While installed, this replaces the previous handler entirely: warnings are stored, and
    // messages of other types are not passed on.
    m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (capturing && type == QtWarningMsg)
            capturing->messages.push_back(text.toStdString());
    });
}

CapturedWarnings::~CapturedWarnings()
{
    qInstallMessageHandler(m_previous);
    capturing = nullptr;
}

std::vector<std::string> CapturedWarnings::containing(const std::string& part) const
{
    std::vector<std::string> found;
    for (const std::string& message : messages)
        if (message.find(part) != std::string::npos)
            found.push_back(message);
    return found;
}

int RecordingSink::count(const std::string& name) const
{
    int n = 0;
    for (const Event& e : events)
        n += e.name == name;
    return n;
}

// A missing property becomes "?", so an event with only the area "helper" reads "helper/?" and
// still counts in comparisons.
std::vector<std::string> RecordingSink::errors() const
{
    std::vector<std::string> out;
    for (const Event& e : events) {
        if (e.name != "error")
            continue;
        auto area = e.properties.find("area");
        auto code = e.properties.find("code");
        out.push_back((area != e.properties.end() ? area->second.string() : "?") + "/" +
                      (code != e.properties.end() ? code->second.string() : "?"));
    }
    return out;
}

void FakeAudioInput::prepare()
{
    if (missing)
        throw AudioCaptureError::noMicrophone();
}

ModelRig::ModelRig(QStringList arguments, std::string settingsFolder,
                   std::function<std::shared_ptr<Telemetry>(const std::string&)> makeTelemetry)
{
    // Must be read before makeTelemetry is moved into the options below, since a moved-from
    // function no longer tells whether it was set.
    const bool live = static_cast<bool>(makeTelemetry);
    ensureApplication();
    AppModel::Options options;
    options.arguments = arguments;
    options.clock = time.clock();
    options.scheduler = time.scheduler();
    auto input = std::make_unique<FakeAudioInput>();
    // Taken before ownership moves to the capture object. The rig's pointer does not own the input
    // and must not be used once the model is gone.
    audio = input.get();
    options.audio = std::make_unique<AudioCapture>(std::move(input), time.clock());
    options.screen = std::make_unique<ScreenCapture>(std::make_shared<FakeScreenSource>());
    // Reads the rig's member on each call, so a test can change it while the model runs. The other
    // lambdas that capture `this` also tie the model to this rig's address.
    options.shortcutHeld = [this] { return shortcutHeld; };
    options.microphoneAuthorised = [] { return true; };
    options.helperPath = "/nonexistent/PemblitHelper";
    // Each line has to be one complete JSON object, since the parsed value is dereferenced without
    // a check.
    options.writer = [this](const std::string& line) {
        sent.push_back(*pemblit::JSON::parse(std::string_view(line)).objectValue());
    };
    options.runInTerminal = [this](const std::string&) { return terminalStarts; };
    options.makeTelemetry = std::move(makeTelemetry);
    model = std::make_unique<AppModel>("", LocalSettings(settingsFolder), live ? nullptr : sink,
                                       std::make_shared<AllowedPermissions>(),
                                       std::move(options));
    // Connected after construction, so `errors` holds only changes made from here on.
    QObject::connect(model.get(), &AppModel::localErrorChanged, [this] { errors.push_back(model->localError()); });
}

std::vector<std::string> ModelRig::sentTypes() const { return testsupport::typesOf(sent); }

// `tasks` is a whole JSON array, while `extra` is members without a leading comma, placed last
// inside the state object. Tests search this text and replace parts of it by exact wording and
// length, so a change in member order or spacing can break them.
std::string stateLine(const std::string& tasks, const std::string& extra)
{
    return R"({"type":"state","state":{"tasks":)" + tasks +
           R"(,"projects":[{"id":"p1","cwd":"/work/site","name":"site"}],"activeProjectId":"p1","models":[],)"
           R"("claudeReady":false,"config":{"cwd":"/work/site","codingModel":""},"listening":false,)"
           R"("connected":true,"partial":"","status":"Ready","error":"","hasKey":true)" +
           (extra.empty() ? "" : "," + extra) + "}}";
}

} // namespace Pemblit::testing
