/*
 * Scans text and paths by hand, UTF-16 unit by unit, and keeps nothing between calls. Phrase
 * search folds the text and the phrase words once, then matches word by word with backtracking
 * over the white space between them. Selector and reference extraction walk a source text from
 * left to right, jump past what they have matched and return capped lists without duplicates, in
 * order of first appearance. The path rules work on names alone: a path is skipped as soon as one
 * of its components is an excluded folder or looks like a credential file.
 */
#include "PemblitCore/Locator/Locator.h"

#include "PemblitCore/JS/JSPath.h"
#include "PemblitCore/JS/JSText.h"

#include <unordered_set>

namespace pemblit {

// Entries must be lower case, because skipped() lowers each path component before it compares.
const std::array<const char*, 8> Locator::folders = {".git", "node_modules", ".next",  ".build",
                                                     "dist", "build",        "vendor", "coverage"};
// These have no dot, since stylesheet() puts it in front; the suffixes below carry their own.
const std::array<const char*, 5> Locator::stylesheets = {"css", "scss", "sass", "less", "styl"};
const std::array<const char*, 4> Locator::secretSuffixes = {".pem", ".key", ".p12", ".pfx"};

namespace {

using JSText::isSpace;

bool isNameUnit(char16_t u)
{
    return JSText::isWord(u) || u == u'-';
}
bool isQuote(char16_t u)
{
    return u == u'"' || u == u'\'' || u == u'`';
}

bool holdsLineTerminator(std::u16string_view units)
{
    for (char16_t u : units)
        if (JSText::isLineTerminator(u)) return true;
    return false;
}

bool sameIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    // Folding maps one unit to one unit, so texts of different length can never be equal.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && JSText::canonicalize(a[i]) != JSText::canonicalize(b[i])) return false;
    return true;
}

bool holdsDigit(std::u16string_view units)
{
    for (char16_t u : units)
        if (JSText::isDigit(u)) return true;
    return false;
}

// The canonical (case-folded) units of a text, computed once so that repeated matching does
// not fold the same unit again.
std::u16string canonical(std::u16string_view units)
{
    // The result has the length of the input, so an index into the folded text is also valid in
    // the original. phraseLines depends on that when it matches in one and counts line feeds in
    // the other.
    std::u16string out(units.size(), u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        out[i] = JSText::canonicalize(units[i]);
    return out;
}

// matchWords over already folded text and words.
std::optional<size_t> matchFolded(std::u16string_view text, const std::vector<std::u16string>& words,
                                  size_t k, size_t p)
{
    // Returns the index just past the last word. The length test must come first, because compare
    // throws when p lies beyond the text.
    const std::u16string& word = words[k];
    if (p + word.size() > text.size() || text.compare(p, word.size(), word) != 0) return std::nullopt;
    const size_t end = p + word.size();
    if (k + 1 == words.size()) return end;
    size_t q = end;
    while (q < text.size() && isSpace(text[q]))
        ++q;
    // At least one space unit must separate two words. The longest gap is tried first and then
    // shorter ones, which matters when a word is empty: the words "a", "", "b" on the text "a  b"
    // fail with the empty word at 3, then succeed with it at 2 and "b" at 3, giving 4.
    for (size_t j = q; j > end; --j) {
        if (auto found = matchFolded(text, words, k + 1, j)) return found;
    }
    return std::nullopt;
}

} // namespace

JSString Locator::collapsed(const JSString& text)
{
    // Runs at the ends shrink to one space but are not trimmed away.
    std::u16string out;
    out.reserve(text.length());
    bool inRun = false;
    for (char16_t u : text.view()) {
        if (isSpace(u)) {
            if (!inRun) out.push_back(u' ');
            inRun = true;
        } else {
            out.push_back(u);
            inRun = false;
        }
    }
    return JSString(out);
}

namespace {

using Span = std::pair<size_t, size_t>;

// The pieces of the text between the separators `next` finds: next(units, from) is the
// first separator's [begin, end) at or after `from`, none past the last one.
template <class Next> std::vector<JSString> splitAround(std::u16string_view units, Next next)
{
    std::vector<JSString> pieces;
    size_t start = 0;
    // Pieces may be empty, as when the text starts with a separator. Each separator must hold at
    // least one unit, or the loop would not advance; both callers ensure it.
    while (std::optional<Span> separator = next(units, start)) {
        pieces.emplace_back(units.substr(start, separator->first - start));
        start = separator->second;
    }
    pieces.emplace_back(units.substr(start));
    return pieces;
}

// Where the run of units from `at` for which `inRun` holds ends.
template <class Test> size_t runEnd(std::u16string_view units, size_t at, Test inRun)
{
    while (at < units.size() && inRun(units[at]))
        ++at;
    return at;
}

bool isNotSpace(char16_t u)
{
    return !isSpace(u);
}

} // namespace

std::vector<JSString> Locator::splitAroundNumbers(const JSString& text)
{
    // The separators are the words that hold a digit.
    return splitAround(text.view(), [](std::u16string_view units, size_t from) -> std::optional<Span> {
        // The whole word goes, not just its digits, while the spaces around it stay with the
        // pieces: "Total 12 items" finds the separator [6, 8) and gives "Total " and " items".
        size_t i = runEnd(units, from, isSpace);
        while (i < units.size()) {
            const size_t e = runEnd(units, i, isNotSpace);
            if (holdsDigit(units.substr(i, e - i))) return Span{i, e};
            i = runEnd(units, e, isSpace);
        }
        return std::nullopt;
    });
}

std::vector<JSString> Locator::splitSpaces(const JSString& text)
{
    // Leading or trailing white space yields an empty piece, so " a b" gives "", "a" and "b", and
    // callers have to drop the empty ones.
    return splitAround(text.view(), [](std::u16string_view units, size_t from) -> std::optional<Span> {
        const size_t i = runEnd(units, from, isNotSpace);
        if (i == units.size()) return std::nullopt;
        return Span{i, runEnd(units, i, isSpace)};
    });
}

std::vector<JSString> Locator::fragments(const JSString& phrase)
{
    std::vector<JSString> out;
    for (const JSString& piece : splitAroundNumbers(phrase)) {
        JSString trimmed = piece.trim();
        // Six letters are the least that count: "Total 12 remaining" loses "Total" with five and
        // keeps "remaining".
        if (JSText::countLetters(trimmed) > 5) out.push_back(std::move(trimmed));
    }
    return out;
}

bool Locator::startsIgnoringCase(const JSString& text, int64_t position, const JSString& prefix)
{
    // The bounds test also protects substr, which throws for a start beyond the end.
    if (position < 0 || static_cast<size_t>(position) + prefix.length() > text.length()) return false;
    return sameIgnoringCase(text.view().substr(static_cast<size_t>(position), prefix.length()),
                            prefix.view());
}

std::optional<size_t> Locator::matchWords(const JSString& text, const std::vector<JSString>& words, size_t k,
                                          size_t position)
{
    // The text and all words are folded again on each call, so a loop over many positions should
    // fold once and use matchFolded, as phraseLines does.
    if (words.empty() || k >= words.size()) return std::nullopt;
    std::vector<std::u16string> folded;
    folded.reserve(words.size());
    for (const JSString& word : words)
        folded.push_back(canonical(word.view()));
    return matchFolded(canonical(text.view()), folded, k, position);
}

std::vector<int64_t> Locator::phraseLines(const JSString& text, const std::vector<JSString>& phrases)
{
    std::vector<int64_t> result;
    if (phrases.empty()) return result;
    const std::u16string folded = canonical(text.view());
    const std::u16string_view units = text.view();
    const size_t length = units.size();
    for (const JSString& phrase : phrases) {
        std::vector<std::u16string> words;
        for (const JSString& word : phrase.split(JSString(" ")))
            words.push_back(canonical(word.view()));
        // A first word that is empty matches everywhere; otherwise only its first unit can start it.
        const bool anywhere = words.front().empty();
        const char16_t first = anywhere ? u'\0' : words.front()[0];
        size_t position = 0;
        int64_t line = 0;
        size_t counted = 0;
        while (true) {
            size_t next;
            std::optional<size_t> m;
            if (anywhere || (position < length && folded[position] == first))
                m = matchFolded(folded, words, 0, position);
            if (m) {
                // Positions only grow within a phrase, so counting resumes where the last match
                // began and no stretch is counted twice.
                for (size_t i = counted; i < position; ++i)
                    if (units[i] == u'\n') ++line;
                counted = position;
                result.push_back(line);
                // Matches of one phrase do not overlap. An empty match ends where it began, so one
                // unit is stepped over to keep the loop moving.
                next = *m > position ? *m : position + 1;
            } else if (anywhere) {
                next = position + 1;
            } else {
                // Jump to the next place where the first word could start.
                const size_t found = folded.find(first, position + 1);
                next = found == std::u16string::npos ? length + 1 : found;
            }
            // The position equal to the length is still tried, because an empty word can match at
            // the very end.
            if (next > length) break;
            position = next;
        }
    }
    return result;
}

bool Locator::Naming::test(std::u16string_view units) const
{
    for (const JSString& name : names) {
        // An empty name matches any line, while an empty list of names matches none.
        if (name.isEmpty()) return true;
        size_t from = 0;
        while (true) {
            const size_t at = units.find(name.view(), from);
            if (at == std::u16string_view::npos) break;
            const size_t after = at + name.length();
            // A longer name does not count: in ".card-title .card{" the hit at 0 is followed by a
            // hyphen and rejected, and the one at 12 is accepted. What stands before the name is
            // not looked at.
            if (after >= units.size() || !isNameUnit(units[after])) return true;
            from = at + 1;
        }
    }
    return false;
}

std::optional<Locator::SelectorMatch> Locator::selectorMatch(const JSString& text, size_t p)
{
    const std::u16string_view units = text.view();
    const size_t n = units.size();
    // Exactly one side of the position must be a word unit, so the "id" within "grid" is no match.
    const bool before = p > 0 && p <= n && JSText::isWord(units[p - 1]);
    const bool at = p < n && JSText::isWord(units[p]);
    if (before == at) return std::nullopt;
    static const char16_t* const names[] = {u"id", u"class", u"className"};
    for (const char16_t* nameUnits : names) {
        const std::u16string_view name(nameUnits);
        if (units.substr(p, name.size()) != name) continue;
        size_t i = p + name.size();
        while (i < n && isSpace(units[i]))
            ++i;
        // Requiring the equals sign here makes the order of the names irrelevant: on "className="
        // the try with "class" stops at the "N" and the third name matches.
        if (i >= n || units[i] != u'=') continue;
        ++i;
        while (i < n && isSpace(units[i]))
            ++i;
        // Accepts a value in braces, as in className={"a"}, but only when the quote follows the
        // brace directly.
        if (i + 1 < n && units[i] == u'{' && isQuote(units[i + 1])) ++i;
        if (i >= n || !isQuote(units[i])) continue;
        const size_t valueStart = i + 1;
        size_t valueEnd = valueStart;
        // Any of the three quote kinds ends the value, as does the end of the text. For class="a
        // b" the value spans 7 to 10, and scanning resumes at 10, on the closing quote.
        while (valueEnd < n && !isQuote(units[valueEnd]))
            ++valueEnd;
        if (valueEnd == valueStart) continue;
        return SelectorMatch{JSString(name), JSString(units.substr(valueStart, valueEnd - valueStart)),
                             valueEnd};
    }
    return std::nullopt;
}

std::vector<JSString> Locator::selectors(const JSString& text)
{
    std::vector<JSString> result;
    std::unordered_set<JSString> seen;
    const size_t n = text.length();
    const std::u16string_view units = text.view();
    size_t p = 0;
    while (p < n) {
        // Only the start of "id", "class" or "className" can match.
        if (units[p] != u'i' && units[p] != u'c') {
            ++p;
            continue;
        }
        std::optional<SelectorMatch> m = selectorMatch(text, p);
        if (!m) {
            ++p;
            continue;
        }
        const bool isId = m->name == JSString("id");
        for (const JSString& word : splitSpaces(m->value)) {
            if (word.isEmpty()) continue;
            // One unit outside word units and hyphens drops the word but not its neighbours: "card
            // md:flex" still gives ".card".
            bool clean = true;
            for (char16_t u : word.view())
                clean = clean && isNameUnit(u);
            if (!clean) continue;
            // The prefix is part of the key, so the same word used as an id and as a class gives
            // two selectors.
            JSString selector = JSString(isId ? "#" : ".") + word;
            if (seen.insert(selector).second) result.push_back(std::move(selector));
        }
        // The resume index lies beyond p, so the scan advances and does not look for attributes
        // inside the value.
        p = m->resume;
    }
    if (result.size() > 60) result.resize(60);
    return result;
}

JSString Locator::withoutQueryOrFragment(const JSString& text)
{
    const std::u16string_view units = text.view();
    // Only a "?" or "#" after the last line terminator can reach the end without crossing one.
    size_t from = 0;
    for (size_t i = units.size(); i > 0; --i) {
        if (JSText::isLineTerminator(units[i - 1])) {
            from = i;
            break;
        }
    }
    // The first of the two marks cuts the text: "a.css?v=2#x" becomes "a.css".
    for (size_t i = from; i < units.size(); ++i)
        if (units[i] == u'?' || units[i] == u'#') return JSString(units.substr(0, i));
    return text;
}

JSString Locator::withoutLeadingSlashes(const JSString& text)
{
    const std::u16string_view units = text.view();
    size_t i = 0;
    while (i < units.size() && units[i] == u'/')
        ++i;
    return i == 0 ? text : JSString(units.substr(i));
}

std::vector<Locator::Reference> Locator::references(const JSString& file, const JSString& text)
{
    const std::u16string_view units = text.view();
    const size_t n = units.size();
    OrderedMap<bool> found;
    const JSString folder = JSPath::dirname(file);
    // A candidate is a run between an opening quote or parenthesis and a closing one, and the two
    // need not be of the same kind. White space or another "(" inside it disqualifies it.
    auto stops = [](char16_t u) { return u == u'"' || u == u'\'' || u == u'(' || u == u')' || isSpace(u); };
    size_t i = 0;
    while (i < n) {
        const char16_t u = units[i];
        if ((u != u'"' && u != u'\'' && u != u'(') || i + 1 >= n) {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < n && !stops(units[j]))
            ++j;
        if (j == i + 1 || j >= n || (units[j] != u'"' && units[j] != u'\'' && units[j] != u')')) {
            ++i;
            continue;
        }
        const JSString v = withoutQueryOrFragment(JSString(units.substr(i + 1, j - i - 1)));
        // The closing mark is consumed too, so that it is not taken for the opening of the next
        // candidate.
        i = j + 1;
        // A bare word such as "react" is no path, and "://" marks a full address outside the
        // project.
        if ((!v.includes(JSString(".")) && !v.includes(JSString("/"))) || v.includes(JSString("://")))
            continue;
        // A leading slash means the project root; anything else is relative to the folder of the
        // file. In "src/app/a.ts", "./b" becomes "src/app/b" and "/img/x.png" becomes "img/x.png".
        const bool fromRoot = v.startsWith(JSString("/"));
        const JSString target =
            withoutLeadingSlashes(JSPath::normalize(JSPath::join({fromRoot ? JSString() : folder, v})));
        // A target seen again keeps its first place in the order but takes the flag of the latest
        // mention.
        found.set(target, v.startsWith(JSString(".")));
    }
    std::vector<Reference> out;
    for (const auto& [target, extensionless] : found.entries()) {
        if (out.size() == 100) break;
        out.push_back({target, extensionless});
    }
    return out;
}

bool Locator::stylesheet(const JSString& path)
{
    const std::u16string_view units = path.view();
    for (const char* extension : stylesheets) {
        // The dot is part of the comparison, so "main.SCSS" counts and "mycss" does not.
        const JSString ending = JSString(".") + JSString(extension);
        if (units.size() >= ending.length() &&
            sameIgnoringCase(units.substr(units.size() - ending.length()), ending.view()))
            return true;
    }
    return false;
}

bool Locator::secret(const JSString& name)
{
    // Expects a single path component, as skipped() passes it; in a whole path the exact names and
    // prefixes would miss deeper folders.
    const std::u16string_view units = name.view();
    // Folders and files that hold credentials by convention (SSH private keys without ".pub").
    for (const char* exact : {".env", ".ssh", ".aws", ".npmrc", ".netrc", ".git-credentials", ".pgpass", ".pypirc",
                              ".docker", ".kube", "id_rsa", "id_ed25519", "id_ecdsa", "id_dsa"})
        if (sameIgnoringCase(units, JSString(exact).view())) return true;
    for (const char* prefix : {".env.", "credentials"}) {
        // The prefix may be the entire name: "credentials" matches as well as "credentials.json".
        const JSString start(prefix);
        if (startsIgnoringCase(name, 0, start) && !holdsLineTerminator(units.substr(start.length())))
            return true;
    }
    if (holdsLineTerminator(units)) return false;
    for (const char* suffix : secretSuffixes) {
        const JSString ending(suffix);
        if (units.size() >= ending.length() &&
            sameIgnoringCase(units.substr(units.size() - ending.length()), ending.view()))
            return true;
    }
    return false;
}

bool Locator::skipped(const JSString& path)
{
    // Each component is tested, so an excluded folder counts at any depth. It must match in full:
    // "src/Build/x.ts" is skipped, "src/build.ts" is not.
    for (const JSString& component : path.split(JSString("/"))) {
        const JSString lower = component.toLowerCase();
        for (const char* folder : folders)
            if (lower == JSString(folder)) return true;
        if (secret(component)) return true;
    }
    return false;
}

} // namespace pemblit
