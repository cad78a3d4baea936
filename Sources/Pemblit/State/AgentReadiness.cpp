/*
 * Translates agent readiness between JSON and plain structs, singly or as a map keyed by agent
 * name, where each element goes through the same single-record decoder.
 */
#include "Pemblit/State/AgentReadiness.h"

#include "Pemblit/State/RecordReader.h"
#include "Pemblit/State/SetPresent.h"

namespace Pemblit {

AgentReadiness AgentReadiness::decode(const pemblit::JSValue& value)
{
    RecordReader r(value, "readiness");
    return AgentReadiness{r.text("status"), r.optionalText("code")};
}

std::map<std::string, AgentReadiness> AgentReadiness::decodeMap(const pemblit::JSValue& value)
{
    const pemblit::JSObject* object = value.objectValue();
    // Anything but an object is rejected before an entry is read; an empty object gives an empty
    // map.
    if (!object)
        throw DecodeError("agents is not a map");
    std::map<std::string, AgentReadiness> out;
    object->forEach([&](const pemblit::JSString& key, const pemblit::JSValue& element) {
        out.emplace(key.utf8(), decode(element));
    });
    return out;
}

pemblit::JSValue AgentReadiness::toJSON() const
{
    pemblit::JSObject o;
    o.set("status", status);
    setPresent(o, "code", code);
    return o;
}

} // namespace Pemblit
