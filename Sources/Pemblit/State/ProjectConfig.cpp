/*
 * Converts the config record from and to JSON, where a missing or null key is read as empty text
 * and then written out as empty text.
 */
#include "Pemblit/State/ProjectConfig.h"

#include "Pemblit/State/RecordReader.h"

namespace Pemblit {

ProjectConfig ProjectConfig::decode(const pemblit::JSValue& value)
{
    RecordReader r(value, "config");
    return ProjectConfig{r.optionalText("cwd").value_or(""), r.optionalText("codingModel").value_or("")};
}

pemblit::JSValue ProjectConfig::toJSON() const
{
    pemblit::JSObject o;
    o.set("cwd", cwd);
    o.set("codingModel", codingModel);
    return o;
}

} // namespace Pemblit
