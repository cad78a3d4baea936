/*
 * Refuses a header value at its first forbidden code unit and words the error from the header's
 * name alone.
 */
#include "PemblitCore/OpenAI/HeaderCheck.h"

namespace pemblit {

bool HeaderCheck::validValue(const JSString& value)
{
    for (char16_t unit : value.view()) {
        // DEL (127) falls between the two ranges and is refused, like any unit above 255; an empty
        // value passes.
        bool allowed = unit == 9 || (unit >= 32 && unit <= 126) || (unit >= 128 && unit <= 255);
        if (!allowed) return false;
    }
    return true;
}

JSString HeaderCheck::invalidContentMessage(const JSString& name)
{
    return JSString("Invalid character in header content [\"") + name + JSString("\"]");
}

std::optional<JSString> HeaderCheck::firstInvalid(const std::vector<std::pair<JSString, JSString>>& headers)
{
    for (const auto& [name, value] : headers) {
        if (!validValue(value)) return invalidContentMessage(name);
    }
    return std::nullopt;
}

} // namespace pemblit
