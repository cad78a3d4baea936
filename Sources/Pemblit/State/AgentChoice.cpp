/*
 * Translates an agent selection between its JSON record and a plain struct; reading and writing
 * name the same four keys, so a new field has to be added to both.
 */
#include "Pemblit/State/AgentChoice.h"

#include "Pemblit/State/RecordReader.h"
#include "Pemblit/State/SetPresent.h"

namespace Pemblit {

AgentChoice AgentChoice::decode(const pemblit::JSValue& value)
{
    RecordReader r(value, "agent");
    return AgentChoice{r.text("agent"), r.optionalText("model"), r.optionalText("effort"), r.optionalFlag("fast")};
}

pemblit::JSValue AgentChoice::toJSON() const
{
    pemblit::JSObject o;
    o.set("agent", agent);
    setPresent(o, "model", model);
    setPresent(o, "effort", effort);
    setPresent(o, "fast", fast);
    return o;
}

} // namespace Pemblit
