#pragma once

// Engine: the helper's heart. It owns the projects, the task list, the voice-request state
// and the coding-agent clients, runs one agent turn at a time and reports to its listeners
// through EngineEvent values. Everything runs on one JSLoop; asynchronous results are
// JSPromises and records are JSObjects shared through JSRef boxes.
//
// Only the operations are public: the application's requests as the line endpoint hands them
// on, loading, saving and closing, the queue, and what the application is shown. The state and
// the steps between operations are private; the pure rules several engine files share are in
// EngineRules.h. `contexts` and `marks` change only through setContexts/setMarks, which
// release the capture files that the new list no longer refers to; the error text changes
// only through setError, which redacts service keys.
//
// The loop must outlive the engine. Callbacks registered on the clients, timers and posted
// tasks hold the engine weakly; promise reactions assume the engine is alive while the
// loop runs them, so drain the loop before destroying it.

#include "PemblitCore/Engine/AgentDefaults.h"
#include "PemblitCore/Engine/EngineEvent.h"
#include "PemblitCore/Engine/EngineMap.h"
#include "PemblitCore/Engine/JSRef.h"
#include "PemblitCore/Suggestions/ProjectSuggestions.h"
#include "PemblitCore/Clients/AgentStatus.h"
#include "PemblitCore/Clients/ClaudeClient.h"
#include "PemblitCore/Clients/CodexClient.h"
#include "PemblitCore/Engine/Shell/HelperFiles.h"
#include "PemblitCore/Engine/Shell/LoopSeams.h"
#include "PemblitCore/Clients/VoiceClient.h"
#include "PemblitCore/JS/JSLoop.h"
#include "PemblitCore/JS/JSMap.h"
#include "PemblitCore/JS/JSPromise.h"
#include "PemblitCore/Models/Context.h"
#include "PemblitCore/Models/EditOperation.h"
#include "PemblitCore/Models/SourceExcerpt.h"
#include "PemblitCore/Models/SourceKind.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <variant>
#include <vector>

namespace pemblit {

class Engine {
public:
    using Ref = JSRefPtr;
    using Excerpts = std::vector<SourceExcerpt>;
    using Listener = std::function<void(const EngineEvent&)>;
    using Summarizer = LoopSeams::Summarizer;
    using SourceLookup = LoopSeams::SourceLookup;
    using SuggestionFinder = std::function<std::vector<JSString>(const std::vector<ProjectSuggestions::Source>&,
                                                                 const std::vector<JSString>&)>;
    // Hands a finished request on to transcript submission: text, contexts, latency, project.
    using Submitter = std::function<JSPromise<void>(const JSString&, const std::vector<Context>&,
                                                    const JSObject&, const JSValue&)>;

    struct PushToTalk {
        JSValue id;
        JSValue expectedMarks;
        JSValue projectId;
        double startedAt = 0;
        std::vector<JSObject> speech;
        bool failed = false;
    };
    struct VoiceRequest {
        JSValue id;
        bool pushToTalk = false;
    };
    struct PreparedConversation {
        JSString key;
        JSValue choice;
        JSPromise<JSValue> value;
    };
    struct Prepared {
        double startedAt = 0;
        JSPromise<Excerpts> sources;
        std::optional<PreparedConversation> conversation;
    };
    struct Spare {
        JSString key;
        JSValue choice;
        JSPromise<JSValue> conversation;
    };
    struct Canceled {
        Ref task;
        double until = 0;
        JSLoop::Timer timer;
    };
    // An opened thread's id, or the promise of a thread still opening.
    using Conversation = std::variant<JSValue, JSPromise<JSValue>>;

    // Every part is required: an engine without its card-title client, source locator, file
    // layer or agent tables would only seem to work.
    struct Options {
        Summarizer summarize;
        SourceLookup lookup;
        std::shared_ptr<HelperFiles> files;
        AgentDefaults agents;
    };

    // The engine's fixed texts and names.
    static const std::set<JSString>& efforts();
    static const JSString& interpreterModel();
    static const JSString& voiceModel();
    static const JSString& codexSignedOut();
    static const JSString& claudeSignedOut();
    static const JSString& noKey();
    static const JSString& invalidKeyCharacter();
    static const JSString& stalledText();
    static const JSString& keptSessionText();
    // A turn whose agent makes no progress for this long is failed and its agent restarted, so
    // one stuck turn cannot hold the queue for good.
    static constexpr double stallLimit = 5 * 60 * 1000;

