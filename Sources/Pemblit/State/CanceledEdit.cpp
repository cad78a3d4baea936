/*
 * Maps a cancelled edit to and from JSON under the same two keys, which must stay alike in both
 * directions.
 */
#include "Pemblit/State/CanceledEdit.h"

#include "Pemblit/State/RecordReader.h"

namespace Pemblit {

CanceledEdit CanceledEdit::decode(const pemblit::JSValue& value)
{
    RecordReader r(value, "canceled");
    return CanceledEdit{r.text("id"), r.number("until")};
}

pemblit::JSValue CanceledEdit::toJSON() const
{
    pemblit::JSObject o;
    o.set("id", id);
    o.set("until", until);
    return o;
}

} // namespace Pemblit
