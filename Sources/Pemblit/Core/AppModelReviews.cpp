// Pending edits under review, and the exit of finished cards.

#include "Pemblit/Core/AppModel.h"

namespace Pemblit {

namespace {

// Approves, pauses, cancels and restores edits that wait for review, and runs the timed exit of
// finished cards. Outside demo mode a review action becomes a message; in demo mode it is played
// out on copies of m_state given to setState. A waiting task holds either sendsAt, a moment in
// milliseconds, or, while paused, sendsIn, the time left. A leaving card goes from holding to
// fading and is then marked gone or erased, and each timer checks the phase again before it acts.
PetTask* pendingTask(PetState& state, const std::string& id)
{
    for (PetTask& t : state.tasks)
        if (t.id == id)
            return t.status == "pending" ? &t : nullptr;
    return nullptr;
}

} // namespace

void AppModel::approvePending(const std::string& id)
{
    m_usage->approved().insert(id);
    if (!m_demo) {
        send(pemblit::JSObject{{"type", "approveTask"}, {"id", id}});
        return;
    }
    if (!pendingTask(m_state, id))
        return;
    // One field at a time, each stored: the observer sees what the engine would publish.
    auto step = [&](const std::function<void(PetTask&)>& change) {
        // Each step copies the latest m_state, so it builds on the change stored by the step
        // before.
        PetState s = m_state;
        for (PetTask& t : s.tasks)
            if (t.id == id) {
                change(t);
                break;
            }
        setState(std::move(s));
    };
    // From here on pendingTask no longer finds the task, which is why step looks it up by id
    // alone.
    step([](PetTask& t) { t.status = "queued"; });
    step([](PetTask& t) { t.sendsAt.reset(); });
    step([](PetTask& t) { t.paused.reset(); });
    step([](PetTask& t) { t.sendsIn.reset(); });
    step([](PetTask& t) { t.review.reset(); });
}

void AppModel::hoverPending(const PendingHover& hover, bool hovering)
{
    if (hovering) {
        if (m_pendingHover == hover)
            return;
        // Moving straight from one card to another resumes the first before the second is paused,
        // so the first does not stay paused if its leave event comes late or not at all.
        if (m_pendingHover)
            pausePending(m_pendingHover->id, false);
        m_pendingHover = hover;
        pausePending(hover.id, true);
    } else if (m_pendingHover == hover) {
        // Only the card now hovered may end the hover; a late leave from an earlier card is
        // ignored and does not resume this one.
        m_pendingHover.reset();
        pausePending(hover.id, false);
    }
}

void AppModel::pausePending(const std::string& id, bool paused)
{
    if (paused)
        m_usage->paused().insert(id);
    if (!m_demo) {
        send(pemblit::JSObject{{"type", paused ? "pauseTask" : "resumeTask"}, {"id", id}});
        return;
    }
    PetState s = m_state;
    PetTask* task = pendingTask(s, id);
    if (!task)
        return;
    double t = now();
    if (paused) {
        // A task that is already paused, has no send time or is already due is left alone, so the
        // time left stored below is above zero.
        if (task->paused.value_or(false) || !task->sendsAt || *task->sendsAt <= t)
            return;
        // The time left replaces the deadline: with sendsAt 10000 at time 8200, sendsIn becomes
        // 1800, and resuming at 15000 sets sendsAt to 16800.
        task->sendsIn = *task->sendsAt - t;
        task->sendsAt.reset();
        task->paused = true;
    } else {
        if (!task->paused.value_or(false) || !task->sendsIn)
            return;
        task->sendsAt = t + *task->sendsIn;
        task->paused.reset();
        task->sendsIn.reset();
    }
    setState(std::move(s));
}

void AppModel::cancelPending(const std::string& id)
{
    if (!m_demo) {
        send(pemblit::JSObject{{"type", "cancelTask"}, {"id", id}});
        return;
    }
    PetState s = m_state;
    auto at = std::find_if(s.tasks.begin(), s.tasks.end(), [&](const PetTask& t) { return t.id == id; });
    if (at == s.tasks.end() || at->status != "pending")
        return;
    // Copied before the erase, which invalidates the iterator.
    PetTask removed = *at;
    s.tasks.erase(at);
    setState(std::move(s));
    // The state's canceled entry is built from just an id and an end time, so the whole task is
    // kept here for undoCancel.
    m_demoCanceled = removed;
    // now() counts in milliseconds and after() takes seconds, so 4000 here and 4.0 below are the
    // same span.
    double until = now() + 4000;
    PetState c = m_state;
    c.canceled = CanceledEdit{id, until};
    setState(std::move(c));
    after(4.0, [this, id, until] {
        // Both id and end time must match: a later cancel replaces the entry, and this older timer
        // must not clear it early.
        if (m_state.canceled && m_state.canceled->id == id && m_state.canceled->until == until) {
            PetState cleared = m_state;
            cleared.canceled.reset();
            setState(std::move(cleared));
            m_demoCanceled.reset();
        }
    });
}

void AppModel::undoCancel()
{
    if (!m_state.canceled)
        return;
    std::string id = m_state.canceled->id;
    m_usage->restored().insert(id);
    m_usage->resolved(id, "undo", true);
    if (!m_demo) {
        send(pemblit::JSObject{{"type", "restoreTask"}, {"id", id}});
        return;
    }
    if (!m_demoCanceled || m_demoCanceled->id != id)
        return;
    PetState s = m_state;
    s.canceled.reset();
    setState(std::move(s));
    PetTask task = *m_demoCanceled;
    m_demoCanceled.reset();
    // The task gets a full new delay, 3000 if none is set, and not what was left when it was
    // cancelled.
    task.sendsAt = now() + m_state.reviewDelay.value_or(3000);
    task.paused.reset();
    task.sendsIn.reset();
    PetState r = m_state;
    double created = task.createdAt.value_or(0);
    // Finds the first task created later, to restore the order: a task created at 20 goes between
    // 10 and 30. If there is none, it goes to the end.
    auto place = std::find_if(r.tasks.begin(), r.tasks.end(), [&](const PetTask& t) {
        return task.createdAt ? t.createdAt.value_or(0) > created : t.createdAt.value_or(0) > 0;
    });
    r.tasks.insert(place, task);
    setState(std::move(r));
}

// While a card is leaving, the title stored by leave wins, so its text does not change during the
// exit.
std::string AppModel::petTitle(const PetTask& task) const
{
    auto frozen = m_leavingTitles.find(task.id);
    return frozen != m_leavingTitles.end() ? frozen->second : task.petTitle();
}

void AppModel::setLeavingEdits(CardExit::Phases phases)
{
    // Titles without a phase are dropped; erase returns the next entry, which keeps the loop
    // valid.
    for (auto title = m_leavingTitles.begin(); title != m_leavingTitles.end();)
        title = phases.count(title->first) ? std::next(title) : m_leavingTitles.erase(title);
    m_leavingEdits = std::move(phases);
    publish(&AppModel::leavingEditsChanged);
}

void AppModel::leave(const PetTask& task, double seconds)
{
    m_leavingTitles[task.id] = task.petTitle();
    m_leavingEdits[task.id] = CardExit::Phase::holding;
    publish(&AppModel::leavingEditsChanged);
    // The timer may fire after the model is gone; the weak pointer then fails to lock and nothing
    // is touched.
    std::weak_ptr<AppModel*> weak = m_alive;
    std::string id = task.id;
    scheduleExit(seconds, [weak, id] {
        if (auto alive = weak.lock())
            (*alive)->fade(id);
    });
}

void AppModel::fade(const std::string& id)
{
    auto entry = m_leavingEdits.find(id);
    // The card may have been removed or moved on while the timer ran, so only one still holding
    // starts to fade.
    if (entry == m_leavingEdits.end() || entry->second != CardExit::Phase::holding)
        return;
    entry->second = CardExit::Phase::fading;
    publish(&AppModel::leavingEditsChanged);
    std::weak_ptr<AppModel*> weak = m_alive;
    scheduleExit(0.3, [weak, id] {
        auto alive = weak.lock();
        if (!alive)
            return;
        AppModel* self = *alive;
        auto e = self->m_leavingEdits.find(id);
        if (e == self->m_leavingEdits.end() || e->second != CardExit::Phase::fading)
            return;
        // An open task keeps its entry, marked gone. If it is closed or no longer exists, the
        // entry and its stored title are dropped together.
        const PetTask* task = self->m_state.findTask(id);
        if (task && task->isOpen()) {
            e->second = CardExit::Phase::gone;
        } else {
            self->m_leavingEdits.erase(e);
            self->m_leavingTitles.erase(id);
        }
        self->publish(&AppModel::leavingEditsChanged);
    });
}

} // namespace Pemblit
