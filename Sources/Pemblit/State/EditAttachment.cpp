/*
 * Decodes one attachment of an edit request and words its caption from its place among the
 * request's other attachments.
 */
#include "Pemblit/State/EditAttachment.h"

#include "Pemblit/State/RecordReader.h"

namespace Pemblit {

EditAttachment EditAttachment::decode(const pemblit::JSValue& value)
{
    RecordReader r(value, "attachment");
    return EditAttachment{r.integer("index"), r.optionalText("title"), r.optionalText("imagePath"),
                          r.optionalText("kind"), r.optionalInteger("number")};
}

std::string EditAttachment::caption(const std::vector<EditAttachment>& among) const
{
    if (isMark())
        return "Mark " + std::to_string(number.value_or(1));
    // Marks are skipped, so with screenshots 0 and 2 around mark 1, index 2 is still the end. A
    // lone screenshot is both first and last and reads "Start of request", as that test comes
    // first.
    const EditAttachment* first = nullptr;
    const EditAttachment* last = nullptr;
    for (const EditAttachment& a : among) {
        if (a.isMark())
            continue;
        if (!first)
            first = &a;
        last = &a;
    }
    if (first) {
        if (first->index == index)
            return "Start of request";
        if (last->index == index)
            return "End of request";
    }
    return title.value_or("Screenshot");
}

} // namespace Pemblit
