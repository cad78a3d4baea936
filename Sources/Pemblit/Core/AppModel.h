#pragma once

// AppModel: the application's one model, on the main thread. Views read its getters, repaint on
// its signals (each published property has `<name>Changed`, and every change also emits
// `changed`) and call its operations; nothing else writes to the helper.
//
// For the delegate:
//   AppModel model(key, LocalSettings(LocalSettings::defaultDirectory()), nullptr, nullptr, options);
//   model.showWindow = [..] { raise the workspace };   model.start();   …   model.close() at quit.
//   Key events (or a 30 Hz poll): RecordingShortcut::poll(); model.setPushToTalk(held) when the held state
//   changes; model.setPen(false) on Escape with the pen on. Permission tick (1 Hz):
//   model.refreshPermissions(). Activation: model.becameActive(). Pet panel: petVisibility().
//   The key: AppModel::serviceKey() (PEMBLIT_OPENAI_KEY), else the settings' key at start.
// Operations: startListening/stopListening/setPushToTalk/setPen (voice and ink);
//   addProject/selectProject/clearEdits/deleteEdit/reconnect/setAgent/suggestProjects/
//   openTerminal/relaunch (projects); approvePending/hoverPending/pausePending/cancelPending/
//   undoCancel/petTitle (reviews); setPet/setReviewEdits/setShareUsage/setTalkShortcut/
//   setPetOnlyDuringTalk/setServiceKey/recordTalkShortcut (settings); send() for the views'
//   own messages ("dismissError", "removeProject", "taskDetails", "models").
// Demo mode ("--demo"): no helper, nothing sent or saved; see loadDemo and the demo operations.

#include "Pemblit/Core/HelperChannel.h"
#include "Pemblit/Core/LocalSettings.h"
#include "Pemblit/Core/PendingHover.h"
#include "Pemblit/Core/PetVisibility.h"
#include "Pemblit/Core/SavedSettings.h"
#include "Pemblit/Core/VoiceRequest.h"
#include "Pemblit/Ink/InkOverlay.h"
#include "Pemblit/Permissions/PermissionGate.h"
#include "Pemblit/Permissions/PermissionStatus.h"
#include "Pemblit/State/AgentReadiness.h"
#include "Pemblit/State/AgentSetup.h"
#include "Pemblit/State/CardExit.h"
#include "Pemblit/State/EditDetails.h"
#include "Pemblit/State/ListeningState.h"
#include "Pemblit/State/PetState.h"
#include "Pemblit/State/ProjectSuggestion.h"
#include "Pemblit/TalkShortcut/TalkShortcut.h"
#include "Pemblit/Telemetry/Usage.h"
#include "Moppetry/BotAvatarType.h"
#include "PemblitCore/JS/JSValue.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Pemblit {

class AudioCapture;
class ScreenCapture;
class Telemetry;
class ShortcutRecorderFilter;

class AppModel : public QObject {
    Q_OBJECT
public:
    // Milliseconds since 1970.
    using Clock = std::function<double()>;
    // Runs the action on the main thread after that many seconds.
    using Scheduler = std::function<void(double seconds, std::function<void()> action)>;

    // Seams for the platform and for tests; empty members take the real thing.
    struct Options {
        std::optional<QStringList> arguments; // default: the process's arguments
        std::string helperPath;               // default: PEMBLIT_HELPER_PATH, else beside the program
        Clock clock;
        Scheduler scheduler;
        std::unique_ptr<AudioCapture> audio;
        std::unique_ptr<ScreenCapture> screen;
        std::unique_ptr<InkOverlay> ink;
        std::function<bool(const std::string& command)> runInTerminal;
        std::function<std::optional<QString>()> chooseFolder;
        // The push-to-talk chord is held now (poller not paused, chord held on the last poll).
        std::function<bool()> shortcutHeld;
        std::function<bool()> microphoneAuthorised;
        std::function<bool(const PermissionGate::Command&)> startProcess;
        std::function<void()> quit;
        // Receives every line the model would write to the helper instead of a helper (tests).
        std::function<void(const std::string& line)> writer;
        // Makes the live usage sender for the settings folder (tests); default: the bundled configuration.
        std::function<std::shared_ptr<Telemetry>(const std::string& directory)> makeTelemetry;
    };

