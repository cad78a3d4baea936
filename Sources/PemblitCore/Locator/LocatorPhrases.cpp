/*
 * Turns the texts recognized in the contexts into ordered phrases, and those into git grep runs
 * that look for files holding them. nearbyPhrases orders and filters the texts, searchTexts cuts
 * the leading phrases into shorter search strings, and searchArguments wraps these in a command
 * line. start chains the three, launches the searches and packs what the ranking needs into a
 * continuation. Phrase order matters to the end, because the ranking gives earlier phrases more
 * weight.
 */
#include "PemblitCore/Locator/GitSearch.h"
#include "PemblitCore/Locator/Locator.h"

#include "PemblitCore/JS/JSSort.h"
#include "PemblitCore/JS/JSText.h"

#include <unordered_set>

namespace pemblit {

namespace {

bool kindIs(const Context& context, const char* kind)
{
    const JSValue* member = context.object.find(JSString("kind"));
    const JSString* text = member ? member->stringValue() : nullptr;
    return text != nullptr && *text == JSString(kind);
}

JSValue member(const Context& context, const char* key)
{
    const JSValue* found = context.object.find(JSString(key));
    return found ? *found : JSValue();
}

void append(std::vector<JSString>& out, std::vector<JSString> more)
{
    for (JSString& text : more)
        out.push_back(std::move(text));
}

bool holdsDigit(const JSString& text)
{
    for (char16_t u : text.view())
        if (JSText::isDigit(u)) return true;
    return false;
}

} // namespace

// A value that is not an array gives an empty list. Elements are never dropped, so an index in the
// result is still the index in the source array, which the screen ordering in nearbyPhrases uses.
std::vector<JSString> Locator::recognized(const JSValue& value)
{
    std::vector<JSString> out;
    const JSArray* array = value.arrayValue();
    if (array == nullptr) return out;
    out.reserve(array->size());
    for (const JSValue& element : *array)
        out.push_back(collapsed(element.jsString().trim()));
    return out;
}

std::vector<JSString> Locator::nearbyPhrases(const std::vector<Context>& contexts)
{
    std::vector<Context> marks;
    for (const Context& context : contexts)
        if (kindIs(context, "mark")) marks.push_back(context);
    marks = jsSorted(marks, [](const Context& a, const Context& b) {
        return member(a, "number").toNumber() - member(b, "number").toNumber();
    });

    std::vector<JSString> all;
    for (const Context& mark : marks)
        append(all, recognized(member(mark, "nearbyText")));
    for (const Context& mark : marks)
        append(all, recognized(member(mark, "lineText")));

    std::vector<std::pair<JSString, size_t>> screenTexts;
    for (size_t i = contexts.size(); i > 0; --i) {
        const Context& context = contexts[i - 1];
        if (!kindIs(context, "screen")) continue;
        std::vector<JSString> texts = recognized(member(context, "nearbyText"));
        for (size_t position = 0; position < texts.size(); ++position)
            screenTexts.emplace_back(std::move(texts[position]), position);
    }
    // Sorting by position interleaves the screens: with [a, b] in the last screen and [c, d] in an
    // earlier one, the result is a, c, b, d. Equal positions must keep their push order, last
    // screen first.
    screenTexts = jsSorted(screenTexts, [](const auto& a, const auto& b) {
        return static_cast<double>(a.second) - static_cast<double>(b.second);
    });
    for (auto& [text, position] : screenTexts)
        all.push_back(std::move(text));

    std::vector<JSString> phrases;
    std::unordered_set<JSString> seen;
    for (JSString& text : all) {
        if (phrases.size() == maxPhrases) break;
        if (JSText::countLetters(text, true) <= 3) continue;
        // The set stores its own copy, so moving the text afterwards is fine. The first of several
        // equal texts keeps its place.
        if (seen.insert(text).second) phrases.push_back(std::move(text));
    }
    return phrases;
}

std::vector<JSString> Locator::searchTexts(const std::vector<JSString>& phrases)
{
    std::vector<JSString> contributed;
    const size_t count = std::min(phrases.size(), searchedPhrases);
    for (size_t i = 0; i < count; ++i) {
        const JSString& phrase = phrases[i];
        std::vector<JSString> kept;
        for (const JSString& part : splitAroundNumbers(phrase)) {
            JSString trimmed = part.trim();
            if (JSText::countLetters(trimmed) > 5) kept.push_back(std::move(trimmed));
        }
        // A phrase with digits gives way to its long parts: "Showing 12 results" contributes
        // "Showing" and "results". "Page 3 of 10" has no part of six letters or more, so it is
        // searched whole.
        if (!kept.empty() && holdsDigit(phrase))
            append(contributed, std::move(kept));
        else
            contributed.push_back(phrase);
    }

    const JSString space(" ");
    std::vector<JSString> texts;
    std::unordered_set<JSString> seen;
    auto add = [&](JSString text) {
        if (seen.insert(text).second) texts.push_back(std::move(text));
    };
    for (const JSString& text : contributed) {
        std::vector<JSString> words = text.split(space);
        if (words.size() <= 5) {
            add(text);
            continue;
        }
        // Seven words become a first half of three and a second half of four.
        const size_t half = words.size() / 2;
        add(joined(std::vector<JSString>(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(half)),
                   space));
        add(joined(std::vector<JSString>(words.begin() + static_cast<std::ptrdiff_t>(half), words.end()),
                   space));
    }
    return texts;
}

std::vector<JSString> Locator::searchArguments(const std::vector<JSString>& texts,
                                               const std::vector<JSString>& pathspecs)
{
    std::vector<JSString> args;
    for (const char* flag : {"grep", "--no-index", "--exclude-standard", "-I", "-i", "-F", "-l", "-z"})
        args.emplace_back(flag);
    for (const JSString& text : texts) {
        // Several -e patterns match as alternatives, and -e keeps a text that begins with a dash
        // from being read as an option.
        args.emplace_back("-e");
        args.push_back(text);
    }
    args.emplace_back("--");
    for (const JSString& pathspec : pathspecs)
        args.push_back(pathspec);
    for (const char* folder : folders)
        args.push_back(JSString(":(exclude,glob)**/") + JSString(folder) + JSString("/**"));
    return args;
}

std::optional<Locator::Started> Locator::start(const JSString& root, const std::vector<Context>& contexts,
                                               const Spawn& spawn)
{
    std::vector<JSString> phrases = nearbyPhrases(contexts);
    if (phrases.empty()) return std::nullopt;
    const std::vector<JSString> texts = searchTexts(phrases);
    std::vector<JSString> narrowed;
    for (const JSString& text : texts)
        if (text.includes(JSString(" "))) narrowed.push_back(text);
    const std::vector<JSString> here{JSString(".")};

    Started started;
    started.phrases = std::move(phrases);
    started.allSearch = spawn(searchArguments(texts, here));
    // Without any text containing a space there is no pattern to search for, and when all of them
    // have one this run would repeat the first.
    if (!narrowed.empty() && narrowed.size() < texts.size())
        started.narrowedSearch = spawn(searchArguments(narrowed, here));
    // The captures are copies, since the continuation can run after the arguments of start are
    // gone. spawn goes along because the ranking launches a further search for stylesheets.
    started.continuation = [root, phrases = started.phrases, all = started.allSearch,
                            narrow = started.narrowedSearch,
                            spawn]() { return finish(root, phrases, all, narrow, spawn); };
    return started;
}

} // namespace pemblit