    Engine(JSString directory, JSLoop& loop, std::shared_ptr<CodexClient> codex,
           std::shared_ptr<ClaudeClient> claude, std::shared_ptr<VoiceClient> voice, Options options);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // --- Listeners and errors ---
    void on(Listener listener);
    // Sends the state to every listener; with `save` also (re)starts the debounced save.
    void publish(bool save);
    static JSString message(const std::exception_ptr& error);
    // Shows the error's text (redacted) and publishes.
    void report(const std::exception_ptr& error);
    const JSString& error() const { return m_error; }
    void clearError() { m_error = JSString(); }

    // --- Loading, saving and closing ---
    JSPromise<void> load();
    JSPromise<void> save();
    // Stops timers and clients, saves a last time and deletes what nothing keeps.
    JSPromise<void> close();
    // Closing has begun (the application's input ended): work in progress may finish, but no
    // agent status check and no connection starts any more.
    void beginClosing() { checksStopped = true; }

    // --- Projects, agents and suggestions ---
    JSPromise<void> connect();
    JSPromise<Ref> addProject(const JSValue& path);
    void selectProject(const JSValue& id);
    JSPromise<void> removeProject(const JSValue& id);
    JSPromise<void> clearEdits(const JSValue& id);
    void setAgent(const JSValue& id, const JSValue& choice);
    JSPromise<void> checkAgents();
    JSPromise<void> refreshModels();
    void suggestProjects();

    // --- Voice requests ---
    void setKey(const JSValue& value);
    JSPromise<void> startListening(const JSValue& id, bool pushToTalk);
    // None when there is nothing to wait for.
    std::optional<JSPromise<void>> stopListening(const JSValue& id, std::optional<double> at,
                                                 bool awaitFinalAudio, const JSValue& marks);
    void beginSpeech(const JSValue& start, const JSValue& id);
    // A chunk of the listening request's audio (base64 text) for the voice client.
    void appendAudio(const JSValue& data);
    void endSpeech(const JSValue& end, const JSValue& lastVoicedAt, const JSValue& id, const JSValue& marks);

    // --- Configuration, screens and marks ---
    JSPromise<void> configure(const JSValue& record, const JSValue& newKey);
    JSPromise<void> addScreen(const JSObject& message);
    JSPromise<void> addMark(const JSObject& message);

    // --- Review and tasks ---
    // The application's review setting; nothing is published.
    void setReview(bool on);
    void approveTask(const JSValue& id);
    void pauseTask(const JSValue& id);
    void resumeTask(const JSValue& id);
    void cancelTask(const JSValue& id);
    void restoreTask(const JSValue& id);
    // Refused while the task is unfinished; settles with the save that drops it.
    JSPromise<void> deleteTask(const JSValue& id);

    // --- The queue ---
    // Starts the first queued task when nothing runs.
    JSPromise<void> pump();
    // Ends the running task with the status and text, then runs the queue on.
    JSPromise<void> finish(const JSString& status, const JSString& text);

    // --- What the application sees ---
    JSObject state() const;
    JSValue taskDetails(const JSValue& id) const;
    // The configuration record as it stands.
    JSObject configuration() const;
    const std::vector<Context>& contexts() const { return contextList; }
    const std::vector<Context>& marks() const { return markList; }
    JSLoop& eventLoop() const { return loop; }

private:
    friend struct EngineProbe; // the tests' and benchmarks' way in (Engine/Tests/EngineProbe.h)

    // --- Events, errors and the loose lists ---
    void emit(const EngineEvent& event);
    // Redacts every key-shaped run before storing.
    void setError(const JSString& text);
    void setContexts(std::vector<Context> list);
    void setMarks(std::vector<Context> list);
    // Releases the capture files of the old list that the new one no longer holds.
    void release(const std::vector<Context>& before, const std::vector<Context>& after);
    // Deletes the files once the routing chain has settled.
    void release(const std::vector<JSString>& paths);
    // Drops the marks of one request from the mark list (through setMarks).
    void dropMarks(const JSValue& requestId);