    AppModel(std::string key, LocalSettings settings, std::shared_ptr<TelemetrySink> telemetry = nullptr,
             std::shared_ptr<PermissionStatus> permissions = nullptr, Options options = {});
    ~AppModel() override;

    // PEMBLIT_OPENAI_KEY, or empty. The key is never built into the program.
    static std::string serviceKey();

    // Life cycle and channel. With `Start::windowFirst` what the window's first frame does not need (the
    // helper, a first start's write of the settings, the screen capture's source) waits for
    // finishStart(), after the first paint; lines sent meanwhile wait for the helper.
    enum class Start { whole, windowFirst };
    void start(Start start = Start::whole);
    void finishStart();
    void close();
    void send(const pemblit::JSObject& message);
    void checkAgents();
    // One line of helper output (normally fed by the channel).
    void receiveLine(const std::string& line);
    void helperExited();
    // Runs `action` on the model's scheduler later unless the model is gone.
    void after(double seconds, std::function<void()> action);

    // Published state.
    const PetState& state() const { return m_state; }
    void setState(PetState state);
    const std::vector<std::string>& suggestions() const { return m_suggestions; }
    void setSuggestions(std::vector<std::string> suggestions);
    const std::map<std::string, AgentReadiness>& agents() const { return m_agents; }
    void setAgents(std::map<std::string, AgentReadiness> agents);
    bool checkingAgents() const { return m_checkingAgents; }
    const CardExit::Phases& leavingEdits() const { return m_leavingEdits; }
    // Puts leaving cards in given phases (the preview renderer); titles of cards no longer
    // leaving are forgotten.
    void setLeavingEdits(CardExit::Phases phases);
    const std::map<std::string, std::string>& leavingTitles() const { return m_leavingTitles; }
    double level() const { return m_level; }
    void setLevel(double level);
    const std::string& localError() const { return m_localError; }
    void setLocalError(std::string text);
    bool connectingVoice() const { return m_connectingVoice; }
    void setConnectingVoice(bool on);
    bool listening() const { return m_listening; }
    void setListening(bool on);
    bool penOn() const { return m_penOn; }
    bool helperStopped() const { return m_helperStopped; }
    const std::optional<EditDetails>& editDetails() const { return m_editDetails; }
    void setEditDetails(std::optional<EditDetails> details);
    const std::optional<std::string>& selectedTaskID() const { return m_selectedTaskID; }
    void setSelectedTaskID(std::optional<std::string> id);
    bool settingsOpen() const { return m_settingsOpen; }
    void setSettingsOpen(bool open);
    Moppetry::BotAvatarType pet() const { return m_pet; }
    bool reviewEdits() const { return m_reviewEdits; }
    bool shareUsage() const { return m_shareUsage; }
    const TalkShortcut& talkShortcut() const { return m_talkShortcut; }
    bool petOnlyDuringTalk() const { return m_petOnlyDuringTalk; }
    bool talkHeld() const { return m_talkHeld; }
    const std::optional<QString>& finishingTalk() const { return m_finishingTalk; }
    bool recordingTalkShortcut() const { return m_recordingTalkShortcut; }
    TalkShortcut::Modifiers recordingModifiers() const { return m_recordingModifiers; }
    const PermissionGate& gate() const { return m_gate; }
    bool onboarding() const { return m_onboarding; }
    const std::optional<VoiceRequest>& voiceRequest() const { return m_voiceRequest; }
    const SavedSettings& savedSettings() const { return m_savedSettings; }
    const std::optional<PendingHover>& pendingHover() const { return m_pendingHover; }
    bool demoMode() const { return m_demo; }

    // Derived.
    ListeningState listeningState() const;
    bool busy() const;
    std::optional<AgentSetup> setup() const;
    std::vector<ProjectSuggestion> suggestedProjects() const;
    std::optional<std::string> talkShortcutNote() const;
    std::optional<double> demoPenUntil();
    PetVisibility petVisibility() const;
    std::optional<std::string> petTranscript() const;
    // The cards the floating pet shows now.
    std::vector<PetTask> petCards() const { return m_state.petTasksNewestFirst(m_leavingEdits); }

    // Listening, pen and marks.
    void startListening(bool pushToTalk);
    void stopListening();
    void endCapture();
    void setPushToTalk(bool held);
    void setPen(bool on);
    void captureMark(const std::vector<InkStroke>& strokes);

