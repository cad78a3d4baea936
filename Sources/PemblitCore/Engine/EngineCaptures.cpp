// Which capture files a context list or a task refers to, and which voice requests' marks a
// task holds.

#include "PemblitCore/Engine/Engine.h"

#include "PemblitCore/JS/JSOperators.h"

namespace pemblit {

namespace {

// Gathers capture file paths and mark request ids from contexts, and changes no engine state in
// doing so. The overload for a whole task sends its contexts through the overload for plain
// values, then appends the paths of its prompt images. Paths come out in list order and, within
// one context, in the order of these keys; a path named twice is returned twice.
constexpr const char* imageKeys[] = {"imagePath", "framePath", "plainPath"};

} // namespace

std::vector<JSString> Engine::capturePaths(const std::vector<JSValue>& contexts)
{
    std::vector<JSString> paths;
    for (const JSValue& context : contexts) {
        if (!context.isObject()) continue;
        // The value under the key is kept in a named variable because path points to the string it
        // holds.
        for (const char* key : imageKeys)
            if (const JSValue held = context[key]; const JSString* path = held.stringValue())
                paths.push_back(*path);
    }
    return paths;
}

std::vector<JSString> Engine::capturePaths(const std::vector<Context>& contexts)
{
    std::vector<JSString> paths;
    for (const Context& context : contexts)
        for (const char* key : imageKeys)
            if (const JSValue* held = context.object.find(key))
                if (const JSString* path = held->stringValue()) paths.push_back(*path);
    return paths;
}

// A part that is not an array adds nothing, so a task without prompt images yields just the paths
// of its contexts.
std::vector<JSString> Engine::capturePaths(const JSValue& task)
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

std::vector<JSValue> Engine::markRequests(const Ref& task)
{
    std::vector<JSValue> ids;
    if (!task) return ids;
    if (const JSValue held = (*task)["contexts"]; const JSArray* contexts = held.arrayValue())
        for (const JSValue& context : *contexts)
            if (const JSValue kind = context["kind"];
                kind.isString() && *kind.stringValue() == JSString("mark"))
                ids.push_back(context["requestId"]);
    // A request with several marks is reported once: marks of requests 4, 4 and 7 give 4 and 7.
    return jsUnique(ids);
}

} // namespace pemblit
