#pragma once

// The helper's values as plain UTF-8 text, for comparing with expectations.

#include "PemblitCore/JS/JSON.h"

#include <string>
#include <vector>

namespace pemblit::testsupport {

// Each text as UTF-8, in order.
inline std::vector<std::string> utf8(const std::vector<JSString>& texts)
{
    std::vector<std::string> out;
    out.reserve(texts.size());
    for (const JSString& text : texts)
        out.push_back(text.utf8());
    return out;
}

// Compact JSON text of the value; empty for undefined.
inline std::string json(const JSValue& value)
{
    return JSON::stringifyUTF8(value);
}

} // namespace pemblit::testsupport
