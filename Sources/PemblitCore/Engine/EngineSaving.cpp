// Saving the session file and deleting capture files that nothing refers to any more.

#include "PemblitCore/Engine/Engine.h"
#include "PemblitCore/Engine/EngineRules.h"

#include "PemblitCore/JS/JSON.h"
#include "PemblitCore/JS/JSOperators.h"
#include "PemblitCore/JS/JSPath.h"
#include "PemblitCore/Prompts/Queue.h"
#include "PemblitCore/Saving/SessionStore.h"

#include <algorithm>
#include <unordered_set>

namespace pemblit {

using namespace EngineRules;

namespace {

constexpr size_t savedTasks = 200;

} // namespace

JSPromise<void> Engine::save()
{
    // The final save is the last; a late caller finds it done.
    if (finalSaveStarted) return JSPromise<void>::resolved(loop);
    const Ref configBox = config;
    const std::vector<Ref> projectBoxes = projects;
    const JSValue activeId = activeProjectId;
    const size_t first = tasks.size() > savedTasks ? tasks.size() - savedTasks : 0;
    const std::vector<Ref> taskBoxes(tasks.begin() + static_cast<std::ptrdiff_t>(first), tasks.end());
    std::vector<JSString> taken = std::move(removedCaptures);
    removedCaptures.clear();
    // Finished tasks beyond the saved ones are gone after a restart: their files go too.
    std::vector<const JSRef*> trimmedBoxes;
    const std::vector<JSString> trimmed = trimmedCaptures(trimmedBoxes);

    const JSPromise<void> previous = saving ? *saving : JSPromise<void>::resolved(loop);
    JSPromise<void> step = previous.thenFlat(
        [this, configBox, projectBoxes, activeId, taskBoxes] {
            return writeSession(configBox, projectBoxes, activeId, taskBoxes);
        },
        [this, configBox, projectBoxes, activeId, taskBoxes](std::exception_ptr) {
            return writeSession(configBox, projectBoxes, activeId, taskBoxes);
        });
    saving = step;
    if (!taken.empty() || !trimmed.empty()) {
        step.observe([this, taken, trimmed, trimmedBoxes](const JSPromise<void>::Result& written) {
            if (written.ok()) {
                deleteCaptures(taken);
                if (!trimmed.empty()) deleteCaptures(trimmed, savedTasks);
                m_trimmed.insert(trimmedBoxes.begin(), trimmedBoxes.end());
                return;
            }
            std::vector<JSString> again = taken;
            again.insert(again.end(), removedCaptures.begin(), removedCaptures.end());
            removedCaptures = std::move(again);
        });
    }
    return step.then([] {});
}

std::vector<JSString> Engine::trimmedCaptures(std::vector<const JSRef*>& boxes)
{
    const size_t first = tasks.size() > savedTasks ? tasks.size() - savedTasks : 0;
    std::set<const JSRef*> present;
    std::vector<JSString> paths;
    for (size_t i = 0; i < tasks.size(); ++i) {
        const JSRef* box = tasks[i].get();
        present.insert(box);
        // An unfinished task still needs its images; each old task is cleaned up once.
        if (i >= first || !Queue::isTerminal((*tasks[i])["status"]) || m_trimmed.count(box)) continue;
        boxes.push_back(box);
        for (const JSString& path : capturePaths(tasks[i]->value()))
            paths.push_back(path);
    }
    // Forget tasks that left the list, so a new box at the same address is not skipped.
    for (auto it = m_trimmed.begin(); it != m_trimmed.end();)
        it = present.count(*it) ? std::next(it) : m_trimmed.erase(it);
    return paths;
}

JSPromise<void> Engine::writeSession(const Ref& configBox, const std::vector<Ref>& projectBoxes,
                                     const JSValue& activeId, const std::vector<Ref>& taskBoxes)
{
    std::vector<JSValue> projectValues;
    projectValues.reserve(projectBoxes.size());
    for (const Ref& box : projectBoxes)
        projectValues.push_back(box->value());
    std::vector<JSValue> taskValues;
    taskValues.reserve(taskBoxes.size());
    for (const Ref& box : taskBoxes)
        taskValues.push_back(box->value());
    const JSObject document{{"config", configBox->value()},
                            {"projects", JSValue(std::move(projectValues))},
                            {"activeProjectId", activeId},
                            {"tasks", JSValue(std::move(taskValues))}};
    std::u16string text;
    JSON::write(JSValue(document), text);
    const JSString content(text);
    const std::string bytes = content.utf8();
    // A session file we could neither read nor copy aside is never saved over: this run's work goes
    // to a sibling of its own instead, so nothing is lost either way.
    const JSString path = sessionKept ? SessionStore::unsavedPath(directory) : SessionStore::path(directory);
    const JSString next = path + JSString(".next");
    return files->writeFile(next, HelperFiles::Bytes(bytes.begin(), bytes.end()), 0600, true, content)
        .thenFlat([this, next, path] { return files->rename(next, path); })
        .thenFlat([this] {
            JSPromise<void> synced(loop);
            files->openForReading(directory).observe([this, synced](const JSPromise<int32_t>::Result& opened) {
                if (!opened.ok()) return synced.resolve();
                const int32_t descriptor = opened.value();
                files->sync(descriptor).observe([this, synced, descriptor](const JSPromise<void>::Result&) {
                    files->close(descriptor).observe([synced](const JSPromise<void>::Result&) { synced.resolve(); });
                });
            });
            return synced;
        });
}

JSPromise<void> Engine::deleteCaptures(const std::vector<JSString>& paths)
{
    return deleteCaptures(paths, 0);
}

JSPromise<void> Engine::deleteCaptures(const std::vector<JSString>& paths, size_t keptTasksFrom)
{
    // keptTasksFrom > 0: only the newest that many finished tasks keep their files.
    std::unordered_set<JSString> kept;
    const size_t first = keptTasksFrom && tasks.size() > keptTasksFrom ? tasks.size() - keptTasksFrom : 0;
    for (size_t i = 0; i < tasks.size(); ++i) {
        if (i < first && Queue::isTerminal((*tasks[i])["status"])) continue;
        for (const JSString& path : capturePaths(tasks[i]->value()))
            kept.insert(path);
    }
    if (!closing) {
        for (const JSString& path : heldCaptures())
            kept.insert(path);
    }
    const JSString folder = capturesFolder();
    std::vector<JSValue> given(paths.begin(), paths.end());
    std::vector<JSPromise<void>> removals;
    for (const JSValue& candidate : jsUnique(given)) {
        const JSString path = *candidate.stringValue();
        if (kept.count(path)) continue;
        removals.push_back(files->removeCapture(path, folder));
    }
    if (removals.empty()) return JSPromise<void>::resolved(loop);
    JSPromise<void> result(loop);
    auto left = std::make_shared<size_t>(removals.size());
    for (const JSPromise<void>& removal : removals)
        removal.observe([result, left](const JSPromise<void>::Result&) {
            if (--*left == 0) result.resolve();
        });
    return result;
}

JSString Engine::capturesFolder() const { return JSPath::join(directory, "captures"); }

std::vector<JSString> Engine::heldCaptures() const
{
    std::vector<JSString> paths;
    for (const Canceled& entry : canceled.values())
        for (const JSString& path : capturePaths(entry.task->value()))
            paths.push_back(path);
    for (const std::vector<Context>* list : {&contextList, &markList})
        for (const JSString& path : capturePaths(*list))
            paths.push_back(path);
    return paths;
}

} // namespace pemblit