    // Projects and agents.
    void addProject();
    void addProject(const ProjectSuggestion& suggestion);
    void selectProject(const Project& project);
    void clearEdits(const Project& project);
    void deleteEdit(const std::string& id);
    void reconnect();
    void setAgent(const AgentChoice& choice, const Project& project);
    void suggestProjects();
    void becameActive();
    void openTerminal(const std::string& command);
    void refreshPermissions();
    // "Allow": the gate is asked, the permission requested and checked again.
    void requestPermission();
    bool needsX11Session() const { return m_permissionStatus->needsX11Session(); }
    void relaunch();

    // Pending reviews and card exits.
    void approvePending(const std::string& id);
    void hoverPending(const PendingHover& hover, bool hovering);
    void pausePending(const std::string& id, bool paused);
    void cancelPending(const std::string& id);
    void undoCancel();
    std::string petTitle(const PetTask& task) const;
    void leave(const PetTask& task, double seconds);
    void fade(const std::string& id);
    // Replaceable: the preview renderer runs card exits on its own clock.
    Scheduler scheduleExit;

    // Settings.
    void setPet(Moppetry::BotAvatarType pet);
    void setReviewEdits(bool on);
    void setShareUsage(bool on);
    void setTalkShortcut(const TalkShortcut& shortcut);
    void setPetOnlyDuringTalk(bool on);
    // Stores the service key in the settings (0600) and hands it to the helper.
    void setServiceKey(const std::string& key);
    void recordTalkShortcut(bool on);

    // Demo mode.
    void showDemoVoice(bool connecting, bool pushToTalk);
    void clearDemo();
    void showDemoPermissions(const PermissionGate& gate, bool onboarding);
    std::optional<double> demoSeconds(const QString& option) const;

    // The signal of every published property but the microphone level, many a second while
    // listening, which only the voice glow shows (it reads it on each of its own frames).
    static const std::vector<void (AppModel::*)()>& signalsButLevel();
    // Calls `slot` of `receiver` on each of those changes.
    template <typename Receiver, typename Slot>
    void onChangeButLevel(Receiver* receiver, Slot slot)
    {
        for (void (AppModel::*signal)() : signalsButLevel())
            connect(this, signal, receiver, slot);
    }

    // Installed by the delegate: brings the workspace window forward.
    std::function<void()> showWindow;

    Usage& usage() { return *m_usage; }
    InkOverlay& ink() { return *m_ink; }
    ScreenCapture& screen() { return *m_screen; }
    AudioCapture& audio() { return *m_audio; }
    HelperChannel* channel() { return m_channel.get(); }
    double now() const { return m_clock(); }

    static constexpr const char* stoppedText = "Pemblit's local helper stopped. Quit and reopen the app.";
    static constexpr const char* settingsUnreadableText =
        "Could not read Pemblit’s local settings. Re-enter the connection details in Settings.";
    static constexpr const char* unreadableStateText =
        "Pemblit could not read the helper's latest state. What you see may be out of date.";
    static constexpr const char* helperMissingText = "Build the app with scripts/build.sh before opening it.";
    static constexpr const char* noKeyText =
        "This build has no OpenAI key. Add your key in Settings or set PEMBLIT_OPENAI_KEY.";
    static constexpr const char* noProjectText = "Add a project first.";
    static constexpr const char* relaunchFailedText = "Couldn’t reopen Pemblit. Quit and open it again.";

signals:
    void changed();
    void stateChanged();
    void suggestionsChanged();
    void agentsChanged();
    void checkingAgentsChanged();
    void leavingEditsChanged();
    void levelChanged();
    void localErrorChanged();
    void connectingVoiceChanged();
    void listeningChanged();
    void penOnChanged();
    void helperStoppedChanged();
    void editDetailsChanged();
    void selectedTaskIDChanged();
    void settingsOpenChanged();
    void petChanged();
    void reviewEditsChanged();
    void shareUsageChanged();
    void talkShortcutChanged();
    void petOnlyDuringTalkChanged();
    void talkHeldChanged();
    void finishingTalkChanged();
    void recordingTalkShortcutChanged();
    void recordingModifiersChanged();
    void gateChanged();
    void onboardingChanged();

private:
    void publish(void (AppModel::*signal)());
    void stateObserver(const PetState& previous);
    void noteEndedTurns(const PetState& previous);
    void onListeningChanged();
    void reportSetup();
    void sendSettings();
    void startTelemetry();
    void finishOnboarding();
    void saveOnboarded();
    void sendLaunch();
    void launchHelper();
    void installCaptureHooks();
    void installHelperHooks();
    void handleEvent(const pemblit::JSObject& event, const std::string& type);
    void handleState(const pemblit::JSValue& value);
    void handleAudioStart(const QString& id);
    void handleAudioMessage(pemblit::JSObject message);
    bool shortcutHeldNow() const;
    void microphoneStep(const QString& id, bool pushToTalk);
    void abandon(const QString& id);
    void applyPen(bool on);
    void setPenOwner(const std::optional<QString>& owner);
    void setFinishingTalk(std::optional<QString> id);
    void setCheckingAgents(bool on);
    void setHelperStopped(bool on);
    void setGate(const PermissionGate& gate);
    void setOnboarding(bool on);
    void setTalkHeld(bool held);
    void saveSetting(const std::function<void(SavedSettings&)>& change, const char* failureText);
    // Demo mode.
    void loadDemo();
    void addDemoReview();
    void reviewTick();
    void holdDemoPen(bool held);
    void finishDemo(double seconds);
    bool m_demo = false;
    QStringList m_arguments;
    std::string m_helperPath;
    Clock m_clock;
    Scheduler m_scheduler;
    Options m_options;

