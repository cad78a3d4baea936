#pragma once

// Locator: the source locator's rules, as static operations without state. A lookup turns the
// text seen on screen or under ink marks into phrases, searches the project for them with git,
// scores the files that hold them and cuts line windows around the matching lines, then
// follows the best files to the files they refer to and the stylesheets of their selectors.
//
// `start` runs in the caller's thread and only starts git; the returned continuation blocks
// (on the searches and on file reads) and is meant for a worker thread.

#include "PemblitCore/JS/JSString.h"
#include "PemblitCore/Models/Context.h"
#include "PemblitCore/Models/SourceExcerpt.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pemblit {

class GitSearch;

class Locator {
public:
    Locator() = delete;

    // A map from path to value that keeps the order in which keys were first stored.
    template <class Value> class OrderedMap {
    public:
        const Value* get(const JSString& key) const
        {
            auto found = m_values.find(key);
            return found == m_values.end() ? nullptr : &found->second;
        }
        bool has(const JSString& key) const { return m_values.count(key) != 0; }
        // Storing no value does nothing; an existing key keeps its place.
        void set(const JSString& key, std::optional<Value> value)
        {
            if (!value) return;
            auto [slot, inserted] = m_values.insert_or_assign(key, std::move(*value));
            if (inserted) m_keys.push_back(key);
        }
        const std::vector<JSString>& keys() const { return m_keys; }
        std::vector<std::pair<JSString, Value>> entries() const
        {
            std::vector<std::pair<JSString, Value>> out;
            out.reserve(m_keys.size());
            for (const JSString& key : m_keys)
                out.emplace_back(key, m_values.at(key));
            return out;
        }
        size_t size() const { return m_keys.size(); }

    private:
        std::vector<JSString> m_keys;
        std::unordered_map<JSString, Value> m_values;
    };

    // One line window of a file: its lines joined with line feeds, the 1-based first and last
    // line (inclusive) and the file's line count.
    struct Part {
        JSString text;
        int64_t from = 0;
        int64_t to = 0;
        int64_t of = 0;
        bool operator==(const Part&) const = default;
    };

    // A set of CSS names (".card", "#main") to look for in stylesheet lines.
    struct Naming {
        std::vector<JSString> names;
        // Some name occurs, case-sensitively, not followed by a name character.
        bool test(const JSString& line) const { return test(line.view()); }
        bool test(std::u16string_view line) const;
    };

    // A match of an id or class attribute: the attribute, its value and where scanning resumes.
    struct SelectorMatch {
        JSString name;
        JSString value;
        size_t resume = 0;
    };

    // A path a source file refers to, relative to the root; `extensionless` marks a reference
    // that began with "." and may need its extension found in the folder.
    struct Reference {
        JSString target;
        bool extensionless = false;
        bool operator==(const Reference&) const = default;
    };

    using Excerpts = std::vector<SourceExcerpt>;
    // Starts one git search with the given arguments; may throw (argument validation).
    using Spawn = std::function<std::shared_ptr<GitSearch>(const std::vector<JSString>& args)>;

    struct Started {
        std::vector<JSString> phrases;
        std::shared_ptr<GitSearch> allSearch;
        std::shared_ptr<GitSearch> narrowedSearch;
        // Blocks until the excerpts are cut; throws what the stylesheet search's start throws.
        std::function<Excerpts()> continuation;
    };

    // Tables.
    static const std::array<const char*, 8> folders;
    static const std::array<const char*, 5> stylesheets;
    static const std::array<const char*, 4> secretSuffixes;

    // Limits of one lookup.
    static constexpr size_t maxPhrases = 24;
    static constexpr size_t searchedPhrases = 12;
    static constexpr size_t maxCandidates = 300;
    static constexpr size_t readBatch = 64;
    static constexpr size_t readLimit = 300000;
    static constexpr size_t bestFiles = 3;
    static constexpr size_t followUps = 4;
    static constexpr int64_t excerptBudget = 12000;
    static constexpr size_t ratedStylesheets = 40;
    static constexpr int64_t windowRadius = 15;

    // --- Phrases and searches ---
    static std::optional<Started> start(const JSString& root, const std::vector<Context>& contexts,
                                        const Spawn& spawn);
    static std::vector<JSString> nearbyPhrases(const std::vector<Context>& contexts);
    static std::vector<JSString> searchTexts(const std::vector<JSString>& phrases);
    static std::vector<JSString> recognized(const JSValue& value);
    static std::vector<JSString> searchArguments(const std::vector<JSString>& texts,
                                                 const std::vector<JSString>& pathspecs);

    // --- Ranking and excerpts ---
    static Excerpts finish(const JSString& root, const std::vector<JSString>& phrases,
                           const std::shared_ptr<GitSearch>& allSearch,
                           const std::shared_ptr<GitSearch>& narrowedSearch, const Spawn& spawn);
    // The file's text, when the path may be read: not above the root, through no skipped
    // component, inside the root's real path once every link is resolved, and a text file.
    static std::optional<JSString> readSource(const JSString& root, const JSString& path);
    static std::vector<Part> excerpts(const JSString& text, const std::vector<int64_t>& lines,
                                      int64_t budget);

    // --- Text rules ---
    static JSString collapsed(const JSString& text);
    static std::vector<JSString> splitAroundNumbers(const JSString& text);
    static std::vector<JSString> splitSpaces(const JSString& text);
    static std::vector<JSString> fragments(const JSString& phrase);
    static bool startsIgnoringCase(const JSString& text, int64_t position, const JSString& prefix);
    static std::optional<size_t> matchWords(const JSString& text, const std::vector<JSString>& words,
                                            size_t k, size_t position);
    static std::vector<int64_t> phraseLines(const JSString& text, const std::vector<JSString>& phrases);
    static std::optional<SelectorMatch> selectorMatch(const JSString& text, size_t position);
    static std::vector<JSString> selectors(const JSString& text);
    static JSString withoutQueryOrFragment(const JSString& text);
    static JSString withoutLeadingSlashes(const JSString& text);
    static std::vector<Reference> references(const JSString& file, const JSString& text);
    static bool stylesheet(const JSString& path);
    static bool secret(const JSString& name);
    static bool skipped(const JSString& path);

    // The same read as readSource with the root's real path already resolved (empty when the
    // root has none, so nothing is read).
    static std::optional<JSString> readSource(const JSString& root, const std::string& realRoot,
                                              const JSString& path);
};

} // namespace pemblit
