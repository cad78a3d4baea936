// Speech that makes no edit: greetings, filler, and requests that repeat an open or
// just-finished task.

#include "PemblitCore/JS/JSRuntime.h"
#include "PemblitCore/JS/JSText.h"
#include "PemblitCore/Prompts/Queue.h"

#include <algorithm>
#include <unicode/uchar.h>

namespace pemblit {

namespace {

// Decides whether a spoken request should make no edit: isAmbientSpeech recognises greetings and
// filler, and duplicateTask a request that repeats an earlier task. Both compare text that words()
// has reduced to lower-case runs of letters and digits, so the tables are written in that form.
// duplicateTask also compares details(), which takes numbers, colours, quotations and direction
// words from the raw instruction, so that requests alike in wording but different in a value stay
// apart. Apart from the clock that duplicateTask reads, results depend on the arguments and
// constant tables.
std::vector<JSString> splitWords(const char* text)
{
    return JSString(text).split(JSString(" "));
}

std::set<JSString> wordSet(const char* text)
{
    std::vector<JSString> list = splitWords(text);
    return {list.begin(), list.end()};
}

JSString spaced(const std::vector<JSString>& words)
{
    return joined(words, JSString(" "));
}

// A position at or past the end counts as no word character, so isBoundary can be asked about the
// end of the text.
bool isWordAt(const JSString& text, size_t position)
{
    return position < text.length() && JSText::isWord(text[position]);
}

// A boundary as ECMAScript's \b sees it: exactly one side is an ASCII word character.
bool isBoundary(const JSString& text, size_t position)
{
    // The check for position 0 comes first because position - 1 would wrap around in an unsigned
    // type.
    return (position > 0 && isWordAt(text, position - 1)) != isWordAt(text, position);
}

// Upper case for comparing against ASCII patterns: a unit whose simple upper case is a
// single ASCII unit compares as that unit, so "ſ" meets "s".
char16_t folded(char16_t unit)
{
    if (unit < 0x80) return (unit >= u'a' && unit <= u'z') ? static_cast<char16_t>(unit - 32) : unit;
    if (JSString::isSurrogate(unit)) return unit;
    const UChar32 upper = u_toupper(unit);
    // A unit whose upper case lies outside ASCII stays as it is and so cannot match an ASCII
    // pattern.
    return upper < 0x80 ? static_cast<char16_t>(upper) : unit;
}

// Whether the ASCII word occurs at the position, compared case-insensitively.
bool foldedMatch(const JSString& text, size_t position, const JSString& word)
{
    if (position + word.length() > text.length()) return false;
    for (size_t i = 0; i < word.length(); ++i)
        if (folded(text[position + i]) != folded(word[i])) return false;
    return true;
}

// Each row is an opening and a closing unit. No two rows share an opening, so the first hit
// settles which closing to look for.
constexpr char16_t quotePairs[4][2] = {{u'"', u'"'}, {u'\u201C', u'\u201D'}, {u'\'', u'\''}, {u'`', u'`'}};

bool isHex(char16_t u)
{
    return JSText::isDigit(u) || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// The end of the detail that starts at the position, if one does.
std::optional<size_t> detailEnd(const JSString& text, size_t p)
{
    // Tries a quotation, a # colour, a number with its unit and a detail word, in that order; the
    // first that fits wins. The position must lie inside the text.
    const size_t n = text.length();
    for (const auto& pair : quotePairs) {
        if (text[p] != pair[0]) continue;
        size_t q = p + 1;
        while (q < n && text[q] != pair[1] && text[q] != u'\n')
            ++q;
        // A quotation must close on its own line and hold at least one unit. Otherwise the
        // quotation mark counts as ordinary text.
        if (q < n && text[q] == pair[1] && q != p + 1) return q + 1;
        break;
    }
    if (text[p] == u'#') {
        size_t q = p + 1;
        while (q < n && q - p - 1 < 8 && isHex(text[q]))
            ++q;
        // Takes three to eight hex digits with no word character after them. "#fff" fits, "#ab" is
        // too short, and "#facet" fails because the digits stop at "t".
        if (q - p - 1 >= 3 && !isWordAt(text, q)) return q;
    }
    {
        size_t q = p;
        // The sign belongs to the match, so "-4" and "4" are different details.
        if (text[q] == u'+' || text[q] == u'-') ++q;
        const size_t digits = q;
        while (q < n && JSText::isDigit(text[q]))
            ++q;
        if (q > digits) {
            // The point needs a digit after it: "1.5em" is one match, while "12." at the end of a
            // sentence gives "12".
            if (q + 1 < n && text[q] == u'.' && JSText::isDigit(text[q + 1])) {
                q += 1;
                while (q < n && JSText::isDigit(text[q]))
                    ++q;
            }
            // The unit must follow the digits directly. "12px" is one match, but "12 px" gives
            // just "12".
            for (const JSString& unit : Queue::detailUnits())
                if (foldedMatch(text, q, unit)) return q + unit.length();
            return q;
        }
    }
    // Boundaries on both sides keep "red" from being found in "shared" or "redo". A failed end
    // boundary moves on to the next word, so "not" is still found although "no" is tried first.
    if (isWordAt(text, p) && isBoundary(text, p)) {
        for (const JSString& word : Queue::detailWords())
            if (foldedMatch(text, p, word) && isBoundary(text, p + word.length())) return p + word.length();
    }
    return std::nullopt;
}

// Gives undefined when there are no contexts, which duplicateTask takes as nothing to compare.
JSValue lastContextTitle(const JSValue& contexts)
{
    const JSArray* list = contexts.arrayValue();
    if (!list || list->empty()) return JSValue();
    return list->elements().back()["title"];
}

} // namespace

const std::set<JSString>& Queue::terminal()
{
    static const std::set<JSString> statuses{"done", "failed", "interrupted"};
    return statuses;
}

// A status that is missing or not a string counts as still open.
bool Queue::isTerminal(const JSValue& status)
{
    const JSString* text = status.stringValue();
    return text && terminal().count(*text) != 0;
}

const std::vector<JSString>& Queue::greetings()
{
    // Written as words() leaves them, without apostrophes, because they are compared with the
    // whole normalised line.
    static const std::vector<JSString> list{
        "hi",           "hey",        "hello",       "bye",           "good morning", "good afternoon",
        "good evening", "good night", "how are you", "hows it going", "whats up"};
    return list;
}

const std::vector<JSString>& Queue::greetingEndings()
{
    // The endings carry their own leading space since they are appended directly; the empty one
    // matches the bare greeting.
    static const std::vector<JSString> list{"", " there", " everyone", " guys"};
    return list;
}

const std::set<JSString>& Queue::filler()
{
    // The string pieces are glued together before splitting, so each but the last must end in a
    // space or two words would fuse. "thank you" becomes two separate entries.
    static const std::set<JSString> set =
        wordSet("oh ah uh um hmm hm yeah yep yup yes no nope nah okay ok right "
                "sure thanks thank you cool cute nice good great wow really "
                "well just like is it its that thats so i mean guess");
    return set;
}

const std::set<JSString>& Queue::stopWords()
{
    // These are left out by terms(), so sharing "make" or "the" does not count towards two
    // requests being alike.
    static const std::set<JSString> set =
        wordSet("a an the to of in on and or with for is it its this that be should make add change keep");
    return set;
}

const std::vector<JSString>& Queue::pointing()
{
    // What these words refer to can change from one request to the next, so duplicateTask treats
    // equal wording that contains them with caution.
    static const std::vector<JSString> list = splitWords("this that these those it here there");
    return list;
}

const std::vector<JSString>& Queue::retryWords()
{
    static const std::vector<JSString> list = splitWords("again retry redo reapply still");
    return list;
}

const std::vector<JSString>& Queue::detailWords()
{
    static const std::vector<JSString> list = splitWords(
        "no not never remove delete hide show red orange yellow green blue purple pink black white "
        "gray grey slower faster increase decrease lighter darker smaller larger left right top "
        "bottom above below inside outside before after horizontal vertical");
    return list;
}

const std::vector<JSString>& Queue::detailUnits()
{
    static const std::vector<JSString> list{"px", "rem", "em", "ms", "s", "%"};
    return list;
}

std::vector<JSString> Queue::words(const JSValue& value)
{
    const JSString* text = value.stringValue();
    if (!text) return {};
    // NFKC comes first so that compatibility forms, such as full-width letters, compare equal to
    // the plain ones.
    const JSString lowered = text->normalizeNFKC().toLowerCase();
    std::u16string kept;
    // Apostrophes are removed rather than treated as separators: "What's up" gives "whats" and
    // "up", which matches the greeting.
    for (char16_t unit : lowered)
        if (unit != u'\'' && unit != u'\u2019') kept += unit;
    std::vector<JSString> out;
    std::u16string word;
    const auto flush = [&] {
        if (!word.empty()) out.emplace_back(word);
        word.clear();
    };
    for (size_t i = 0; i < kept.size(); ++i) {
        char16_t unit = kept[i];
        uint32_t point = unit;
        size_t width = 1;
        // A surrogate pair is classified as one code point, so letters outside the basic plane
        // stay inside their word. A lone surrogate ends the word.
        if (JSString::isHighSurrogate(unit) && i + 1 < kept.size() && JSString::isLowSurrogate(kept[i + 1])) {
            point = JSString::codePoint(unit, kept[i + 1]);
            width = 2;
        }
        const bool surrogate = width == 1 && JSString::isSurrogate(unit);
        if (!surrogate && (JSText::isLetter(point) || JSText::isNumber(point)))
            word.append(kept, i, width);
        else
            flush();
        i += width - 1;
    }
    // The last word has no separator after it and would be lost without this.
    flush();
    return out;
}

std::set<JSString> Queue::terms(const JSValue& value)
{
    std::set<JSString> out;
    for (JSString& word : words(value))
        if (!stopWords().count(word)) out.insert(std::move(word));
    return out;
}

bool Queue::containsWord(const JSString& text, const std::vector<JSString>& list)
{
    for (const JSString& word : list) {
        if (word.isEmpty()) continue;
        // After a hit inside a longer word the search resumes one unit further on, so "distill
        // still" does contain "still". The comparison is case-sensitive and relies on lower-case
        // text.
        for (int64_t at = text.indexOf(word, 0); at != -1; at = text.indexOf(word, at + 1)) {
            const auto start = static_cast<size_t>(at);
            if (isBoundary(text, start) && isBoundary(text, start + word.length())) return true;
        }
    }
    return false;
}

std::vector<JSString> Queue::detailMatches(const JSString& text)
{
    std::vector<JSString> out;
    size_t p = 0;
    while (p < text.length()) {
        if (std::optional<size_t> end = detailEnd(text, p)) {
            out.push_back(text.slice(static_cast<int64_t>(p), static_cast<int64_t>(*end)));
            // Matches never overlap. An end is always beyond its start, so the loop moves forward.
            p = *end;
        } else {
            ++p;
        }
    }
    return out;
}

JSString Queue::details(const JSValue& value)
{
    const JSString* text = value.stringValue();
    std::vector<JSString> found;
    for (const JSString& match : detailMatches(text ? *text : JSString())) {
        bool quotedMatch = false;
        for (const auto& pair : quotePairs)
            quotedMatch = quotedMatch || match[0] == pair[0];
        // Quoted text keeps its case because it may be literal wording, while "12PX" and "12px"
        // become the same key.
        JSString key = quotedMatch ? match : match.toLowerCase();
        if (std::find(found.begin(), found.end(), key) == found.end()) found.push_back(std::move(key));
    }
    // The keys are distinct, so any sort by code units gives the one order.
    std::sort(found.begin(), found.end());
    // The separator keeps neighbouring keys apart: "1" and "2" do not read as "12". With the sort
    // above, the order in which details were spoken does not matter.
    return joined(found, JSString(std::u16string_view(u"\0", 1)));
}

bool Queue::isAmbientSpeech(const JSString& transcript)
{
    const std::vector<JSString> list = words(JSValue(transcript));
    // Speech without a letter or digit counts as ambient.
    if (list.empty()) return true;
    const JSString line = spaced(list);
    for (const JSString& greeting : greetings())
        for (const JSString& ending : greetingEndings())
            if (line == greeting + ending) return true;
    // One word outside the table is enough to make it a request: "okay cool thanks" is ambient,
    // "okay delete it" is not.
    return std::all_of(list.begin(), list.end(),
                       [](const JSString& word) { return filler().count(word) != 0; });
}

bool Queue::duplicateTask(const std::vector<EditTask>& tasks, const EditTask& task)
{
    const JSValue contexts = task["contexts"];
    // A request with an ink mark is never a repeat, since the same words may belong to a different
    // mark.
    if (const JSArray* list = contexts.arrayValue())
        for (const JSValue& context : *list)
            if (context["kind"] == JSValue("mark")) return false;

    const JSString instr = spaced(words(task["instruction"]));
    const JSString title = spaced(words(task["title"]));
    const JSString source = spaced(words(task["source"]));
    const JSValue lastTitle = lastContextTitle(contexts);
    // Saying "again" or "redo" lifts the block on repeating a task that has just finished. It has
    // no effect against tasks that are still open.
    const bool retry = containsWord(source, retryWords());
    const std::set<JSString> newTerms = terms(task["instruction"]);
    const JSString newDetails = details(task["instruction"]);

    const auto matches = [&](const EditTask& earlier) {
        const JSValue finishedValue = earlier["finishedAt"];
        const double finishedAt = finishedValue.isNullish() ? 0 : finishedValue.toNumber();
        const bool recent =
            earlier["status"] == JSValue("done") && !retry && JSRuntime::now() - finishedAt < 45000;
        // Compares only with open tasks and those done within the last 45 seconds. A failed or
        // interrupted task is never recent, so it can be requested again at once.
        if (isTerminal(earlier["status"]) && !recent) return false;
        const JSValue earlierTitle = lastContextTitle(earlier["contexts"]);
        // The same words under different context titles are separate requests. If either title is
        // missing, this check is skipped.
        if (lastTitle.truthy() && earlierTitle.truthy() && !strictEquals(lastTitle, earlierTitle))
            return false;
        // The wording may differ later on only if the titles are equal, hold five or more distinct
        // terms and point at nothing. "Make the header blue" has two terms, header and blue, so it
        // is not specific.
        const bool specific = title == spaced(words(earlier["title"])) && terms(JSValue(title)).size() >= 5 &&
                              !containsWord(title, pointing());
        bool loose = false;
        if (!specific) {
            if (containsWord(title + JSString(" ") + instr, pointing())) return false;
            loose = true;
        }
        // Separates requests such as "move the logo 4px left" and "move the logo 8px left", which
        // otherwise share nearly all their words.
        if (newDetails != details(earlier["instruction"])) return false;
        if (!instr.isEmpty()) {
            const bool same = instr == spaced(words(earlier["instruction"]));
            // For a recent or loosely titled task, only identical wording is a repeat. What goes
            // on from here is an open task with a specific title and different wording.
            if (recent || loose || same) return same;
        } else if (recent || loose) {
            return false;
        }
        const std::set<JSString> old = terms(earlier["instruction"]);
        size_t shared = 0;
        for (const JSString& term : old)
            shared += newTerms.count(term);
        // Besides asking for enough overlap, this keeps both divisors below above zero. An empty
        // instruction shares no terms and always ends here if it gets this far.
        if (shared < 5) return false;
        const double both = static_cast<double>(shared);
        const double smaller = static_cast<double>(std::min(old.size(), newTerms.size()));
        const double all = static_cast<double>(old.size() + newTerms.size() - shared);
        // Requires overlap with the shorter request and with both together. Sets of 6 and 8 terms
        // sharing 5 give 0.83 and 5/9 = 0.56, a repeat; sets of 6 and 12 sharing 5 give 5/13 =
        // 0.38 for the second and are not.
        return both / smaller >= 0.75 && both / all >= 0.5;
    };
    return std::any_of(tasks.begin(), tasks.end(), matches);
}

} // namespace pemblit
