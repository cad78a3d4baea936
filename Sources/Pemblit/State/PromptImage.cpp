/*
 * Decodes an image record and derives the caption shown for it. A role found in a fixed table
 * decides the caption by itself; otherwise the label is cleaned step by step, and an image in a
 * group loses more of its label than one without.
 */
#include "Pemblit/State/PromptImage.h"

#include "Pemblit/State/NameLabels.h"
#include "Pemblit/State/RecordReader.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace Pemblit {

PromptImage PromptImage::decode(const pemblit::JSValue& value)
{
    RecordReader r(value, "image");
    return PromptImage{r.text("label"), r.optionalText("imagePath"), r.optionalText("group"), r.optionalText("role")};
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Length of "<prefix>\d+<suffix>" at `at`, or 0.
size_t matchNumbered(const std::string& s, size_t at, std::string_view prefix, std::string_view suffix)
{
    // Needs at <= s.size(), since compare throws std::out_of_range past the end.
    if (s.compare(at, prefix.size(), prefix) != 0)
        return 0;
    size_t i = at + prefix.size();
    size_t digits = i;
    while (i < s.size() && isDigit(s[i]))
        ++i;
    // At least one digit is required, so " (reference x)" is no match.
    if (i == digits || s.compare(i, suffix.size(), suffix) != 0)
        return 0;
    return i + suffix.size() - at;
}

std::string withoutReferences(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size();) {
        if (size_t n = matchNumbered(s, i, " (reference ", ")")) {
            i += n;
            continue;
        }
        out += s[i++];
    }
    return out;
}

std::string upperFirst(const std::string& s)
{
    if (s.empty())
        return s;
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
    int32_t i = 0;
    UChar32 c;
    U8_NEXT(bytes, i, static_cast<int32_t>(s.size()), c);
    // Malformed UTF-8 at the start gives a negative c, and the text stays as it was.
    if (c < 0)
        return s;
    uint8_t buffer[U8_MAX_LENGTH];
    int32_t n = 0;
    U8_APPEND_UNSAFE(buffer, n, u_toupper(c));
    return std::string(reinterpret_cast<const char*>(buffer), n) + s.substr(i);
}

std::string replacingAll(std::string s, std::string_view search, std::string_view replacement)
{
    // The search resumes behind the replacement, so a replacement that contains the search text
    // cannot loop forever.
    for (size_t at = s.find(search); at != std::string::npos; at = s.find(search, at + replacement.size()))
        s.replace(at, search.size(), replacement);
    return s;
}

} // namespace

std::string PromptImage::caption() const
{
    const NameLabels roles{{"start", "Start of request"}, {"end", "End of request"},  {"screenshot", "Screenshot"},
                           {"fullScreen", "Full screen"},   {"closeUp", "Close-up"}, {"withoutInk", "Close-up without ink"}};
    if (std::optional<std::string> label = role ? labelOf(roles, *role) : std::nullopt)
        return *label;
    std::string text = withoutReferences(label);
    // The stop follows the reference, so it is the last character only once the reference is gone.
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    if (!group)
        return text;
    // With a group, "Mark 2: close-up of request screenshot" loses its first 8 characters, then "
    // screenshot", and ends as "Close-up of request".
    if (size_t n = matchNumbered(text, 0, "Mark ", ": "))
        text.erase(0, n);
    text = replacingAll(text, " of request screenshot", " of request");
    return upperFirst(text);
}

} // namespace Pemblit