    PetState m_state = PetState::initial();
    std::vector<std::string> m_suggestions;
    std::map<std::string, AgentReadiness> m_agents;
    bool m_checkingAgents = false;
    std::set<std::string> m_reportedSetups;
    CardExit::Phases m_leavingEdits;
    std::map<std::string, std::string> m_leavingTitles;
    double m_level = 0;
    std::string m_localError;
    bool m_stateErrorShown = false; // unreadableStateText shows for an unreadable state
    std::string m_loggedStateError;
    bool m_connectingVoice = false;
    bool m_listening = false;
    bool m_penOn = false;
    bool m_helperStopped = false;
    // Between start(Start::windowFirst) and finishStart(): the lines sent meanwhile, and whether the
    // settings are to be saved as onboarded.
    std::optional<std::vector<std::string>> m_linesBeforeHelper;
    bool m_onboardedToSave = false;
    bool m_finishPending = false;
    std::optional<EditDetails> m_editDetails;
    std::optional<std::string> m_selectedTaskID;
    bool m_settingsOpen = false;
    Moppetry::BotAvatarType m_pet;
    bool m_reviewEdits = true;
    bool m_shareUsage = true;
    TalkShortcut m_talkShortcut;
    bool m_petOnlyDuringTalk = false;
    bool m_talkHeld = false;
    std::optional<QString> m_finishingTalk;
    bool m_recordingTalkShortcut = false;
    TalkShortcut::Modifiers m_recordingModifiers;
    TalkShortcut::Modifiers m_recordedModifiers;
    QPointer<ShortcutRecorderFilter> m_recorder;

    std::unique_ptr<Usage> m_usage;
    std::shared_ptr<Telemetry> m_telemetry;
    bool m_telemetryInjected = false;
    bool m_receivedState = false;
    bool m_reportedUnreadableState = false;
    bool m_settingBaseline = false;
    bool m_launchPending = false;
    bool m_reportedListening = false;
    bool m_closing = false;
    std::optional<PetTask> m_demoCanceled;
    std::optional<PendingHover> m_pendingHover;
    bool m_demoReviewTicking = false;

    LocalSettings m_settings;
    SavedSettings m_savedSettings;
    std::string m_key;
    PermissionGate m_gate;
    bool m_onboarding = false;
    std::shared_ptr<PermissionStatus> m_permissionStatus;
    std::optional<VoiceRequest> m_voiceRequest;
    std::optional<std::optional<double>> m_demoPenUntil;

    // Weakly held by scheduled work and hooks on other threads.
    std::shared_ptr<AppModel*> m_alive;

    std::unique_ptr<InkOverlay> m_ink;
    std::unique_ptr<ScreenCapture> m_screen;
    std::unique_ptr<HelperChannel> m_channel;
    // Last: its destructor waits for the audio queue, whose hooks post back to this object.
    std::unique_ptr<AudioCapture> m_audio;
};

} // namespace Pemblit
