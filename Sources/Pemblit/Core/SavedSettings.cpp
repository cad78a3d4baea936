#include "Pemblit/Core/SavedSettings.h"

#include "Pemblit/State/RecordReader.h"
#include "PemblitCore/JS/JSON.h"

namespace Pemblit {

SavedSettings SavedSettings::decode(std::string_view json)
{
    pemblit::JSValue value;
    try {
        value = pemblit::JSON::parse(json);
    } catch (const pemblit::JSError& e) {
        throw DecodeError(e.description());
    }
    RecordReader r(value, "settings");
    SavedSettings s;
    s.apiKey = r.optionalText("apiKey");
    s.project = r.optionalRecord<ProjectConfig>("project");
    s.pet = r.optionalText("pet");
    s.theme = r.optionalText("theme");
    s.reviewEdits = r.optionalFlag("reviewEdits");
    s.shareUsage = r.optionalFlag("shareUsage");
    if (const pemblit::JSValue* shortcut = r.present("pushToTalk"))
        s.pushToTalk = TalkShortcut::fromJSON(*shortcut);
    s.petOnlyDuringTalk = r.optionalFlag("petOnlyDuringTalk");
    s.onboarded = r.optionalFlag("onboarded");
    return s;
}

std::string SavedSettings::encode() const
{
    pemblit::JSObject o;
    auto put = [&](const char* key, const auto& field) {
        if (field)
            o.set(key, *field);
    };
    put("apiKey", apiKey);
    if (project)
        o.set("project", project->toJSON());
    put("pet", pet);
    put("theme", theme);
    put("reviewEdits", reviewEdits);
    put("shareUsage", shareUsage);
    if (pushToTalk)
        o.set("pushToTalk", pushToTalk->toJSON());
    put("petOnlyDuringTalk", petOnlyDuringTalk);
    put("onboarded", onboarded);
    return pemblit::JSON::stringifyUTF8(o);
}

} // namespace Pemblit
