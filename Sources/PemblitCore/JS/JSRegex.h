#pragma once

// JSRegex: a compiled regular expression (ICU syntax) with ECMAScript-style operations:
// all matches, test, literal replace-all and split. Offsets are UTF-16 code units of the
// searched JSString. Lone surrogates are shown to the engine as U+FFFD (same offsets),
// while group texts are cut from the string's own units, so they come back unchanged.
//
// A JSRegex may be copied and shared across threads: the compiled pattern is only read,
// and every operation makes its own matcher.

#include "PemblitCore/JS/JSString.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <unicode/uversion.h>
#include <vector>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace pemblit {

class JSRegex {
public:
    // Half-open range of code-unit offsets.
    struct Range {
        size_t start = 0;
        size_t end = 0;
        size_t length() const { return end - start; }
        bool operator==(const Range&) const = default;
    };

    struct Match {
        Range range;
        // Group 0 (the whole match) first, then each capture group in pattern order;
        // absent when the group took no part in the match.
        std::vector<std::optional<JSString>> groups;
    };

    // Patterns are fixed texts of the program: one that does not compile stops the program.
    explicit JSRegex(std::string_view pattern, bool caseInsensitive = false);

    // Every non-overlapping match, left to right.
    std::vector<Match> matches(const JSString& in) const;
    bool test(const JSString& s) const;
    // Every match replaced by `replacement`, taken literally ("$1" is just text).
    JSString replaceAll(const JSString& s, const JSString& replacement) const;
    // ECMAScript split by this expression, without limit; capture groups add no pieces.
    std::vector<JSString> split(const JSString& s) const;

private:
    std::shared_ptr<const icu::RegexPattern> m_regex;
};

} // namespace pemblit