    // --- Agent notifications ---
    void handleCodex(const JSValue& method, const JSValue& params);
    void handleAttention(const JSString& text);
    void handleDisconnected(const JSString& text);
    std::exception_ptr keyError(const std::exception_ptr& error) const;
    void noteSignedOut(bool codexAgent);
    bool isClaudeTask(const Ref& task) const;

    // --- Voice callbacks and transcript order ---
    void handlePartial(const JSValue& delta);
    void handleTranscript(const JSObject& item);
    void handleVoiceError(const JSError& error);
    void handleVoiceClosed();
    void drainTranscripts();
    void endVoiceRequest();
    void dropThoughts();
    void prepareVoice();
    void resetVoice();
    JSPromise<void> finishListening(double at, bool awaitFinalAudio);
    // Runs `then` once `condition` is false, checking now and then every `interval` ms.
    void waitWhile(double interval, std::function<bool()> condition, std::function<void()> then);
    // Transcripts the voice client or the open push-to-talk request still owes.
    bool voiceWorkOutstanding() const;
    JSValue partialVoiceRequestId() const;

    // --- Transcript submission and marks ---
    JSPromise<void> sendPushToTalk(double at);
    // The engine's own transcript submission, the default of `submitTranscript`.
    JSPromise<void> routeTranscript(const JSString& text, const std::vector<Context>& contexts,
                                    const JSObject& latency, const JSValue& projectId);
    Ref applyOperation(const EditOperation& operation, const std::vector<Context>& contexts,
                       const JSString& source, SourceKind kind, const JSValue& projectId);
    JSPromise<void> updatePreviewTitle(const Ref& task, const std::vector<Context>& contexts);
    bool missingMarks(const JSValue& requestId, double announced) const;
    JSPromise<void> awaitMarks(const JSValue& requestId, double announced);
    void sendThought(const JSObject& item, const JSValue& projectId, const JSValue& thought);
    void settleThought(const JSValue& thought);
    void settleMarks(const JSValue& requestId);
    void setLatency(const Ref& task, const JSString& key, bool onlyIfMissing);

    // --- Projects ---
    Ref project(const JSValue& id) const;
    Ref createProject(const JSValue& folder);
    JSValue agentFor(const Ref& project) const;
    void removeCaptures(const std::vector<Ref>& of);
    JSObject agentsValue() const;
    void keepEarlierUnsaved();

    // --- Conversations and turns ---
    void prepareConversation();
    JSString conversationKey(const Ref& project, const JSValue& choice, const JSObject& schema) const;
    Conversation openConversation(const Ref& project, const JSValue& choice, const JSObject& schema);
    Conversation takeConversation(const Ref& project, const JSValue& choice, const JSObject& schema);
    void releaseSpare();
    JSPromise<JSValue> openedLater(std::function<Conversation()> opener);
    // Releases an agent thread on the agent that the choice names.
    void release(const JSValue& choice, const JSValue& thread);
    // Starts the task's source lookup and, when its agent is ready, its conversation.
    void prepare(const Ref& task);
    void discard(const std::shared_ptr<Prepared>& entry);
    JSPromise<std::pair<JSValue, Excerpts>> all(const JSPromise<JSValue>& thread,
                                                const JSPromise<Excerpts>& sources);
    // The turn step: starts the agent's turn once the conversation and excerpts are ready.
    JSPromise<void> runTurn(const JSValue& thread, const Excerpts& excerpts, const Ref& task,
                            const JSValue& choice, const JSObject& schema, const JSString& folder);
    JSObject schemaFor(const Ref& task) const;
    void watchForStall();
    void stalled(const Ref& task);

    // --- Review countdowns and the undo window ---
    // Starts or restarts a pending task's countdown; callers publish.
    void countDown(const Ref& task, double delay);
    void stopCountdown(const Ref& task);
    Ref pendingTask(const JSValue& id) const;
    // Ends a cancelled task's undo window for good.
    void forget(const JSValue& id);

    // --- Details and captures ---
    JSObject reviewDetails(const std::vector<JSValue>& contexts) const;
    JSValue capture(const JSValue& path) const;
    JSPromise<JSString> storeCapture(const JSValue& data);
    JSPromise<void> deleteCaptures(const std::vector<JSString>& paths);

