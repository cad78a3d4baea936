#include "PemblitCore/Engine/AgentDefaults.h"

#include "PemblitCore/JS/JSError.h"

namespace pemblit {

namespace {

JSObject schema(bool titled)
{
    JSObject properties{{"outcome", JSObject{{"type", "string"}, {"enum", JSValue::array({"applied", "noChange"})}}},
                        {"summary", JSObject{{"type", "string"}}}};
    std::vector<JSValue> required{"outcome", "summary"};
    if (titled) {
        properties.set("title", JSObject{{"type", "string"}});
        required.push_back("title");
    }
    return JSObject{{"type", "object"},
                    {"properties", properties},
                    {"required", JSValue(required)},
                    {"additionalProperties", false}};
}

} // namespace

AgentDefaults AgentDefaults::standIn()
{
    AgentDefaults defaults;
    defaults.resultSchema = [] { return schema(false); };
    defaults.titledResultSchema = [] { return schema(true); };
    defaults.claudeModels = [] {
        std::vector<AgentModel> models;
        for (const char* id : {"opus", "sonnet"}) {
            AgentModel model{JSObject()};
            model.setAgent(JSString("claude"));
            model.setId(JSString(id));
            model.setName(JSString(id));
            models.push_back(model);
        }
        return models;
    };
    defaults.appendCodexModels = [](const JSValue& result, std::vector<AgentModel>& models) {
        const JSValue data = result.property("data");
        const JSArray* list = data.arrayValue();
        if (!list) throw JSError("result.data is not iterable");
        for (const JSValue& entry : *list) {
            if (entry.property("hidden").truthy()) continue;
            AgentModel model{JSObject()};
            model.setAgent(JSString("codex"));
            model.set("id", entry.property("id"));
            model.set("name", entry["displayName"].orDefault(entry["id"]));
            models.push_back(model);
        }
    };
    return defaults;
}

} // namespace pemblit
