/*
 * Holds the application's state and ties it to the helper process, the audio and screen capture,
 * the ink overlay, saved settings and usage reporting. Outgoing messages pass through send(),
 * which writes a JSON line to the channel, a test writer or a waiting queue; incoming lines go
 * from receiveLine() through handleEvent() to the setters. A setter stores its value and then
 * calls publish(), and several go on to an observer that derives card exits, pen state or usage
 * reports from the change. Work that runs later checks m_alive or a QPointer first, because the
 * model may be gone by then. start() loads the settings before the helper is launched, since the
 * helper's first messages are built from them; with windowFirst, finishStart() does the launching.
 */
#include "Pemblit/Core/AppModel.h"

#include "Pemblit/Audio/AudioCapture.h"
#include "Pemblit/Audio/Microphone.h"
#include "Pemblit/Permissions/AllowedPermissions.h"
#include "Pemblit/Permissions/SystemPermissions.h"
#include "Pemblit/RecordingShortcut/RecordingShortcut.h"
#include "Pemblit/RecordingShortcut/ShortcutRecorderFilter.h"
#include "Pemblit/ScreenCapture/ScreenCapture.h"
#include "Pemblit/Telemetry/NoTelemetry.h"
#include "Pemblit/Telemetry/Telemetry.h"
#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Theme/Theme.h"
#include "Pemblit/Theme/ThemeStore.h"
#include "PemblitCore/JS/JSON.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QProcess>
#include <QTimer>
#include <QUuid>

#include <cstdlib>
#include <unistd.h>