    JSString directory;
    JSLoop& loop;
    std::shared_ptr<CodexClient> codex;
    std::shared_ptr<ClaudeClient> claude;
    std::shared_ptr<VoiceClient> voice;
    Summarizer summarize;
    SourceLookup lookup;
    std::shared_ptr<HelperFiles> files;
    std::vector<Listener> listeners;
    JSMap previewTitles;
    std::vector<AgentModel> models;
    bool claudeReady = false;
    std::vector<Ref> tasks;
    std::vector<Context> contextList; // screens; assign through setContexts
    std::vector<Context> markList;    // ink marks; assign through setMarks
    JSMap failedMarks;
    JSMap thoughts;
    JSMap thoughtMarks;
    JSPromise<void> thoughtChain;
    int awaitingMarks = 0;
    Ref config;
    JSValue key = JSValue("");
    std::vector<Ref> projects;
    JSValue activeProjectId = JSValue::null();
    JSMap destinations;
    std::shared_ptr<Spare> spare;
    bool review = false;
    double reviewDelay = 3000;
    double undoDelay = 4000;
    EngineMap<JSLoop::Timer> countdowns;
    EngineMap<std::shared_ptr<Prepared>> prepared;
    EngineMap<Canceled> canceled;
    std::vector<JSString> removedCaptures;
    double lastFinishedAt = 0;
    bool listening = false;
    bool connected = false;
    std::optional<AgentStatus> codexStatus;
    std::optional<AgentStatus> claudeStatus;
    SuggestionFinder findSuggestions;
    bool suggesting = false;
    bool suggestAgain = false;
    bool closing = false;
    bool checksStopped = false;
    // The models refresh that the last connection attempt started.
    std::optional<JSPromise<void>> connectRefresh;
    Ref active;
    JSValue activeThread = JSValue::null();
    JSString partial;
    JSValue status = JSValue("Add a project to begin");
    JSPromise<void> routeChain;
    double nextTranscript = 0;
    JSMap transcripts;
    std::optional<JSPromise<void>> connecting;
    std::optional<JSPromise<void>> saving;
    std::optional<JSLoop::Timer> saveTimer;
    std::optional<JSLoop::Timer> stallTimer;
    bool restartCodexWhenGone = false;
    std::shared_ptr<PushToTalk> pushToTalk;
    std::shared_ptr<VoiceRequest> voiceRequest;
    std::optional<JSPromise<void>> stoppingVoice;
    bool voiceWaitsForProject = false;

    // The drivers' shared tables (schemas, Claude's models, Codex's model list).
    AgentDefaults agentDefaults;

    // Transcript submission; `routeTranscript` unless a test puts another one in its place.
    Submitter submitTranscript;

    // Set when the session file exists but could not be used and no copy of it was made: it
    // is then never saved over: saves go to "session.json.unsaved" beside it.
    bool sessionKept = false;

    JSString capturesFolder() const;
    // The files the undo windows of canceled tasks and the screens and marks not yet sent hold.
    std::vector<JSString> heldCaptures() const;
    bool acceptsRequest(const JSValue& requestId) const;
    void trimList(std::vector<Context> list, size_t limit, bool screens);
    JSPromise<void> writeSession(const Ref& configBox, const std::vector<Ref>& projectBoxes,
                                 const JSValue& activeId, const std::vector<Ref>& taskBoxes);
    std::vector<JSString> trimmedCaptures(std::vector<const JSRef*>& boxes);
    JSPromise<void> deleteCaptures(const std::vector<JSString>& paths, size_t keptTasksFrom);
    void runSuggestionSearch();

    template <class F> auto weakly(F body)
    {
        std::weak_ptr<int> token = m_alive;
        return [token, body](auto&&... args) mutable {
            if (token.lock()) body(std::forward<decltype(args)>(args)...);
        };
    }
    // As `weakly`, and nothing once the engine is closing: the waits and pauses of a request
    // that was stopped end with it.
    template <class F> auto whileOpen(F body)
    {
        std::weak_ptr<int> token = m_alive;
        return [this, token, body](auto&&... args) mutable {
            if (token.lock() && !closing) body(std::forward<decltype(args)>(args)...);
        };
    }
    // Set once the final save of close() has begun: nothing publishes or saves after it.
    bool finalSaveStarted = false;

    JSString m_error;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    // Old tasks (beyond the saved 200) whose captures were already queued for deletion.
    std::set<const JSRef*> m_trimmed;
};

} // namespace pemblit
