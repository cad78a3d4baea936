#include "Pemblit/State/AgentChoice.h"

#include "Pemblit/State/RecordReader.h"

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
    if (model)
        o.set("model", *model);
    if (effort)
        o.set("effort", *effort);
    if (fast)
        o.set("fast", *fast);
    return o;
}

} // namespace Pemblit
