// Agent notifications and the finishing of a task.

#include "PemblitCore/Engine/Engine.h"
#include "PemblitCore/Engine/EngineRules.h"

#include "PemblitCore/JS/JSON.h"
#include "PemblitCore/JS/JSOperators.h"
#include "PemblitCore/JS/JSPath.h"
#include "PemblitCore/Saving/SessionStore.h"

namespace pemblit {

using namespace EngineRules;

// Applies what the coding agents report to the active task and brings that task to its end.
// handleCodex gathers log, diff, result and changed files on the task until a completed turn or a
// sign-out leads to finish; handleDisconnected gets there when the connection drops. finish clears
// active, so later notifications are dropped until another task takes its place. Claude tasks pass
// through the same handler, with claudeTask keeping Codex sign-out handling away from them.
void Engine::handleCodex(const JSValue& method, const JSValue& params)
{
    // Every notification the drivers deliver has an object; anything else is dropped.
    if (!params.isObject()) return;
    const JSValue threadId = params["threadId"];
    // A notification that names another thread belongs to a different conversation and is ignored;
    // one that names no thread is let through.
    if (threadId.truthy() && !threadId.strictEquals(activeThread)) return;
    if (!active) return;
    // A reference of its own, since finish resets active while this handler may still be using the
    // task.
    const Ref task = active;
    // Anything but an error the agent retries on its own shows that the turn is alive.
    if (!(method.isText("error") && params["willRetry"].truthy())) watchForStall();
    const JSValue turn = params["turn"];
    const JSValue item = params["item"];
    const bool claudeTask = isClaudeTask(task);

    if (method.isText("turn/started")) {
        if (!claudeTask) codex->setTurn(turn["id"].isNullish() ? JSValue::null() : turn["id"]);
        setLatency(task, "turnStartedAt", true);
    } else if (method.isText("item/agentMessage/delta")) {
        const JSString log = (*task)["log"].jsString() + params["delta"].jsString();
        // Keeps the end of the log: at 20005 characters the first 5 are dropped, so long turns do
        // not grow the task without limit.
        task->set("log", log.slice(-20000));
        publish(false);
    } else if (method.isText("turn/diff/updated")) {
        const JSValue diff = params["diff"];
        task->set("diff", diff.isNullish() ? JSValue("") : diff);
        publish(false);
    } else if (method.isText("item/completed") && item["type"].isText("agentMessage")) {
        const JSValue text = item["text"].isNullish() ? (*task)["log"] : item["text"];
        // The raw message serves as the result until a structured answer has set an outcome. After
        // that plain text no longer overwrites it, though another valid structured answer does.
        if (!(*task)["outcome"].truthy()) task->set("result", text);
        JSValue parsed;
        try {
            parsed = JSON::parse(text.jsString());
        } catch (const JSError&) {
            return;
        }
        if (parsed.isNullish()) return;
        const JSValue summary = parsed["summary"];
        const JSValue outcome = parsed["outcome"];
        if (summary.isString() && (outcome.isText("applied") || outcome.isText("noChange"))) {
            task->set("outcome", outcome);
            task->set("result", summary);
            const JSValue title = parsed["title"];
            if ((*task)["sourceKind"].isText("pushToTalk") && title.isString()) {
                // A title of 120 characters is cut to 100, and one of blanks alone becomes
                // undefined instead of an empty title.
                const JSString cut = title.stringValue()->trim().slice(0, 100);
                task->set("resultTitle", cut.isEmpty() ? JSValue() : JSValue(cut));
            }
        }
    } else if (method.isText("item/completed") && item["type"].isText("fileChange") &&
               (item["status"].isUndefined() || item["status"].isText("completed"))) {
        const JSValue projectFolder = (*task)["projectFolder"];
        const JSString folder = projectFolder.isNullish() ? JSString() : projectFolder.jsString();
        std::vector<JSValue> paths;
        if (const JSValue changesHeld = item["changes"]; const JSArray* changes = changesHeld.arrayValue()) {
            for (const JSValue& change : *changes) {
                const JSValue diff = change["diff"];
                // An empty diff means that nothing in the file changed, so its path is not
                // counted.
                if (diff.isText("")) continue;
                const JSValue path = change["path"];
                const JSString* text = path.stringValue();
                // Absolute paths are made relative to the project folder: with /work/app,
                // /work/app/src/a.cpp becomes src/a.cpp. Other paths stay as given.
                if (text && !text->isEmpty() && (*text)[0] == u'/')
                    paths.emplace_back(JSPath::relative(folder, *text));
                else
                    paths.push_back(path);
            }
        }
        // Only the first real change sets the time, so appliedAt keeps marking when edits began to
        // show.
        if (!paths.empty() && (*task)["appliedAt"].isNullish()) {
            task->set("appliedAt", loop.now());
            const JSValue latency = (*task)["latency"];
            if (latency.truthy() && latency["firstChangeAt"].isNullish()) setLatency(task, "firstChangeAt", false);
            publish(false);
        }
        // Earlier files come first and repeats are folded, so a file edited in three steps is
        // listed once.
        std::vector<JSValue> all;
        if (const JSValue knownHeld = (*task)["agentFiles"]; const JSArray* known = knownHeld.arrayValue()) all = known->elements();
        all.insert(all.end(), paths.begin(), paths.end());
        task->set("agentFiles", JSValue(jsUnique(all)));
    } else if (method.isText("turn/completed")) {
        setLatency(task, "turnEndedAt", false);
        codex->setTurn(JSValue::null());
        const JSValue turnStatus = turn["status"];
        // A status other than these two, a missing one included, counts as failed.
        const JSString final = turnStatus.isText("completed")     ? JSString("done")
                               : turnStatus.isText("interrupted") ? JSString("interrupted")
                                                               : JSString("failed");
        JSString text;
        if (!claudeTask && isCodexSignedOut(turn["error"])) {
            text = codexSignedOut();
        } else {
            const JSValue message = turn["error"]["message"];
            text = message.isNullish() ? JSString() : message.jsString();
        }
        if (!claudeTask && text == codexSignedOut()) noteSignedOut(true);
        if (claudeTask && text == claudeSignedOut()) noteSignedOut(false);
        finish(final, text).catchError([this](std::exception_ptr error) { report(error); });
    } else if (method.isText("error")) {
        const JSValue failure = params["error"];
        // Being signed out ends the task at once. Other errors are only shown: the task stays
        // active, as the agent may retry or still complete the turn.
        if (!claudeTask && isCodexSignedOut(failure)) {
            noteSignedOut(true);
            setError(codexSignedOut());
            finish("failed", codexSignedOut()).catchError([this](std::exception_ptr error) { report(error); });
            return;
        }
        const JSValue message = failure["message"];
        setError(message.isNullish() ? JSString("Coding error") : message.jsString());
        publish(false);
    }
}

void Engine::handleAttention(const JSString& text)
{
    setError(message(std::make_exception_ptr(JSError(text))));
    publish(false);
}

void Engine::handleDisconnected(const JSString& text)
{
    connected = false;
    if (restartCodexWhenGone) {
        // The flag is cleared first so that one request gives one restart. Connecting is posted to
        // let this handler finish its cleanup, and closing is tested again because it may be set
        // in between.
        restartCodexWhenGone = false;
        if (!closing) {
            loop.post(weakly([this] {
                if (!closing) connect().catchError([](std::exception_ptr) {});
            }));
        }
    }
    if (spare && spare->choice["agent"].isText("codex")) spare.reset();
    if (!listening && !voiceRequest && !stoppingVoice) voice->stop();
    // A Claude task does not depend on the connection that was lost, so it keeps running.
    if (active && !isClaudeTask(active))
        finish("interrupted", text).catchError([this](std::exception_ptr error) { report(error); });
    // Set after finish, which writes a status of its own and would otherwise hide the reason for
    // the disconnection.
    status = text;
    publish(true);
}

JSPromise<void> Engine::finish(const JSString& finalStatus, const JSString& text)
{
    if (!active) return JSPromise<void>::resolved(loop);
    const Ref task = active;
    task->set("status", finalStatus);
    const double now = loop.now();
    task->set("finishedAt", now);
    lastFinishedAt = now;
    const JSValue agentFiles = (*task)["agentFiles"];
    task->set("changedFiles", agentFiles.isNullish() ? JSValue(JSArray()) : agentFiles);
    previewTitles.remove((*task)["id"]);
    if (finalStatus == JSString("interrupted")) {
        const JSValue result = (*task)["result"];
        // The given text wins over the result so far, and "Stopped." fills in when both are empty.
        // With no text, the result "Half done" and a notice, the task ends with "Half done", a
        // line break and the notice.
        const JSString base = !text.isEmpty() ? text : result.truthy() ? result.jsString() : JSString("Stopped.");
        const JSString notice = SessionStore::partialEditsNotice(task->value());
        std::vector<JSString> pieces;
        if (!base.isEmpty()) pieces.push_back(base);
        if (!notice.isEmpty()) pieces.push_back(notice);
        task->set("result", joined(pieces, "\n"));
    } else if (!text.isEmpty()) {
        task->set("result", text);
    }
    loop.clearTimeout(stallTimer);
    stallTimer.reset();
    // Must come before activeThread is set to null, because the release needs the thread's id.
    if (activeThread.truthy()) release((*task)["agent"], activeThread);
    codex->setTurn(JSValue::null());
    activeThread = JSValue::null();
    active.reset();
    status = listening ? "Listening. Keep going." : "Ready when you are";
    publish(true);
    // Runs last, when active is empty and the ended task has been published, so the next task can
    // take the place.
    pump();
    return JSPromise<void>::resolved(loop);
}

} // namespace pemblit
