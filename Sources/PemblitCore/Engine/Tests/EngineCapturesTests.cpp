/*
 * Pins down how EngineRules reads capture paths and mark request ids out of loosely typed task
 * JSON. Each table row is parsed, handed to the rule and compared with an ordered list, so order
 * counts as much as content. Values of the wrong shape are expected to drop out quietly rather
 * than throw.
 */
#include "PemblitCore/Engine/EngineRules.h"
#include "PemblitCore/JS/JSON.h"
#include "Support/PlainText.h"

#include <gtest/gtest.h>

using namespace pemblit;

namespace {

using testsupport::utf8;

JSValue parsed(const char* json)
{
    return JSON::parse(JSString(json));
}

TEST(EngineCaptures, CapturePathsOfATask)
{
    struct Case {
        const char* task;
        std::vector<std::string> paths;
    };
    // The order comes from the rule, not from the JSON keys: the third row lists plainPath first,
    // yet i, f, p comes back. Context paths precede prompt image paths.
    const std::vector<Case> cases = {
        {R"({"contexts":"a.jpg","promptImages":["b.jpg"]})", {}},
        {R"({"contexts":[{"imagePath":7},"c.jpg",null]})", {}},
        {R"({"contexts":[{"plainPath":"p","frameData":"x","framePath":"f","imagePath":"i"}]})",
         {"i", "f", "p"}},
        {R"({"contexts":[{"imagePath":"a"},{"framePath":"b"}],"promptImages":[{"path":"c"},{"path":1},"d"]})",
         {"a", "b", "c"}},
        {R"({"promptImages":{"path":"e"}})", {}},
        {R"("not a task")", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.task);
        EXPECT_EQ(utf8(EngineRules::capturePaths(parsed(c.task))), c.paths);
    }
}

TEST(EngineCaptures, CapturePathsOfContextLists)
{
    const JSValue list =
        parsed(R"([{"imagePath":"i","plainPath":"p"},{"framePath":"f"},{"imagePath":["x"]}])");
    EXPECT_EQ(utf8(EngineRules::capturePaths(list.arrayValue()->elements())),
              (std::vector<std::string>{"i", "p", "f"}));
    // The Context overload must agree with the raw elements above, including skipping an imagePath
    // that holds an array.
    std::vector<Context> contexts;
    for (const JSValue& element : *list.arrayValue())
        contexts.emplace_back(*element.objectValue());
    EXPECT_EQ(utf8(EngineRules::capturePaths(contexts)), (std::vector<std::string>{"i", "p", "f"}));
}

TEST(EngineCaptures, MarkRequestsInOrderOfFirstAppearance)
{
    struct Case {
        const char* contexts;
        const char* requests; // JSON array of the ids
    };
    // Ids are compared with their type, so 1 and "1" both stay, while the second b is dropped. In
    // row two a missing id and a null id count as two different ids.
    const std::vector<Case> cases = {
        {R"([{"kind":"mark","requestId":"b"},{"kind":"screen","requestId":"s"},)"
         R"({"kind":"mark","requestId":"a"},{"kind":"mark","requestId":"b"}])",
         R"(["b","a"])"},
        {R"([{"kind":"mark"},{"kind":"mark","requestId":null},{"kind":"Mark","requestId":"x"},"mark"])",
         R"([null,null])"},
        {R"([{"kind":"mark","requestId":1},{"kind":"mark","requestId":"1"}])", R"([1,"1"])"},
        {R"({"kind":"mark","requestId":"a"})", "[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contexts);
        const JSRefPtr task = JSRef::make(JSObject{{"contexts", parsed(c.contexts)}});
        const std::vector<JSValue> ids = EngineRules::markRequests(task);
        // JSON writes undefined array elements as null.
        EXPECT_EQ(JSON::stringify(JSValue(ids))->utf8(), c.requests);
    }
}

} // namespace
