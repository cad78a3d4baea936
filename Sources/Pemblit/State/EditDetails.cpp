/*
 * Decodes the task details; the braced list fills EditDetails by position, so it must follow the
 * member order in the header.
 */
#include "Pemblit/State/EditDetails.h"

#include "Pemblit/State/RecordReader.h"

namespace Pemblit {

EditDetails EditDetails::decode(const pemblit::JSValue& value)
{
    RecordReader r(value, "details");
    return EditDetails{r.text("id"), r.optionalText("prompt"), r.records<EditAttachment>("attachments"),
                       r.optionalRecords<PromptImage>("images")};
}

} // namespace Pemblit
