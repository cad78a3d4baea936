// The review hold of a new task: its countdown, pause and resume, cancel and the undo window.

#include "PemblitCore/Engine/Engine.h"
#include "PemblitCore/Engine/EngineRules.h"

#include <algorithm>

namespace pemblit {

using namespace EngineRules;

namespace {

// A value that holds no boolean, such as a missing field, counts as false.
bool isTrue(const JSValue& value)
{
    return value.boolValue().value_or(false);
}

bool isPending(const Engine::Ref& task)
{
    const JSValue status = (*task)["status"];
    return status.isText("pending");
}

} // namespace

// Starts or restarts the hold. Any earlier timer for the task is cleared first, so it cannot
// approve the task ahead of time. With the clock at 1000 and a delay of 5000, sendsAt becomes
// 6000.
void Engine::countDown(const Ref& task, double delay)
{
    task->remove("paused");
    task->remove("sendsIn");
    task->set("sendsAt", delay + loop.now());
    const JSValue id = (*task)["id"];
    loop.clearTimeout(countdowns.get(id));
    countdowns.set(id, loop.setTimeout(delay, weakly([this, id] { approveTask(id); })));
}

// Clears the fields of a running and of a paused countdown, so it works from either state.
void Engine::stopCountdown(const Ref& task)
{
    const JSValue id = (*task)["id"];
    loop.clearTimeout(countdowns.get(id));
    countdowns.remove(id);
    task->remove("sendsAt");
    task->remove("paused");
    task->remove("sendsIn");
}

// Returns null once the task has been approved or cancelled, which makes a late timer or a
// repeated call harmless.
Engine::Ref Engine::pendingTask(const JSValue& id) const
{
    for (const Ref& task : tasks)
        if (sameId((*task)["id"], id) && isPending(task)) return task;
    return nullptr;
}

// Only tasks submitted from now on read the setting; pending cards keep their countdowns.
void Engine::setReview(bool on)
{
    review = on;
}

// Reached from the countdown or a direct call, also for a paused task. The status must be queued
// before pump() runs, or pump() would pass the task over.
void Engine::approveTask(const JSValue& id)
{
    const Ref task = pendingTask(id);
    if (!task || closing) return;
    stopCountdown(task);
    task->set("status", "queued");
    setLatency(task, "approvedAt", false);
    for (const JSValue& request : markRequests(task))
        emit(EngineEvent::marks(request, true));
    publish(true);
    pump();
}

void Engine::pauseTask(const JSValue& id)
{
    const Ref task = pendingTask(id);
    if (!task) return;
    const JSValue paused = (*task)["paused"];
    if (isTrue(paused) || closing) return;
    // The remaining time is stored in place of the deadline. With sendsAt at 6000 and the clock at
    // 4500, sendsIn is 1500; resuming at 9000 sets sendsAt to 10500.
    const double left = (*task)["sendsAt"].toNumber() - loop.now();
    // A countdown that has run out (its timer is about to send) is left to finish.
    if (!(left > 0)) return;
    const JSValue taskId = (*task)["id"];
    loop.clearTimeout(countdowns.get(taskId));
    countdowns.remove(taskId);
    task->remove("sendsAt");
    task->set("paused", true);
    task->set("sendsIn", left);
    publish(false);
}

void Engine::resumeTask(const JSValue& id)
{
    const Ref task = pendingTask(id);
    if (!task || closing) return;
    if (!isTrue((*task)["paused"])) return;
    countDown(task, (*task)["sendsIn"].toNumber());
    publish(false);
}

// The task leaves the list at once but is held in canceled for undoDelay. Then either forget()
// drops it or restoreTask() brings it back.
void Engine::cancelTask(const JSValue& id)
{
    const auto found = std::find_if(tasks.begin(), tasks.end(), [&](const Ref& task) {
        return sameId((*task)["id"], id) && isPending(task);
    });
    if (found == tasks.end()) return;
    const Ref task = *found;
    tasks.erase(found);
    stopCountdown(task);
    // Prepared work is given up straight away, since restoreTask() prepares the task afresh.
    discard(prepared.get(id).value_or(nullptr));
    prepared.remove(id);
    const JSLoop::Timer timer = loop.setTimeout(undoDelay, weakly([this, id] { forget(id); }));
    canceled.set(id, Canceled{task, loop.now() + undoDelay, timer});
    for (const JSValue& request : markRequests(task))
        emit(EngineEvent::marks(request, false));
    publish(true);
}

// Ends the undo window, after which the images go too. The record is a copy, so its task is still
// there for the last line once the map entry is gone.
void Engine::forget(const JSValue& id)
{
    const std::optional<Canceled> record = canceled.get(id);
    if (!record) return;
    loop.clearTimeout(record->timer);
    canceled.remove(id);
    previewTitles.remove(id);
    publish(false);
    deleteCaptures(capturePaths(record->task->value()));
}

void Engine::restoreTask(const JSValue& id)
{
    const std::optional<Canceled> record = canceled.get(id);
    if (!record || closing) return;
    loop.clearTimeout(record->timer);
    canceled.remove(id);
    const Ref task = record->task;
    // The project was removed during the undo window, so the task is dropped just as forget()
    // would drop it.
    if (!project((*task)["projectId"])) {
        previewTitles.remove(id);
        publish(false);
        deleteCaptures(capturePaths(task->value()));
        return;
    }
    // Back in creation order; a missing or odd "createdAt" never compares greater.
    const double createdAt = (*task)["createdAt"].toNumber();
    // With tasks created at 1 and 3, one created at 2 goes before the 3. Equal times place the
    // restored task after the other.
    const auto later = std::find_if(tasks.begin(), tasks.end(), [&](const Ref& other) {
        return createdAt < (*other)["createdAt"].toNumber();
    });
    tasks.insert(later, task);
    task->set("status", "pending");
    // The hold starts over with the full delay, not with what was left at the cancel.
    countDown(task, reviewDelay);
    prepare(task);
    for (const JSValue& request : markRequests(task))
        emit(EngineEvent::marksHeld(request));
    publish(true);
}

} // namespace pemblit
