/*
 * Converts a pending task's marks and screenshot count between JSON and typed records. The keys in
 * each decode() and its toJSON() must be changed together.
 */
#include "Pemblit/State/PendingReview.h"

#include "Pemblit/State/RecordReader.h"
#include "Pemblit/State/SetPresent.h"

namespace Pemblit {

PendingReview::Mark PendingReview::Mark::decode(const pemblit::JSValue& value)
{
    RecordReader r(value, "mark");
    // The braces fill Mark by position, so the reads must follow the order in which the header
    // declares the fields.
    return Mark{r.integer("number"), r.text("shape"), r.text("heading"), r.optionalText("imagePath")};
}

pemblit::JSValue PendingReview::Mark::toJSON() const
{
    pemblit::JSObject o;
    o.set("number", number);
    o.set("shape", shape);
    o.set("heading", heading);
    setPresent(o, "imagePath", imagePath);
    return o;
}

PendingReview PendingReview::decode(const pemblit::JSValue& value)
{
    RecordReader r(value, "review");
    return PendingReview{r.records<Mark>("marks"), r.integer("screenshots")};
}

pemblit::JSValue PendingReview::toJSON() const
{
    pemblit::JSObject o;
    o.set("marks", jsonOf(marks));
    o.set("screenshots", screenshots);
    return o;
}

} // namespace Pemblit
