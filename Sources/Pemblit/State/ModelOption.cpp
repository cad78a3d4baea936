/*
 * Converts model records to and from JSON and words the labels for reasoning efforts.
 * effortLabel() looks in a fixed table first and falls back to capitalized(), which works on whole
 * UTF-8 characters through ICU.
 */
#include "Pemblit/State/ModelOption.h"

#include "Pemblit/State/NameLabels.h"
#include "Pemblit/State/RecordReader.h"
#include "Pemblit/State/SetPresent.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace Pemblit {

ModelOption ModelOption::decode(const pemblit::JSValue& value)
{
    RecordReader r(value, "model");
    // Filled by position, so the reads must keep the member order of the header.
    return ModelOption{r.text("agent"),          r.text("id"),          r.text("name"),
                       r.text("description"),    r.texts("efforts"),    r.optionalText("defaultEffort"),
                       r.optionalText("fast"),   r.optionalFlag("isDefault")};
}

pemblit::JSValue ModelOption::toJSON() const
{
    pemblit::JSObject o;
    o.set("agent", agent);
    o.set("id", id);
    o.set("name", name);
    o.set("description", description);
    o.set("efforts", jsonOf(efforts));
    setPresent(o, "defaultEffort", defaultEffort);
    setPresent(o, "fast", fast);
    setPresent(o, "isDefault", isDefault);
    return o;
}

std::string ModelOption::effortLabel(const std::string& effort)
{
    const NameLabels labels{{"low", "Low"},   {"medium", "Med"}, {"high", "High"},
                            {"xhigh", "XHigh"}, {"max", "Max"},    {"ultra", "Ultra"}};
    if (std::optional<std::string> label = labelOf(labels, effort))
        return *label;
    return capitalized(effort);
}

// A word starts only after white space: "very HIGH" becomes "Very High", but "extra-high" becomes
// "Extra-high".
std::string capitalized(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    bool wordStart = true;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    int32_t length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        int32_t start = i;
        UChar32 c;
        // Moves i past the character it reads and sets c negative for ill-formed input, so the
        // loop advances either way.
        U8_NEXT(bytes, i, length, c);
        if (c < 0) { // ill-formed byte: keep it as it is
            out.append(text, start, i - start);
            wordStart = false;
            continue;
        }
        bool space = u_isUWhiteSpace(c);
        // These mappings give one character for one, so "ß" at a word start stays as it is.
        UChar32 mapped = space ? c : (wordStart ? u_totitle(c) : u_tolower(c));
        wordStart = space;
        uint8_t buffer[U8_MAX_LENGTH];
        int32_t n = 0;
        U8_APPEND_UNSAFE(buffer, n, mapped);
        out.append(reinterpret_cast<const char*>(buffer), n);
    }
    return out;
}

} // namespace Pemblit
