#include "PemblitCore/JS/JSRegex.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unicode/regex.h>
#include <unicode/utext.h>

namespace pemblit {

namespace {

// One search over one string: the engine's view of the text and a matcher of its own
// (ICU matchers are not thread-safe; the pattern is).
class Search {
public:
    Search(const icu::RegexPattern& pattern, const JSString& s)
    {
        const char16_t* units = s.data();
        size_t n = s.length();
        for (size_t i = 0; i < n; ++i) {
            char16_t u = units[i];
            if (JSString::isHighSurrogate(u) && i + 1 < n && JSString::isLowSurrogate(units[i + 1])) {
                ++i;
                continue;
            }
            if (JSString::isSurrogate(u)) {
                // The engine sees U+FFFD in place of each lone surrogate; offsets stay put.
                m_repaired.clear();
                m_repaired.reserve(n);
                JSString::appendWellFormed(std::u16string_view(units, n), m_repaired);
                units = m_repaired.data();
                break;
            }
        }
        UErrorCode status = U_ZERO_ERROR;
        m_text = utext_openUChars(nullptr, units, static_cast<int64_t>(n), &status);
        m_matcher.reset(pattern.matcher(status));
        if (U_SUCCESS(status))
            m_matcher->reset(m_text);
        if (U_FAILURE(status)) {
            std::fprintf(stderr, "JSRegex: cannot start a search: %s\n", u_errorName(status));
            std::abort();
        }
    }
    ~Search()
    {
        m_matcher.reset();
        utext_close(m_text);
    }
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;

    icu::RegexMatcher& matcher() { return *m_matcher; }

    // The next match after the previous one; an engine failure (such as its backtracking
    // limit) ends the search as if nothing more matched.
    bool next()
    {
        UErrorCode status = U_ZERO_ERROR;
        return m_matcher->find(status) && U_SUCCESS(status);
    }
    JSRegex::Range range(int32_t group = 0)
    {
        UErrorCode status = U_ZERO_ERROR;
        int64_t start = m_matcher->start64(group, status);
        int64_t end = m_matcher->end64(group, status);
        if (U_FAILURE(status) || start < 0)
            return {SIZE_MAX, SIZE_MAX};
        return {static_cast<size_t>(start), static_cast<size_t>(end)};
    }

private:
    std::u16string m_repaired;
    UText* m_text = nullptr;
    std::unique_ptr<icu::RegexMatcher> m_matcher;
};

JSString cut(const JSString& s, size_t start, size_t end) { return s.slice(start, end); }

} // namespace

JSRegex::JSRegex(std::string_view pattern, bool caseInsensitive)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    uint32_t flags = caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0;
    auto text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
    m_regex.reset(icu::RegexPattern::compile(text, flags, where, status));
    if (U_FAILURE(status) || !m_regex) {
        std::fprintf(stderr, "JSRegex: pattern does not compile (%s at offset %d): %.*s\n",
                     u_errorName(status), static_cast<int>(where.offset), static_cast<int>(pattern.size()),
                     pattern.data());
        std::abort();
    }
}

std::vector<JSRegex::Match> JSRegex::matches(const JSString& in) const
{
    std::vector<Match> result;
    Search search(*m_regex, in);
    int32_t groups = search.matcher().groupCount();
    while (search.next()) {
        Match match;
        match.range = search.range();
        match.groups.reserve(static_cast<size_t>(groups) + 1);
        for (int32_t g = 0; g <= groups; ++g) {
            Range r = search.range(g);
            if (r.start == SIZE_MAX)
                match.groups.emplace_back(std::nullopt);
            else
                match.groups.emplace_back(cut(in, r.start, r.end));
        }
        result.push_back(std::move(match));
    }
    return result;
}

bool JSRegex::test(const JSString& s) const
{
    Search search(*m_regex, s);
    return search.next();
}

JSString JSRegex::replaceAll(const JSString& s, const JSString& replacement) const
{
    Search search(*m_regex, s);
    std::u16string out;
    size_t last = 0;
    bool any = false;
    while (search.next()) {
        Range r = search.range();
        out.append(s.data() + last, r.start - last);
        out.append(replacement.view());
        last = r.end;
        any = true;
    }
    if (!any)
        return s;
    out.append(s.data() + last, s.length() - last);
    return JSString(out);
}

std::vector<JSString> JSRegex::split(const JSString& s) const
{
    size_t n = s.length();
    if (n == 0) {
        if (test(s))
            return {};
        return {JSString()};
    }
    std::vector<JSString> pieces;
    Search search(*m_regex, s);
    icu::RegexMatcher& matcher = search.matcher();
    size_t p = 0;
    size_t q = 0;
    while (q < n) {
        UErrorCode status = U_ZERO_ERROR;
        // Look-around and word boundaries see the text before q; "^" does not match at q
        // unless it would match there in the whole string.
        matcher.region(static_cast<int64_t>(q), static_cast<int64_t>(n), status);
        matcher.useTransparentBounds(true);
        matcher.useAnchoringBounds(false);
        if (U_FAILURE(status) || !search.next())
            break;
        Range r = search.range();
        if (r.start >= n)
            break;
        // q always moves forward, even should the engine report a match before q (as it
        // might when q falls inside a surrogate pair), so the loop ends.
        if (r.end == p) {
            q = std::max(r.start, q) + 1;
            continue;
        }
        pieces.push_back(cut(s, p, r.start));
        p = r.end;
        q = std::max(r.end, q + 1);
    }
    pieces.push_back(cut(s, p, n));
    return pieces;
}

} // namespace pemblit
