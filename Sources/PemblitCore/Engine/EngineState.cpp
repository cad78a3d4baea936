// The published state object and the read-only task and review details.

#include "PemblitCore/Engine/Engine.h"
#include "PemblitCore/Engine/EngineRules.h"

#include "PemblitCore/JS/JSPath.h"
#include "PemblitCore/JS/JSSort.h"
#include "PemblitCore/Prompts/Queue.h"

namespace pemblit {

using namespace EngineRules;

JSObject Engine::state() const
{
    static const std::set<JSString> hidden{"contexts", "prompt", "promptImages"};
    std::vector<JSValue> taskEntries;
    taskEntries.reserve(tasks.size());
    for (const Ref& task : tasks) {
        const JSValue contexts = (*task)["contexts"];
        JSObject entry = task->object.without(hidden);
        const JSValue length = contexts.isNullish() ? JSValue() : contexts["length"];
        entry.set("references", length.isNullish() ? JSValue(0) : length);
        entry.set("hasPrompt", (*task)["prompt"].truthy());
        const JSValue id = (*task)["id"];
        if (previewTitles.has(id)) entry.set("previewTitle", previewTitles.get(id));
        if ((*task)["status"].isText("pending")) {
            const std::vector<JSValue> list =
                contexts.isArray() ? contexts.arrayValue()->elements() : std::vector<JSValue>();
            entry.set("review", reviewDetails(list));
        }
        taskEntries.emplace_back(std::move(entry));
    }

    std::vector<JSValue> projectEntries;
    projectEntries.reserve(projects.size());
    for (const Ref& owner : projects) {
        JSObject entry;
        for (const char* field : {"id", "cwd", "name"}) {
            const JSValue value = (*owner)[field];
            if (!value.isUndefined()) entry.set(field, value);
        }
        JSValue agent = (*owner)["agent"];
        if (agent.isNullish()) agent = (*config)["agent"];
        entry.set("agent", agent.isNullish() ? JSValue::null() : agent);
        projectEntries.emplace_back(std::move(entry));
    }

    std::vector<JSValue> modelEntries;
    modelEntries.reserve(models.size());
    for (const AgentModel& model : models)
        modelEntries.push_back(model.value());

    JSObject published = config->object;
    const Ref chosen = project(activeProjectId);
    const JSValue cwd = chosen ? (*chosen)["cwd"] : JSValue();
    published.set("cwd", cwd.isNullish() ? JSValue("") : cwd);

    JSObject result;
    result.set("tasks", JSValue(std::move(taskEntries)));
    result.set("reviewDelay", reviewDelay);
    if (!canceled.empty()) {
        const auto& last = canceled.entries.back();
        result.set("canceled", JSObject{{"id", last.key}, {"until", last.value.until}});
    }
    result.set("projects", JSValue(std::move(projectEntries)));
    result.set("activeProjectId", activeProjectId);
    result.set("models", JSValue(std::move(modelEntries)));
    result.set("claudeReady", claudeReady);
    result.set("config", published);
    result.set("listening", listening);
    result.set("connected", connected);
    result.set("partial", partial);
    const JSValue partialId = partialVoiceRequestId();
    if (!partialId.isUndefined()) result.set("partialVoiceRequestId", partialId);
    result.set("status", status);
    result.set("error", m_error);
    result.set("hasKey", key.truthy());
    return result;
}

JSValue Engine::partialVoiceRequestId() const
{
    if (partial.isEmpty() || !voiceRequest || !listening || stoppingVoice) return JSValue();
    std::vector<JSValue> targets;
    for (const auto& [order, projectId] : destinations.pairs())
        targets.push_back(projectId);
    if (pushToTalk && pushToTalk->projectId.truthy()) targets.push_back(pushToTalk->projectId);
    if (targets.empty()) return JSValue();
    for (const JSValue& target : targets)
        if (!sameId(target, activeProjectId)) return JSValue();
    return voiceRequest->id;
}

JSValue Engine::capture(const JSValue& path) const
{
    const JSString* text = path.stringValue();
    if (!text || !text->endsWith(".jpg")) return JSValue();
    if (JSPath::dirname(*text) != capturesFolder()) return JSValue();
    return path;
}

JSObject Engine::reviewDetails(const std::vector<JSValue>& contexts) const
{
    std::vector<JSValue> marks;
    double screenshots = 0;
    for (const JSValue& context : contexts) {
        if (context["kind"].isText("mark")) marks.push_back(context);
        if (context["kind"].isText("screen")) screenshots += 1;
    }
    const std::vector<JSValue> sorted = jsSorted(marks, [](const JSValue& a, const JSValue& b) {
        return a["number"].toNumber() - b["number"].toNumber();
    });
    std::vector<JSValue> entries;
    for (const JSValue& mark : sorted) {
        JSObject entry{{"number", mark["number"]}};
        const JSValue shape = mark["shape"];
        const JSValue name =
            Queue::PropertyRead::read(Queue::shapeNames(), shape.isNullish() ? JSValue("other") : shape)
                .value();
        if (!name.isUndefined()) entry.set("shape", name);
        entry.set("heading",
                  Queue::markHeading(Context(mark.objectValue() ? *mark.objectValue() : JSObject())));
        const JSValue image = capture(mark["imagePath"]);
        if (!image.isUndefined()) entry.set("imagePath", image);
        entries.emplace_back(std::move(entry));
    }
    return JSObject{{"marks", JSValue(std::move(entries))}, {"screenshots", screenshots}};
}

JSValue Engine::taskDetails(const JSValue& id) const
{
    Ref found;
    for (const Ref& task : tasks)
        if (sameId((*task)["id"], id)) {
            found = task;
            break;
        }
    if (!found) return JSValue::null();

    JSObject payload{{"id", id}};
    const JSValue prompt = (*found)["prompt"];
    if (!prompt.isUndefined()) payload.set("prompt", prompt);

    const JSValue images = (*found)["promptImages"];
    if (const JSArray* list = images.arrayValue()) {
        std::vector<JSValue> entries;
        for (const JSValue& image : *list) {
            JSObject entry;
            for (const char* field : {"group", "role", "label"}) {
                const JSValue value = image[field];
                if (!value.isUndefined()) entry.set(field, value);
            }
            const JSValue checked = capture(image["path"]);
            if (!checked.isUndefined()) entry.set("imagePath", checked);
            entries.emplace_back(std::move(entry));
        }
        payload.set("images", JSValue(std::move(entries)));
    } else if (!images.isNullish()) {
        throw JSError("task.promptImages?.map is not a function");
    }

    const JSValue contexts = (*found)["contexts"];
    std::vector<JSValue> attachments;
    if (const JSArray* list = contexts.arrayValue()) {
        for (size_t index = 0; index < list->size(); ++index) {
            const JSValue& context = (*list)[index];
            JSObject entry{{"index", static_cast<double>(index)}};
            if (context["kind"].isText("mark")) {
                entry.set("kind", "mark");
                entry.set("number", context["number"]);
            }
            entry.set("title", context["title"]);
            entry.set("imagePath", capture(context["imagePath"]));
            attachments.emplace_back(std::move(entry));
        }
    } else if (!contexts.isNullish()) {
        throw JSError("(task.contexts ?? []).map is not a function");
    }
    payload.set("attachments", JSValue(std::move(attachments)));
    return payload;
}

} // namespace pemblit
