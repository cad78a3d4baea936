#pragma once

// The check Node.js's HTTP layer makes on a header value before anything is sent: every
// code unit must be a tab, 32 to 126 or 128 to 255. Nothing with a line break or another
// control character ever reaches the wire. The message names the header, never its value,
// so a rejected key is not repeated in an error text.

#include "PemblitCore/JS/JSString.h"

#include <optional>
#include <utility>
#include <vector>

namespace pemblit {

struct HeaderCheck {
    HeaderCheck() = delete;

    static bool validValue(const JSString& value);
    // "Invalid character in header content ["name"]"
    static JSString invalidContentMessage(const JSString& name);
    // The message for the first header, in order, whose value is not valid.
    static std::optional<JSString> firstInvalid(const std::vector<std::pair<JSString, JSString>>& headers);
};

} // namespace pemblit
