/*
 * Answers small questions about loosely typed tasks, contexts, agent choices and errors for the
 * engine's methods. The functions share no changing state: they read the values passed in and
 * return a new result. Missing or wrongly typed fields mostly lead to an empty list or false, so
 * saved data of an odd shape does not stop the caller. The image path functions build on one
 * another, from single contexts up to a whole task, and decide which files are cleared away with
 * an edit.
 */
#include "PemblitCore/Engine/EngineRules.h"

#include "PemblitCore/JS/JSOperators.h"

#include <string>

namespace pemblit::EngineRules {

namespace {

// Fields of a context that can name an image file. Both context overloads of capturePaths() read
// this list, so a key added here reaches both.
constexpr const char* imageKeys[] = {"imagePath", "framePath", "plainPath"};

} // namespace

// Strict comparison, so 1 and "1" are different ids. Arrays and objects match nothing, not even
// themselves.
bool sameId(const JSValue& a, const JSValue& b)
{
    if (a.isArray() || a.isObject() || b.isArray() || b.isObject()) return false;
    return a.strictEquals(b);
}

bool isClaude(const JSValue& choice)
{
    const JSValue agent = choice["agent"];
    return agent.isText("claude");
}

// A folder stored on the task wins over the project's current one. The owner is read only when
// none is stored, and must not be null then.
JSString taskFolder(const JSRefPtr& task, const JSRefPtr& owner)
{
    const JSValue stored = (*task)["projectFolder"];
    return (stored.isNullish() ? (*owner)["cwd"] : stored).jsString();
}

// An element that is not an object becomes an empty context instead of being skipped, so positions
// still match the stored array.
std::vector<Context> taskContexts(const JSRefPtr& task)
{
    std::vector<Context> list;
    if (!task) return list;
    if (const JSValue arrayHeld = (*task)["contexts"]; const JSArray* array = arrayHeld.arrayValue())
        for (const JSValue& element : *array)
            list.emplace_back(element.objectValue() ? *element.objectValue() : JSObject());
    return list;
}

// One context can give up to three paths. Elements that are not objects and fields that are not
// strings are passed over, and repeated paths are kept.
std::vector<JSString> capturePaths(const std::vector<JSValue>& contexts)
{
    std::vector<JSString> paths;
    for (const JSValue& context : contexts) {
        if (!context.isObject()) continue;
        for (const char* key : imageKeys)
            if (const JSValue held = context[key]; const JSString* path = held.stringValue())
                paths.push_back(*path);
    }
    return paths;
}

std::vector<JSString> capturePaths(const std::vector<Context>& contexts)
{
    std::vector<JSString> paths;
    for (const Context& context : contexts)
        for (const char* key : imageKeys)
            if (const JSValue* held = context.object.find(key))
                if (const JSString* path = held->stringValue()) paths.push_back(*path);
    return paths;
}

// Joins the paths from the contexts with those of the prompt images. A task with neither gives an
// empty list.
std::vector<JSString> capturePaths(const JSValue& task)
{
    std::vector<JSString> paths;
    if (const JSValue held = task["contexts"]; const JSArray* contexts = held.arrayValue())
        paths = capturePaths(contexts->elements());
    if (const JSValue held = task["promptImages"]; const JSArray* images = held.arrayValue())
        for (const JSValue& image : *images)
            if (image.isObject())
                if (const JSValue pathHeld = image["path"]; const JSString* path = pathHeld.stringValue())
                    paths.push_back(*path);
    return paths;
}

// Several marks can belong to one request, so each id is returned once: marks with r1, r1 and r2
// give r1 and r2.
std::vector<JSValue> markRequests(const JSRefPtr& task)
{
    std::vector<JSValue> ids;
    if (!task) return ids;
    if (const JSValue held = (*task)["contexts"]; const JSArray* contexts = held.arrayValue())
        for (const JSValue& context : *contexts)
            if (const JSValue kind = context["kind"];
                kind.isText("mark"))
                ids.push_back(context["requestId"]);
    return jsUnique(ids);
}

// Looks at the error's code first, then at nested status codes, and at the message text last.
bool isCodexSignedOut(const JSValue& error)
{
    if (!error.isObject()) return false;
    const JSValue info = error["codexErrorInfo"];
    if (info.isText("unauthorized")) return true;
    // The status sits one level down under a key that is not fixed, so each value is checked:
    // {"x": {"httpStatusCode": 401}} counts as signed out.
    if (const JSObject* object = info.objectValue()) {
        bool unauthorized = false;
        object->forEach([&](const JSString&, const JSValue& value) {
            const JSValue code = value["httpStatusCode"];
            unauthorized = unauthorized || (code.isNumber() && *code.numberValue() == 401);
        });
        if (unauthorized) return true;
    }
    for (const char* field : {"message", "additionalDetails"})
        if (const JSValue textHeld = error[field]; const JSString* text = textHeld.stringValue())
            if (text->includes("Missing bearer or basic authentication")) return true;
    return false;
}

// Replaces each run that starts with "sk-" and at least one key character, so "key sk-ab_1."
// becomes "key [redacted]." with the full stop kept. A bare "sk-" at the end of the text stays as
// it is.
JSString redacted(const JSString& text)
{
    auto keyUnit = [](char16_t unit) {
        return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z') || (unit >= u'0' && unit <= u'9') ||
               unit == u'_' || unit == u'-';
    };
    const std::u16string_view units = text.view();
    std::u16string out;
    out.reserve(units.size());
    size_t i = 0;
    while (i < units.size()) {
        if (i + 3 < units.size() && units[i] == u's' && units[i + 1] == u'k' && units[i + 2] == u'-' &&
            keyUnit(units[i + 3])) {
            // The run lasts until the first character that cannot be part of a key, and copying
            // goes on from there.
            size_t end = i + 3;
            while (end < units.size() && keyUnit(units[end]))
                ++end;
            out += u"[redacted]";
            i = end;
            continue;
        }
        out.push_back(units[i++]);
    }
    return JSString(out);
}

// Drops the value but not the outcome: with no failure handler given, a rejection passes through
// to the new promise.
JSPromise<void> awaited(const JSPromise<JSRefPtr>& promise)
{
    return promise.then([](const JSRefPtr&) {});
}

JSPromise<void> awaited(const JSPromise<void>& promise)
{
    return promise.then([] {});
}

} // namespace pemblit::EngineRules