namespace Pemblit {

namespace {

double systemNow() { return double(QDateTime::currentMSecsSinceEpoch()); }

std::string homeFolder()
{
    return QDir::homePath().toStdString();
}

// Gives null both for a missing key and for a value that is not a string, so callers handle the
// two as one case.
const pemblit::JSString* textMember(const pemblit::JSObject& o, const char* key)
{
    const pemblit::JSValue* v = o.find(key);
    return v ? v->stringValue() : nullptr;
}

} // namespace

// The members of options are read or moved out one by one and the rest is moved into m_options
// last, so nothing in the body may read options after that move. m_options.ink, screen and audio
// are therefore empty afterwards; use m_ink, m_screen and m_audio.
AppModel::AppModel(std::string key, LocalSettings settings, std::shared_ptr<TelemetrySink> telemetry,
                   std::shared_ptr<PermissionStatus> permissions, Options options)
    : m_settings(std::move(settings)), m_key(std::move(key)), m_alive(std::make_shared<AppModel*>(this))
{
    // Needed before the permission choice below, which depends on whether "--demo" is present.
    m_arguments = options.arguments ? *options.arguments : QCoreApplication::arguments();
    m_demo = m_arguments.contains(QStringLiteral("--demo"));
    m_helperPath = options.helperPath;
    m_clock = options.clock ? options.clock : Clock(systemNow);
    if (options.scheduler) {
        m_scheduler = options.scheduler;
    } else {
        m_scheduler = [this](double seconds, std::function<void()> action) {
            // Adding 0.5 rounds to the nearest millisecond: 0.0126 s gives 12.6 + 0.5 = 13.1, cut
            // to 13. A negative delay becomes 0. With this as the timer's context, Qt drops the
            // call if the model is destroyed first.
            QTimer::singleShot(std::max(0, int(seconds * 1000 + 0.5)), this, std::move(action));
        };
    }
    scheduleExit = m_scheduler;
    m_ink = options.ink ? std::move(options.ink) : std::make_unique<InkOverlay>();
    m_screen = options.screen ? std::move(options.screen) : std::make_unique<ScreenCapture>();
    m_audio = options.audio ? std::move(options.audio) : std::make_unique<AudioCapture>();
    m_options = std::move(options);

    m_pet = Palette::store().theme().pet;
    // Remembered because the sink itself is handed to Usage; startTelemetry() reads it so as not
    // to replace an injected sink with a live one.
    m_telemetryInjected = telemetry != nullptr;
    m_usage = std::make_unique<Usage>(telemetry ? telemetry : std::make_shared<NoTelemetry>());
    // The context callback holds only a weak reference and yields no properties once the model is
    // gone. It reads the pet and the review setting at call time, so a report carries their
    // current values.
    std::weak_ptr<AppModel*> weak = m_alive;
    m_usage->setContext([weak]() -> TelemetryProperties {
        auto alive = weak.lock();
        if (!alive)
            return {};
        AppModel* self = *alive;
        return {{"pet", std::string(Moppetry::rawValue(self->m_pet))}, {"review_on", self->m_reviewEdits}};
    });
    // Goes through after() rather than straight to m_scheduler, so that Usage's delayed work is
    // dropped when the model has gone.
    m_usage->setSchedule([this](double seconds, Usage::Work work) { after(seconds, std::move(work)); });

    if (permissions)
        m_permissionStatus = std::move(permissions);
    else if (m_demo)
        m_permissionStatus = std::make_shared<AllowedPermissions>();
    else
        m_permissionStatus = std::make_shared<SystemPermissions>();
    // Set directly instead of through setGate(): nothing can be connected to the signals during
    // construction.
    m_gate.isOpen = m_permissionStatus->isGranted();
}

AppModel::~AppModel()
{
    // First, so that weak references held by hooks and delayed actions stop locking before the
    // members they would use are torn down.
    m_alive.reset();
    // m_recorder is a QPointer, so this is also false when the filter was already deleted
    // elsewhere.
    if (m_recorder) {
        QCoreApplication::instance()->removeEventFilter(m_recorder);
        delete m_recorder;
    }
    // The channel goes first so that its exit report cannot reach a half-destroyed model.
    if (m_channel) {
        m_channel->onLine = nullptr;
        m_channel->onExit = nullptr;
    }
    m_channel.reset();
}

std::string AppModel::serviceKey()
{
    // An unset variable and an empty one both give an empty string, which start() takes as leave
    // to use the saved key.
    const char* key = std::getenv("PEMBLIT_OPENAI_KEY");
    return key ? std::string(key) : std::string();
}

void AppModel::after(double seconds, std::function<void()> action)
{
    // The lock only tests whether the model still exists; the action receives nothing from it and
    // must capture what it needs. The test is made when the action is due, not when it is
    // scheduled.
    std::weak_ptr<AppModel*> weak = m_alive;
    m_scheduler(seconds, [weak, action = std::move(action)] {
        if (weak.lock())
            action();
    });
}

const std::vector<void (AppModel::*)()>& AppModel::signalsButLevel()
{
    // A new published property must be added here as well, or receivers connected through
    // onChangeButLevel() will miss its changes. The general changed signal is left out because
    // publish() emits it after each specific one, the level's included.
    static const std::vector<void (AppModel::*)()> all = {
        &AppModel::stateChanged,          &AppModel::suggestionsChanged,
        &AppModel::agentsChanged,         &AppModel::checkingAgentsChanged,
        &AppModel::leavingEditsChanged,   &AppModel::localErrorChanged,
        &AppModel::connectingVoiceChanged, &AppModel::listeningChanged,
        &AppModel::penOnChanged,          &AppModel::helperStoppedChanged,
        &AppModel::editDetailsChanged,    &AppModel::selectedTaskIDChanged,
        &AppModel::settingsOpenChanged,   &AppModel::petChanged,
        &AppModel::reviewEditsChanged,    &AppModel::shareUsageChanged,
        &AppModel::talkShortcutChanged,   &AppModel::petOnlyDuringTalkChanged,
        &AppModel::talkHeldChanged,       &AppModel::finishingTalkChanged,
        &AppModel::recordingTalkShortcutChanged, &AppModel::recordingModifiersChanged,
        &AppModel::gateChanged,           &AppModel::onboardingChanged,
    };
    return all;
}

void AppModel::publish(void (AppModel::*signal)())
{
    (this->*signal)();
    emit changed();
}

// MARK: published setters

void AppModel::setState(PetState state)
{
    // The old state is kept for the observer, which works by comparing the two. Taking the new
    // state by value matters here: a reference to m_state itself would be emptied by this move.
    // Listeners are told before the observer runs, so they may see the new tasks while the card
    // exits still reflect the old ones.
    PetState previous = std::move(m_state);
    m_state = std::move(state);
    publish(&AppModel::stateChanged);
    stateObserver(previous);
}

void AppModel::setSuggestions(std::vector<std::string> suggestions)
{
    m_suggestions = std::move(suggestions);
    publish(&AppModel::suggestionsChanged);
}

void AppModel::setAgents(std::map<std::string, AgentReadiness> agents)
{
    m_agents = std::move(agents);
    publish(&AppModel::agentsChanged);
    // setup() depends on both the agents and the active project, so it is looked at again here as
    // well as after a state change.
    reportSetup();
}

void AppModel::setCheckingAgents(bool on)
{
    m_checkingAgents = on;
    publish(&AppModel::checkingAgentsChanged);
}

void AppModel::setLevel(double level)
{
    m_level = level;
    publish(&AppModel::levelChanged);
}

void AppModel::setLocalError(std::string text)
{
    // Setting the same text again still publishes but is not reported again. Texts for which
    // Usage::errorCode() finds no code, and so yields nothing, are shown without being reported.
    std::string previous = std::move(m_localError);
    m_localError = std::move(text);
    publish(&AppModel::localErrorChanged);
    if (m_localError != previous) {
        if (std::optional<Usage::ErrorCode> code = Usage::errorCode(m_localError, "app"))
            m_usage->error(code->area, code->code);
    }
}

void AppModel::setConnectingVoice(bool on)
{
    m_connectingVoice = on;
    publish(&AppModel::connectingVoiceChanged);
    // listeningState() is derived from m_listening and m_connectingVoice together, so both setters
    // must run this check.
    onListeningChanged();
}

void AppModel::setListening(bool on)
{
    m_listening = on;
    publish(&AppModel::listeningChanged);
    onListeningChanged();
}

void AppModel::setHelperStopped(bool on)
{
    m_helperStopped = on;
    publish(&AppModel::helperStoppedChanged);
}

void AppModel::setEditDetails(std::optional<EditDetails> details)
{
    m_editDetails = std::move(details);
    publish(&AppModel::editDetailsChanged);
}

void AppModel::setSelectedTaskID(std::optional<std::string> id)
{
    m_selectedTaskID = std::move(id);
    publish(&AppModel::selectedTaskIDChanged);
}

void AppModel::setSettingsOpen(bool open)
{
    m_settingsOpen = open;
    publish(&AppModel::settingsOpenChanged);
}

void AppModel::setFinishingTalk(std::optional<QString> id)
{
    m_finishingTalk = std::move(id);
    publish(&AppModel::finishingTalkChanged);
}

void AppModel::setGate(const PermissionGate& gate)
{
    m_gate = gate;
    publish(&AppModel::gateChanged);
}

void AppModel::setOnboarding(bool on)
{
    m_onboarding = on;
    publish(&AppModel::onboardingChanged);
}

void AppModel::setTalkHeld(bool held)
{
    m_talkHeld = held;
    publish(&AppModel::talkHeldChanged);
}

// MARK: observers

void AppModel::stateObserver(const PetState& previous)
{
    noteEndedTurns(previous);
    // The first state from the helper is a baseline: tasks it already contains are not changes
    // that happened in this run, so they are not reported as such.
    if (!m_settingBaseline)
        m_usage->stateChanged(previous, m_state, m_reviewEdits);
    // The launch report waits for a state that lists models; the timer set in start() sends it
    // without them if none arrives in time.
    if (m_launchPending && !m_state.models.empty())
        sendLaunch();
    // A remembered hover is meaningful only while its task is pending, so it is dropped when the
    // task has vanished or moved on.
    if (m_pendingHover) {
        const PetTask* task = m_state.findTask(m_pendingHover->id);
        if (!task || task->status != "pending")
            m_pendingHover.reset();
    }
    reportSetup();
    // The folders are compared as ordered lists, so adding, removing or reordering projects asks
    // for new suggestions: "/a", "/b" becoming "/b", "/a" counts as a change. Other changes to a
    // project do not.
    auto folders = [](const PetState& s) {
        std::vector<std::string> out;
        for (const Project& p : s.projects)
            out.push_back(p.cwd);
        return out;
    };
    if (folders(previous) != folders(m_state))
        suggestProjects();
}

void AppModel::noteEndedTurns(const PetState& previous)
{
    // A task can have its edit applied while its turn is still running; its card starts leaving
    // then. The count check keeps a later state with the same task from starting the exit again.
    for (const PetTask& task : m_state.tasks)
        if (task.status == "editing" && task.appliedAt && !m_leavingEdits.count(task.id))
            leave(task, 0.8);

    // Looks for turns that ended between the two states: editing before, present now and no longer
    // open. A task that has disappeared altogether is skipped.
    for (const PetTask& old : previous.tasks) {
        if (old.status != "editing")
            continue;
        const PetTask* now = m_state.findTask(old.id);
        if (!now || now->isOpen())
            continue;
        // Only a "done" that changed something counts. "done" without an outcome gives true;
        // "done" with "noChange", or another closed status, gives false, and a card that is not
        // yet leaving then gets 1.0 second instead of 0.
        bool done = now->status == "done" && now->outcome.value_or("") != "noChange";
        auto entry = m_leavingEdits.find(old.id);
        if (entry == m_leavingEdits.end()) {
            leave(*now, done ? 0 : 1.0);
        } else if (entry->second == CardExit::Phase::holding) {
            if (done)
                fade(old.id);
        } else if (entry->second == CardExit::Phase::gone) {
            // The card has already left. On success its entry is simply removed; otherwise it is
            // put through leave() again, so that an ending without a change is still shown for 1.0
            // second.
            if (done) {
                m_leavingEdits.erase(entry);
                publish(&AppModel::leavingEditsChanged);
            } else {
                leave(*now, 1.0);
            }
        }
    }
}

void AppModel::onListeningChanged()
{
    // The pen stays on only during a hands-free session: it goes off when voice is fully off and
    // also when a push-to-talk request is current. Its owner is cleared with it.
    if (m_penOn && (listeningState() == ListeningState::off || (m_voiceRequest && m_voiceRequest->pushToTalk))) {
        m_penOn = false;
        publish(&AppModel::penOnChanged);
        setPenOwner(std::nullopt);
    }
    // This runs for changes of the connecting flag too, so the last reported value is kept and
    // usage hears only of real starts and stops. Connecting, live, off gives two reports, not
    // three.
    if (m_listening != m_reportedListening) {
        m_reportedListening = m_listening;
        m_usage->listening(m_listening, m_voiceRequest && m_voiceRequest->pushToTalk);
    }
}

void AppModel::reportSetup()
{
    std::optional<AgentSetup> s = setup();
    // Leaving before the insert below keeps a problem seen during the baseline state unrecorded,
    // so a later state or agents reply can still report it.
    if (!s || m_settingBaseline)
        return;
    std::string code = s->agent + "_" + s->errorCode();
    // The set makes each pairing of agent and error code count once in the model's lifetime,
    // however often states arrive.
    if (m_reportedSetups.insert(code).second)
        m_usage->error("agent", code);
}

// MARK: derived

ListeningState AppModel::listeningState() const
{
    // Live wins when both flags are set, as they are for a moment in handleAudioStart().
    if (m_listening)
        return ListeningState::live;
    return m_connectingVoice ? ListeningState::connecting : ListeningState::off;
}

bool AppModel::busy() const
{
    if (listeningState() != ListeningState::off)
        return true;
    for (const PetTask& t : m_state.tasks)
        if (t.isOpen())
            return true;
    return false;
}

std::optional<AgentSetup> AppModel::setup() const
{
    // Only the active project's agent matters. A choice other than "claude" is treated as "codex".
    std::optional<Project> project = m_state.activeProject();
    if (!project)
        return std::nullopt;
    std::string agent = m_state.choice(*project).agent == "claude" ? "claude" : "codex";
    auto found = m_agents.find(agent);
    // An agent missing from the map has not been reported on yet, which is not shown as a problem.
    if (found == m_agents.end() || found->second.status == "ready")
        return std::nullopt;
    // The other agent is offered only if it is known to be ready: with codex chosen but not ready
    // and claude ready, the result names codex and carries claude as the alternative.
    std::string other = agent == "claude" ? "codex" : "claude";
    auto alt = m_agents.find(other);
    std::optional<std::string> alternative;
    if (alt != m_agents.end() && alt->second.status == "ready")
        alternative = other;
    return AgentSetup{agent, found->second, alternative};
}

std::vector<ProjectSuggestion> AppModel::suggestedProjects() const
{
    // Filtered on each call rather than when suggestions arrive, so a folder disappears from the
    // list as soon as it becomes a project and returns if the project is removed. Paths must match
    // exactly.
    std::vector<ProjectSuggestion> out;
    for (const std::string& path : m_suggestions) {
        bool known = false;
        for (const Project& p : m_state.projects)
            known = known || p.cwd == path;
        if (!known)
            out.push_back(ProjectSuggestion{path});
    }
    return out;
}

std::optional<std::string> AppModel::talkShortcutNote() const
{
    // Linux has no setting that gives the fn key to applications; many keyboards handle it
    // in their own firmware, so a chord of fn alone may never arrive.
    if (m_talkShortcut.modifiers == TalkShortcut::Modifiers(TalkShortcut::Modifiers::fn) && !m_talkShortcut.key)
        return std::string("Many keyboards keep the fn key to themselves. If holding it does nothing, choose "
                           "another shortcut.");
    return std::nullopt;
}

std::optional<double> AppModel::demoPenUntil()
{
    // The outer optional says whether the option was looked up, the inner one whether it gave a
    // time. The deadline is fixed on the first call: at 1,000,000 ms, "--demo-pen 2.5" gives
    // 1,002,500, and later calls return that same moment instead of pushing it on.
    if (!m_demoPenUntil) {
        std::optional<double> seconds = demoSeconds(QStringLiteral("--demo-pen"));
        m_demoPenUntil = seconds ? std::optional<double>(now() + *seconds * 1000) : std::nullopt;
    }
    return *m_demoPenUntil;
}

PetVisibility AppModel::petVisibility() const
{
    PetVisibility v;
    v.onlyDuringTalk = m_petOnlyDuringTalk;
    v.talkKeyHeld = m_talkHeld;
    v.voiceOn = listeningState() != ListeningState::off;
    v.settlingMarks = m_finishingTalk.has_value();
    // A canceled review that can still be undone counts as a card although petCards() may be
    // empty.
    v.hasCards = !petCards().empty() || m_state.canceled.has_value();
    v.needsAttention = !m_gate.isOpen || setup().has_value() || !m_localError.empty() || !m_state.error.empty();
    return v;
}

std::optional<std::string> AppModel::petTranscript() const
{
    // Both flags are checked because listening is set before connecting is cleared, and a change
    // signal between the two can bring a view here.
    if (!m_listening || m_connectingVoice)
        return std::nullopt;
    std::optional<std::string> id;
    if (m_demo)
        id = "demo";
    else if (m_voiceRequest)
        id = m_voiceRequest->id.toStdString();
    return m_state.liveTranscript(id);
}

std::optional<double> AppModel::demoSeconds(const QString& option) const
{
    if (!m_demo)
        return std::nullopt;
    int at = m_arguments.indexOf(option);
    // The option may be the last argument, with no value after it.
    if (at < 0 || at + 1 >= m_arguments.size())
        return std::nullopt;
    bool ok = false;
    double value = m_arguments[at + 1].toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// MARK: start-up and shut-down

void AppModel::installCaptureHooks()
{
    std::weak_ptr<AppModel*> weak = m_alive;
    m_ink->onMarkEnded = [this, weak](const std::vector<InkStroke>& strokes) {
        if (strokes.empty())
            return;
        // The capture waits for the next turn of the event loop, so the overlay's callback returns
        // first. The strokes are captured by value because the reference ends with that callback.
        QTimer::singleShot(0, this, [this, weak, strokes] {
            if (weak.lock())
                captureMark(strokes);
        });
    };
    m_ink->onPenActivity = [weak](double until) {
        if (auto alive = weak.lock())
            (*alive)->m_audio->holdThought(until);
    };
    m_screen->inkOn = [weak](uint32_t display) -> std::vector<InkStroke> {
        auto alive = weak.lock();
        return alive ? (*alive)->m_ink->book.liveStrokes(display) : std::vector<InkStroke>{};
    };
    m_screen->editsItself = [weak] {
        auto alive = weak.lock();
        if (!alive)
            return false;
        // Read at the time of the question, so switching projects takes effect without installing
        // the hook again. With no active project the answer is false.
        std::optional<Project> project = (*alive)->m_state.activeProject();
        return project && ScreenCapture::isPemblitSource(QString::fromStdString(project->cwd));
    };
}

void AppModel::installHelperHooks()
{
    // The pointer is tested inside the queued call, on the main thread, since the model may be
    // destroyed between the posting and the running.
    QPointer<AppModel> self(this);
    // The audio hooks run on the audio queue: hand each to the main thread.
    m_audio->setOnMessage([self](const AudioCapture::Message& message) {
        QMetaObject::invokeMethod(self, [self, message] {
            if (self)
                self->handleAudioMessage(message);
        }, Qt::QueuedConnection);
    });
    m_audio->setOnLevel([self](double level) {
        QMetaObject::invokeMethod(self, [self, level] {
            if (self)
                self->setLevel(level);
        }, Qt::QueuedConnection);
    });
    m_audio->setOnThought([self](const VoiceProcessor::Event& event, const std::string& thought) {
        QMetaObject::invokeMethod(self, [self, event, thought] {
            if (!self)
                return;
            QString key = QString::fromStdString(thought);
            // The order is mirrored: a start opens the thought before release(), an end calls
            // release() before closing it, so release() runs while the thought is open in both
            // cases. Other event kinds change nothing.
            if (event.kind == VoiceProcessor::Event::Kind::Start) {
                self->m_ink->book.beginThought(key, event.at);
                self->m_ink->release();
                self->m_ink->update();
            } else if (event.kind == VoiceProcessor::Event::Kind::End) {
                self->m_ink->release();
                self->m_ink->book.endThought(key, event.at, self->now());
                self->m_ink->update();
            }
        }, Qt::QueuedConnection);
    });
    m_screen->onMessage = [self](const pemblit::JSObject& message) {
        if (self)
            self->send(message);
    };
    m_screen->onError = [self](const QString& text) {
        if (self)
            self->setLocalError(text.toStdString());
    };
}

void AppModel::handleAudioMessage(pemblit::JSObject message)
{
    const pemblit::JSString* type = textMember(message, "type");
    bool speechEnd = type && *type == pemblit::JSString("speechEnd");
    bool speechStart = type && *type == pemblit::JSString("speechStart");
    if (speechEnd) {
        // The mark count is added before the message is sent, so the helper learns with the end of
        // speech how many marks the book holds for that thought. Without a text id the message
        // goes out unchanged.
        if (const pemblit::JSString* id = textMember(message, "id"))
            message.set("marks", m_ink->book.count(QString::fromStdU16String(id->u16())));
    }
    // Sent before the capture below, so that whatever capture() sends follows the speechStart it
    // belongs to.
    send(message);
    if (speechStart) {
        m_screen->isSpeaking = true;
        m_screen->capture();
    } else if (speechEnd) {
        m_screen->isSpeaking = false;
        m_screen->lastCaptureAt = 0;
    }
}

void AppModel::start(Start start)
{
    installCaptureHooks();
    // Recorded for demo mode as well, because finishStart() still has to prepare the screen
    // capture there.
    m_finishPending = start == Start::windowFirst;
    if (!m_finishPending)
        m_screen->prepare();
    // The mere presence of this list makes send() queue lines, and later decides whether start()
    // or finishStart() launches the helper. Demo mode sends nothing and needs no queue.
    if (start == Start::windowFirst && !m_demo)
        m_linesBeforeHelper.emplace();
    if (m_demo) {
        loadDemo();
        return;
    }
    // Nothing to remove from a keychain on Linux: the helper keeps no account there.

    try {
        // If this throws, the rest of the block is skipped and the catch picks the fallbacks. A
        // key passed to the constructor takes precedence over the saved one.
        m_savedSettings = m_settings.load();
        if (m_key.empty() && m_savedSettings.apiKey)
            m_key = *m_savedSettings.apiKey;
        if (m_savedSettings.project) {
            PetState s = m_state;
            s.config = *m_savedSettings.project;
            setState(std::move(s));
        }
        // A pet given for this launch overrides the saved one, so the saved theme is then not
        // applied.
        if (!Theme::launchPet()) {
            Theme theme = Theme::named(m_savedSettings.pet.value_or(""));
            m_pet = theme.pet;
            Palette::store().setTheme(theme);
            publish(&AppModel::petChanged);
        }
        // A setting that was never saved is absent, not false, and the four here each have their
        // own default. For petOnlyDuringTalk that default is true although the member starts as
        // false.
        m_reviewEdits = m_savedSettings.reviewEdits.value_or(true);
        m_shareUsage = m_savedSettings.shareUsage.value_or(true);
        m_talkShortcut = m_savedSettings.pushToTalk.value_or(TalkShortcut::defaultShortcut());
        m_petOnlyDuringTalk = m_savedSettings.petOnlyDuringTalk.value_or(true);
        for (auto signal : {&AppModel::reviewEditsChanged, &AppModel::shareUsageChanged,
                            &AppModel::talkShortcutChanged, &AppModel::petOnlyDuringTalkChanged})
            publish(signal);
        // Turned on first and then closed straight away by finishOnboarding() when permission is
        // already granted, which also records that it is done.
        setOnboarding(!m_savedSettings.onboarded.value_or(false));
        finishOnboarding();
    } catch (const SettingsError& e) {
        // What the person chose is unknown: nothing they may have turned off turns on, and the
        // pet shows as it would with no choice made.
        m_shareUsage = false;
        m_petOnlyDuringTalk = true;
        for (auto signal : {&AppModel::shareUsageChanged, &AppModel::petOnlyDuringTalkChanged})
            publish(signal);
        std::string text = settingsUnreadableText;
        if (e.keptAs && !e.keptAs->empty())
            text += " The unreadable file was kept as " + *e.keptAs + ".";
        setLocalError(text);
    }
    {
        // Outside the try block, because a key from the constructor counts even when the settings
        // could not be read.
        PetState s = m_state;
        s.hasKey = !m_key.empty();
        setState(std::move(s));
    }

    RecordingShortcut::setShortcut(m_talkShortcut);
    if (m_shareUsage)
        startTelemetry();

    // The launch report goes out at whichever comes first, a state with models or 5 seconds;
    // sendLaunch() clears the flag, so the later of the two does nothing.
    m_launchPending = true;
    std::weak_ptr<AppModel*> weak = m_alive;
    m_usage->schedule()(5.0, [weak] {
        if (auto alive = weak.lock())
            (*alive)->sendLaunch();
    });

    if (!m_linesBeforeHelper)
        launchHelper();
}

void AppModel::finishStart()
{
    // False after a whole start and after the first call, which makes repeated calls harmless.
    if (!m_finishPending)
        return;
    m_finishPending = false;
    m_screen->prepare();
    if (!m_linesBeforeHelper)
        return;
    // The queue must be taken and reset before launchHelper(): while it exists, send() would add
    // the settings to it instead of writing them to the new channel.
    std::vector<std::string> waiting = std::move(*m_linesBeforeHelper);
    m_linesBeforeHelper.reset();
    if (m_onboardedToSave) {
        m_onboardedToSave = false;
        saveOnboarded();
    }
    // The program may have been closed before the first paint was done; the onboarding is saved by
    // then, but no helper is started.
    if (m_closing)
        return;
    launchHelper();
    // After the settings the launch sends, as they would have followed them.
    if (m_channel)
        for (std::string& line : waiting)
            m_channel->write(std::move(line));
}

void AppModel::launchHelper()
{
    std::string path = m_helperPath;
    // The order is the path from the options, then a non-empty PEMBLIT_HELPER_PATH, then
    // PemblitHelper beside the program. A variable set to nothing counts as unset.
    if (path.empty()) {
        const char* overridden = std::getenv("PEMBLIT_HELPER_PATH");
        path = overridden && *overridden ? std::string(overridden)
                                         : (QCoreApplication::applicationDirPath() + "/PemblitHelper").toStdString();
    }
    if (!HelperEnvironment::isExecutableFile(path)) {
        setLocalError(helperMissingText);
        setHelperStopped(true);
        return;
    }
    HelperEnvironment::Environment environment = HelperEnvironment::compose(
        HelperEnvironment::processEnvironment(), homeFolder(), HelperEnvironment::isExecutableFile);

    m_channel = std::make_unique<HelperChannel>();
    QPointer<AppModel> self(this);
    // Both callbacks are in place before launch(), so no early line or exit goes unheard.
    m_channel->onLine = [self](const std::string& line) {
        if (self)
            self->receiveLine(line);
    };
    m_channel->onExit = [self] {
        if (self)
            self->helperExited();
    };
    if (std::optional<std::string> error = m_channel->launch(path, environment)) {
        // Without a channel send() drops its messages, unless a writer is installed.
        m_channel.reset();
        setLocalError("Pemblit's local helper could not start: " + *error + ".");
        setHelperStopped(true);
    } else {
        // The review setting and key go first, so the helper has them before it is asked about the
        // agents.
        sendSettings();
        checkAgents();
    }
    installHelperHooks();
}

void AppModel::sendSettings()
{
    send(pemblit::JSObject{{"type", "setReview"}, {"on", m_reviewEdits}});
    if (!m_key.empty())
        send(pemblit::JSObject{{"type", "setKey"}, {"key", m_key}});
}

void AppModel::checkAgents()
{
    // The checking flag is cleared by an "agents" reply; with no helper to answer it would stay
    // on.
    if (m_demo || m_helperStopped)
        return;
    setCheckingAgents(true);
    send(pemblit::JSObject{{"type", "checkAgents"}});
}

void AppModel::send(const pemblit::JSObject& message)
{
    // With nowhere to go a message is dropped silently, so callers need not check for a helper.
    if (m_demo || (!m_channel && !m_options.writer && !m_linesBeforeHelper))
        return;
    std::string line;
    if (!pemblit::JSON::writeUTF8(message, line))
        return;
    // The newline ends the message: the protocol is one JSON value per line, in both directions.
    line.push_back('\n');
    // The writer comes before the queue, so with one installed the lines are seen at once even
    // during a windowFirst start.
    if (m_options.writer)
        m_options.writer(line);
    else if (m_linesBeforeHelper)
        m_linesBeforeHelper->push_back(std::move(line));
    else
        m_channel->write(std::move(line));
}

void AppModel::close()
{
    // Set before the helper is terminated, so that helperExited() does not report the expected
    // exit as an error.
    m_closing = true;
    endCapture();
    // Must come before the flush at the end, which can then include what quitting records.
    m_usage->quit();
    if (m_channel) {
        m_channel->closeInput();
        m_channel->terminate();
    }
    if (m_telemetry)
        m_telemetry->flushBeforeQuit(1.0);
}

void AppModel::helperExited()
{
    {
        // The setter needs a whole new state, so a copy is changed; the projects and tasks stay
        // visible while only the connection shows as lost.
        PetState s = m_state;
        s.connected = false;
        setState(std::move(s));
    }
    setHelperStopped(true);
    setLocalError(stoppedText);
    // No marksSettled or marksPending can arrive any more to end this wait.
    setFinishingTalk(std::nullopt);
    endCapture();
    if (!m_closing)
        m_usage->error("helper", "helper_exited");
}

void AppModel::sendLaunch()
{
    if (!m_launchPending)
        return;
    m_launchPending = false;
    bool mic = m_options.microphoneAuthorised ? m_options.microphoneAuthorised()
                                              : Microphone::authorisation() == Microphone::Authorisation::authorised;
    // m_telemetry is null when sharing is off or the sink was injected, and the launch then counts
    // as not the first.
    m_usage->launched(m_state, m_permissionStatus->isGranted(), mic, m_telemetry && m_telemetry->firstLaunch());
}

void AppModel::startTelemetry()
{
    // One live sender at most, and none when a sink was passed to the constructor.
    if (m_telemetryInjected || m_telemetry)
        return;
    std::shared_ptr<Telemetry> telemetry = m_options.makeTelemetry
                                               ? m_options.makeTelemetry(m_settings.directory())
                                               : Telemetry::make(Telemetry::Config::bundled(), m_settings.directory());
    if (!telemetry)
        return;
    m_telemetry = telemetry;
    // The sink is set before start(), so Usage already points at the sender when it begins.
    m_usage->setSink(telemetry);
    telemetry->start();
}

void AppModel::finishOnboarding()
{
    if (!m_onboarding || !m_gate.isOpen || m_demo)
        return;
    setOnboarding(false);
    // A first start's write (and its wait for the disk) need not come before the window's first frame.
    if (m_linesBeforeHelper)
        m_onboardedToSave = true;
    else
        saveOnboarded();
}

void AppModel::saveOnboarded()
{
    // A copy is saved first and taken over only on success. After a failed write m_savedSettings
    // still says what it said before, while onboarding stays closed for this run.
    SavedSettings copy = m_savedSettings;
    copy.onboarded = true;
    try {
        m_settings.save(copy);
        m_savedSettings = copy;
    } catch (const SettingsError&) {
    }
}

// MARK: helper events

void AppModel::receiveLine(const std::string& line)
{
    // A line that is not JSON, not an object or without a text type is ignored: {"type":"agents"}
    // goes on to handleEvent(), [1] does not.
    pemblit::JSValue value;
    try {
        value = pemblit::JSON::parse(std::string_view(line));
    } catch (const pemblit::JSError&) {
        return;
    }
    const pemblit::JSObject* event = value.objectValue();
    if (!event)
        return;
    const pemblit::JSString* type = textMember(*event, "type");
    if (!type)
        return;
    handleEvent(*event, type->utf8());
}

void AppModel::handleEvent(const pemblit::JSObject& event, const std::string& type)
{
    // Voice events carry the id of their request, and audio events must match the current one; a
    // late answer to an earlier request is ignored. Event types not listed below do nothing.
    auto idOf = [&]() -> std::optional<QString> {
        const pemblit::JSString* id = textMember(event, "id");
        if (!id)
            return std::nullopt;
        return QString::fromStdU16String(id->u16());
    };
    if (type == "state") {
        const pemblit::JSValue* state = event.find("state");
        handleState(state ? *state : pemblit::JSValue());
    } else if (type == "taskDetails") {
        const pemblit::JSValue* details = event.find("details");
        // A reply without details leaves the shown ones alone, whereas details that cannot be
        // decoded clear them.
        if (!details || details->isUndefined())
            return;
        try {
            setEditDetails(EditDetails::decode(*details));
        } catch (const DecodeError&) {
            setEditDetails(std::nullopt);
        }
    } else if (type == "audioStart") {
        std::optional<QString> id = idOf();
        if (id && m_voiceRequest && m_voiceRequest->id == *id)
            handleAudioStart(*id);
    } else if (type == "audioStop") {
        std::optional<QString> id = idOf();
        if (!id || !m_voiceRequest || m_voiceRequest->id != *id)
            return;
        // Capture ends before the marks are settled as not committed. The id is a copy, so it
        // stays valid even if the request is cleared.
        endCapture();
        m_ink->book.settle(*id, false, now());
        m_ink->update();
    } else if (type == "marksSettled" || type == "marksPending") {
        std::optional<QString> id = idOf();
        if (!id)
            return;
        if (type == "marksSettled") {
            const pemblit::JSValue* committed = event.find("committed");
            // A missing or non-boolean "committed" counts as false.
            m_ink->book.settle(*id, committed && committed->boolValue().value_or(false), now());
        } else {
            m_ink->book.hold(*id, now());
        }
        m_ink->update();
        // Either answer ends the wait after a talk, but only for the talk being waited on.
        if (m_finishingTalk == *id)
            setFinishingTalk(std::nullopt);
    } else if (type == "agents") {
        // Cleared before the contents are looked at, so a malformed reply also ends the check.
        setCheckingAgents(false);
        if (const pemblit::JSValue* agents = event.find("agents"); agents && !agents->isUndefined()) {
            try {
                std::map<std::string, AgentReadiness> decoded = AgentReadiness::decodeMap(*agents);
                // Merged rather than replaced: if codex and claude are known and the reply names
                // only claude, codex keeps its last readiness.
                std::map<std::string, AgentReadiness> merged = m_agents;
                for (auto& [name, readiness] : decoded)
                    merged[name] = readiness;
                setAgents(std::move(merged));
            } catch (const DecodeError&) {
            }
        }
        suggestProjects();
    } else if (type == "suggestions") {
        std::vector<std::string> paths;
        const pemblit::JSValue* projects = event.find("projects");
        const pemblit::JSArray* list = projects ? projects->arrayValue() : nullptr;
        // One entry that is not text discards the whole list: ["/a", 3] sets no suggestions rather
        // than "/a" alone.
        bool allText = list != nullptr;
        if (list)
            for (const pemblit::JSValue& p : *list) {
                if (!p.isString()) {
                    allText = false;
                    break;
                }
                paths.push_back(p.stringValue()->utf8());
            }
        setSuggestions(allText ? std::move(paths) : std::vector<std::string>{});
    }
}

void AppModel::handleState(const pemblit::JSValue& value)
{
    PetState decoded;
    try {
        decoded = PetState::decode(value);
    } catch (const DecodeError& e) {
        // Usage hears of this once per model, however many states fail.
        if (!m_reportedUnreadableState) {
            m_reportedUnreadableState = true;
            m_usage->error("helper", "state_unreadable");
        }
        // The decoder's words are for the log; a repeat of the same fault is logged once.
        if (m_loggedStateError != e.what()) {
            m_loggedStateError = e.what();
            qWarning("Pemblit: the helper's state could not be read: %s", e.what());
        }
        // Say so rather than leave the views silently out of date, unless an error already shows;
        // the usage error above stands for it.
        if (m_localError.empty()) {
            m_stateErrorShown = true;
            m_localError = unreadableStateText;
            publish(&AppModel::localErrorChanged);
        }
        return;
    }
    if (m_stateErrorShown) {
        // Another error may have replaced the text since; only the model's own notice is cleared
        // by a state that can be read.
        if (m_localError == unreadableStateText)
            setLocalError("");
        m_stateErrorShown = false;
    }
    // Until the helper is connected its config gives way to the saved project, so the views keep
    // the person's own details.
    if (!decoded.connected && m_savedSettings.project)
        decoded.config = *m_savedSettings.project;
    // Raised before setState() because the observers that read it run inside that call, and
    // lowered again right after. Only the first readable state is a baseline.
    m_settingBaseline = !m_receivedState;
    m_receivedState = true;
    setState(std::move(decoded));
    m_settingBaseline = false;
}

void AppModel::handleAudioStart(const QString& id)
{
    // The key may have been let go between the request and this answer, in which case recording
    // must not begin. The caller has already checked that m_voiceRequest is set and matches the
    // id.
    if (m_voiceRequest->pushToTalk && !shortcutHeldNow()) {
        stopListening();
        return;
    }
    m_audio->release();
    // Listening goes on before connecting goes off, so listeningState() moves from connecting
    // straight to live. The other way round it would be off for a moment, and onListeningChanged()
    // would turn the pen off.
    setListening(true);
    setConnectingVoice(false);
    QPointer<AppModel> self(this);
    // Screen capture starts on the next turn of the event loop, after the views have been told. By
    // then the request may have ended or been replaced, hence the second look at the id.
    QTimer::singleShot(0, this, [self, id] {
        if (self && self->m_voiceRequest && self->m_voiceRequest->id == id)
            self->m_screen->start();
    });
}

bool AppModel::shortcutHeldNow() const
{
    if (m_options.shortcutHeld)
        return m_options.shortcutHeld();
    // While the shortcut poller is paused the chord counts as not held.
    return !RecordingShortcut::paused() && RecordingShortcut::isHeldNow();
}

} // namespace Pemblit
