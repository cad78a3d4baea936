/*
 * Converts between a JSON value and a project: id, cwd and name must be present as text, while a
 * missing or null agent stays absent and is not written back.
 */
#include "Pemblit/State/Project.h"

#include "Pemblit/State/RecordReader.h"
#include "Pemblit/State/SetPresent.h"

namespace Pemblit {

Project Project::decode(const pemblit::JSValue& value)
{
    RecordReader r(value, "project");
    return Project{r.text("id"), r.text("cwd"), r.text("name"), r.optionalRecord<AgentChoice>("agent")};
}

pemblit::JSValue Project::toJSON() const
{
    pemblit::JSObject o;
    o.set("id", id);
    o.set("cwd", cwd);
    o.set("name", name);
    setPresent(o, "agent", agent);
    return o;
}

} // namespace Pemblit
