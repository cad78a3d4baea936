/*
 * Reads the files that the git searches found, scores them by the phrases they hold and returns
 * excerpts of the best ones and of files related to them. Ranking does this in a fixed order: load
 * the candidates, score them, pick the best, excerpt those, then follow their references and
 * matching stylesheets. Its text cache, credits and remaining budget are shared by all steps, so
 * earlier excerpts leave less room for later ones. Every file is read through readSource, which
 * decides what may be read at all.
 */
#include "PemblitCore/Locator/GitSearch.h"
#include "PemblitCore/Locator/Locator.h"
#include "PemblitCore/Locator/LocatorFiles.h"

#include "PemblitCore/JS/JSPath.h"
#include "PemblitCore/JS/JSSort.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <system_error>
#include <thread>
#include <unicode/ucol.h>
#include <unordered_set>

namespace pemblit {

namespace {

// The lines of a text as views (split at line feeds), without copying.
std::vector<std::u16string_view> rowsOf(std::u16string_view text)
{
    // The views point into the caller's text and must not outlive it. There is at least one row:
    // empty text gives one empty row, and "a\n" gives "a" and an empty row.
    std::vector<std::u16string_view> rows;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(u'\n', start);
        if (at == std::u16string_view::npos) {
            rows.push_back(text.substr(start));
            return rows;
        }
        rows.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// Returns zero-based row indexes, the form that excerpts expects.
std::vector<int64_t> namedLines(const JSString& text, const Locator::Naming& naming)
{
    std::vector<int64_t> lines;
    if (naming.names.empty()) return lines;
    const std::vector<std::u16string_view> rows = rowsOf(text.view());
    for (size_t i = 0; i < rows.size(); ++i)
        if (naming.test(rows[i])) lines.push_back(static_cast<int64_t>(i));
    return lines;
}

// Reads the paths with at most `Locator::readBatch` reads at once; results by position.
std::vector<std::optional<JSString>> readAll(const JSString& root, const std::string& realRoot,
                                             const std::vector<JSString>& paths)
{
    std::vector<std::optional<JSString>> results(paths.size());
    if (paths.empty()) return results;
    // Each worker claims the next index from this counter, so a slot in results is written by one
    // thread only and needs no lock.
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < paths.size(); i = next++)
            results[i] = Locator::readSource(root, realRoot, paths[i]);
    };
    // hardware_concurrency may return 0 when the number is unknown, hence the floor of two.
    const size_t hardware = std::max(2u, std::thread::hardware_concurrency());
    // One less than the limit, because the calling thread works too: three paths need at most two
    // helpers. The early return for an empty list keeps this subtraction from wrapping around.
    const size_t helpers = std::min({paths.size(), Locator::readBatch, hardware}) - 1;
    std::vector<std::thread> threads;
    for (size_t i = 0; i < helpers; ++i) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break; // the calling thread reads what is left
        }
    }
    work();
    // The helpers use next, results and the arguments by reference, so they must all have ended
    // before this function returns.
    for (std::thread& thread : threads)
        thread.join();
    return results;
}

// Owns an ICU collator that gives tied paths a fixed order. The empty locale name selects the root
// collation, so the order does not depend on the user's language. If ICU cannot open it, compare
// falls back to plain string order.
class PathCollator {
public:
    PathCollator()
    {
        UErrorCode status = U_ZERO_ERROR;
        m_collator = ucol_open("", &status);
        if (U_FAILURE(status) && m_collator) {
            ucol_close(m_collator);
            m_collator = nullptr;
        }
    }
    ~PathCollator()
    {
        if (m_collator) ucol_close(m_collator);
    }
    // A copy would hold the same handle and close it a second time.
    PathCollator(const PathCollator&) = delete;
    PathCollator& operator=(const PathCollator&) = delete;

    double compare(const JSString& a, const JSString& b) const
    {
        if (!m_collator) return a < b ? -1 : (b < a ? 1 : 0);
        const UCollationResult order = ucol_strcoll(m_collator, a.data(), static_cast<int32_t>(a.length()),
                                                    b.data(), static_cast<int32_t>(b.length()));
        return order == UCOL_LESS ? -1 : (order == UCOL_GREATER ? 1 : 0);
    }

private:
    UCollator* m_collator = nullptr;
};

// The working state of one lookup's second half.
class Ranking {
public:
    // m_realRoot is computed from m_root, so m_root has to stay declared before it.
    Ranking(JSString root) : m_root(std::move(root)), m_realRoot(LocatorFiles::realPath(m_root)) {}

    Locator::Excerpts run(const std::vector<JSString>& phrases, const std::shared_ptr<GitSearch>& allSearch,
                          const std::shared_ptr<GitSearch>& narrowedSearch, const Locator::Spawn& spawn);

private:
    void loadCandidates(const std::vector<JSString>& candidates);
    void score(const std::vector<JSString>& phrases);
    std::vector<JSString> best() const;
    std::vector<JSString> holding(const std::vector<JSString>& phrases);
    std::optional<JSString> load(const JSString& path);
    JSString loadedText(const JSString& path) const
    {
        const JSString* text = m_loaded.get(path);
        return text ? *text : JSString();
    }
    // Returns a reference, so a path without credits gets a shared static empty list instead of a
    // temporary.
    const std::vector<JSString>& credits(const JSString& path) const
    {
        static const std::vector<JSString> none;
        auto found = m_credits.find(path);
        return found == m_credits.end() ? none : found->second;
    }
    void take(const JSString& path, const std::vector<int64_t>& lines);
    std::vector<JSString> foundStylesheets(const std::vector<JSString>& selectors,
                                           const Locator::Spawn& spawn);

    JSString m_root;
    std::string m_realRoot;
    Locator::OrderedMap<JSString> m_loaded;
    // Filled once at the start of score. Files loaded later, such as followed references, are
    // therefore never scored.
    std::vector<std::pair<JSString, JSString>> m_lowered; // (path, lower-cased text), loaded order
    // Collapsed form of the lower-cased text, made only when holding first needs it for a path.
    std::unordered_map<JSString, JSString> m_collapsed;
    Locator::OrderedMap<double> m_scores;
    // The lower-cased phrases or fragments that earned a path its score; they later decide which
    // of its lines are excerpted.
    std::unordered_map<JSString, std::vector<JSString>> m_credits;
    // Counted in UTF-16 code units and lowered by each excerpt that goes into m_output.
    int64_t m_budget = Locator::excerptBudget;
    Locator::Excerpts m_output;
};

void Ranking::loadCandidates(const std::vector<JSString>& candidates)
{
    for (size_t start = 0; start < candidates.size(); start += Locator::readBatch) {
        const size_t end = std::min(candidates.size(), start + Locator::readBatch);
        std::vector<JSString> batch;
        for (size_t i = start; i < end; ++i)
            if (!m_loaded.has(candidates[i])) batch.push_back(candidates[i]);
        std::vector<std::optional<JSString>> texts = readAll(m_root, m_realRoot, batch);
        // Results are stored in candidate order after the whole batch is read, so thread timing
        // does not affect the order of m_loaded.
        for (size_t i = 0; i < batch.size(); ++i)
            m_loaded.set(batch[i], std::move(texts[i]));
    }
}

// Returns the loaded files that contain every given phrase. The phrases must already be
// lower-cased, and an empty list would match every file, which score avoids by checking its
// fragments first.
std::vector<JSString> Ranking::holding(const std::vector<JSString>& phrases)
{
    std::vector<JSString> holders;
    for (const auto& [path, lower] : m_lowered) {
        bool holds = true;
        for (const JSString& phrase : phrases) {
            // The longest word is a cheap first test: for "save all changes" the text must contain
            // "changes" before it is worth collapsing. The exact phrase is then looked for in the
            // collapsed text, where a line break between two words no longer hides it.
            JSString longest;
            for (const JSString& piece : phrase.split(JSString(" ")))
                if (piece.length() > longest.length()) longest = piece;
            if (!lower.includes(longest)) {
                holds = false;
                break;
            }
            auto cached = m_collapsed.find(path);
            if (cached == m_collapsed.end())
                cached = m_collapsed.emplace(path, Locator::collapsed(lower)).first;
            if (!cached->second.includes(phrase)) {
                holds = false;
                break;
            }
        }
        if (holds) holders.push_back(path);
    }
    return holders;
}

void Ranking::score(const std::vector<JSString>& phrases)
{
    m_lowered.reserve(m_loaded.size());
    for (const auto& [path, text] : m_loaded.entries())
        m_lowered.emplace_back(path, text.toLowerCase());
    for (size_t index = 0; index < phrases.size(); ++index) {
        const int64_t rank = static_cast<int64_t>(index) + 1;
        std::vector<JSString> credited{phrases[index].toLowerCase()};
        std::vector<JSString> holders = holding(credited);
        std::vector<JSString> pieces = Locator::fragments(phrases[index]);
        for (JSString& piece : pieces)
            piece = piece.toLowerCase();
        // Fragments are tried only when no file holds the whole phrase, and a file must then hold
        // all of them.
        if (holders.empty() && !pieces.empty()) {
            credited = std::move(pieces);
            holders = holding(credited);
        }
        const size_t h = holders.size();
        // A phrase found in more than five files says too little about any one of them and earns
        // nothing.
        if (h < 1 || h > 5) continue;
        // Rarer and earlier phrases count more: the second phrase, held by four files, gives each
        // of them 1 / (4 * 4) = 0.0625.
        const double share = 1.0 / (static_cast<double>(rank * rank) * static_cast<double>(h));
        for (const JSString& holder : holders) {
            const double* before = m_scores.get(holder);
            m_scores.set(holder, (before ? *before : 0.0) + share);
            std::vector<JSString>& list = m_credits[holder];
            list.insert(list.end(), credited.begin(), credited.end());
        }
    }
}

std::vector<JSString> Ranking::best() const
{
    const PathCollator collator;
    const auto ranked = jsSorted(m_scores.entries(), [&](const auto& a, const auto& b) {
        const double difference = b.second - a.second;
        return difference != 0 ? difference : collator.compare(a.first, b.first);
    });
    std::vector<JSString> out;
    for (const auto& [path, value] : ranked) {
        // Files below a third of the top score are cut off: with a top score of 1.0, 0.34 stays
        // and 0.33 ends the list. The descending order makes it right to stop at the first one.
        if (out.size() == Locator::bestFiles || value < ranked.front().second / 3.0) break;
        out.push_back(path);
    }
    return out;
}

std::optional<JSString> Ranking::load(const JSString& path)
{
    // Candidates and files already followed are answered from the cache without another read.
    if (const JSString* text = m_loaded.get(path)) return *text;
    std::optional<JSString> text = Locator::readSource(m_root, m_realRoot, path);
    m_loaded.set(path, text);
    return text;
}

void Ranking::take(const JSString& path, const std::vector<int64_t>& lines)
{
    for (Locator::Part& part : Locator::excerpts(loadedText(path), lines, m_budget)) {
        // excerpts gets the budget by value, so the shared one is lowered here, before the text is
        // moved away.
        m_budget -= static_cast<int64_t>(part.text.length());
        m_output.push_back({path, std::move(part.text), part.from, part.to, part.of});
    }
}

std::vector<JSString> Ranking::foundStylesheets(const std::vector<JSString>& selectors,
                                                const Locator::Spawn& spawn)
{
    // Without selectors the grep would have no pattern to look for.
    if (selectors.empty()) return {};
    std::vector<JSString> pathspecs;
    for (const char* extension : Locator::stylesheets)
        pathspecs.push_back(JSString("*.") + JSString(extension));
    std::shared_ptr<GitSearch> search = spawn(Locator::searchArguments(selectors, pathspecs));
    const std::vector<JSString> paths = search->result();
    const Locator::Naming naming{selectors};
    std::vector<std::pair<JSString, size_t>> rated;
    for (size_t i = 0; i < paths.size() && i < Locator::ratedStylesheets; ++i) {
        const JSString text = load(paths[i]).value_or(JSString());
        const size_t count = namedLines(text, naming).size();
        // git matches the selectors as case-insensitive substrings, so a file it lists still
        // counts only if the stricter line test accepts at least one of its lines.
        if (count >= 1) rated.emplace_back(paths[i], count);
    }
    rated = jsSorted(rated, [](const auto& a, const auto& b) {
        return static_cast<double>(b.second) - static_cast<double>(a.second);
    });
    std::vector<JSString> out;
    // At most the two stylesheets with the most matching lines are returned.
    for (size_t i = 0; i < rated.size() && i < 2; ++i)
        out.push_back(rated[i].first);
    return out;
}

Locator::Excerpts Ranking::run(const std::vector<JSString>& phrases,
                               const std::shared_ptr<GitSearch>& allSearch,
                               const std::shared_ptr<GitSearch>& narrowedSearch, const Locator::Spawn& spawn)
{
    std::vector<JSString> candidates = allSearch->result();
    if (narrowedSearch) {
        std::vector<JSString> narrowed = narrowedSearch->result();
        // Too many hits fall back to the narrowed search, and if that also exceeds the limit there
        // are no candidates and the result is empty.
        if (candidates.size() > Locator::maxCandidates)
            candidates =
                narrowed.size() <= Locator::maxCandidates ? std::move(narrowed) : std::vector<JSString>();
    } else if (candidates.size() > Locator::maxCandidates) {
        candidates.clear();
    }
    // score reads what loadCandidates stored, and best reads the scores, so these three calls must
    // stay in this order.
    loadCandidates(candidates);
    score(phrases);
    const std::vector<JSString> bestPaths = best();

    std::vector<JSString> selectors;
    std::unordered_set<JSString> seenSelectors;
    std::vector<JSString> linked;
    for (const JSString& path : bestPaths) {
        const JSString text = loadedText(path);
        const std::vector<int64_t> lines = Locator::phraseLines(text, credits(path));
        for (Locator::Part& part : Locator::excerpts(text, lines, m_budget)) {
            m_budget -= static_cast<int64_t>(part.text.length());
            // Selectors come from the excerpted parts only, not from the whole file, and must be
            // read before the text is moved into the output.
            for (JSString& selector : Locator::selectors(part.text))
                if (seenSelectors.insert(selector).second) selectors.push_back(std::move(selector));
            m_output.push_back({path, std::move(part.text), part.from, part.to, part.of});
        }
        for (const Locator::Reference& reference : Locator::references(path, text)) {
            if (load(reference.target)) {
                linked.push_back(reference.target);
                continue;
            }
            if (!reference.extensionless) continue;
            const JSString folder = JSPath::dirname(reference.target);
            // The dot keeps longer names out: for "src/Button" the stem "Button." matches
            // "Button.tsx" but not "ButtonGroup.tsx".
            const JSString stem = JSPath::basename(reference.target) + JSString(".");
            const JSString folderPath = JSPath::join(m_root, folder);
            // Nothing outside the project is listed.
            if (!LocatorFiles::inside(m_realRoot, folderPath)) continue;
            for (const JSString& name : LocatorFiles::readdir(folderPath)) {
                if (!name.startsWith(stem)) continue;
                const JSString joinedPath = JSPath::join(folder, name);
                if (load(joinedPath)) linked.push_back(joinedPath);
                // Only the first matching name is tried, even if it cannot be loaded.
                break;
            }
        }
    }

    const std::vector<JSString> found = foundStylesheets(selectors, spawn);
    std::vector<JSString> follow;
    // Seeded with the best files, so that none of them is excerpted a second time as a follow-up.
    std::unordered_set<JSString> seen(bestPaths.begin(), bestPaths.end());
    auto consider = [&](const JSString& path) {
        if (follow.size() < Locator::followUps && seen.insert(path).second) follow.push_back(path);
    };
    // The order of these loops is the priority when followUps runs out: referenced stylesheets,
    // then stylesheets found by selector, then the other references.
    for (const JSString& path : linked)
        if (Locator::stylesheet(path)) consider(path);
    for (const JSString& path : found)
        consider(path);
    for (const JSString& path : linked)
        consider(path);

    const Locator::Naming naming{selectors};
    for (const JSString& path : follow) {
        // Every path in follow has already been loaded, so this reads from the cache.
        const JSString text = loadedText(path);
        std::vector<int64_t> lines = namedLines(text, naming);
        const std::vector<int64_t> phraseHits = Locator::phraseLines(text, credits(path));
        // The two lists may overlap and are not in order; excerpts sorts them and removes
        // duplicates.
        lines.insert(lines.end(), phraseHits.begin(), phraseHits.end());
        take(path, lines);
    }
    // A member is not moved implicitly on return. This empties m_output, so a Ranking serves a
    // single run.
    return std::move(m_output);
}

} // namespace

Locator::Excerpts Locator::finish(const JSString& root, const std::vector<JSString>& phrases,
                                  const std::shared_ptr<GitSearch>& allSearch,
                                  const std::shared_ptr<GitSearch>& narrowedSearch, const Spawn& spawn)
{
    Ranking ranking(root);
    return ranking.run(phrases, allSearch, narrowedSearch, spawn);
}

// Resolves the root on each call; bulk readers use the other overload and resolve it once.
std::optional<JSString> Locator::readSource(const JSString& root, const JSString& path)
{
    return readSource(root, LocatorFiles::realPath(root), path);
}

std::optional<JSString> Locator::readSource(const JSString& root, const std::string& realRoot,
                                            const JSString& path)
{
    if (path.startsWith(JSString("..")) || skipped(path)) return std::nullopt;
    const JSString full = JSPath::join(root, path);
    if (!LocatorFiles::inside(realRoot, full)) return std::nullopt;
    // The private-file rule also holds for where a link really leads inside the project
    // ("keys -> .ssh" must not reach ".ssh/config").
    const std::string real = LocatorFiles::realPath(full);
    if (real.size() > realRoot.size()) {
        // Skips the root and its slash: for root "/work/app" and file "/work/app/keys/config" the
        // offset is 10, leaving "keys/config". The root "/" already ends in its slash, so only one
        // character is skipped.
        const size_t from = realRoot == "/" ? 1 : realRoot.size() + 1;
        if (skipped(JSString::fromUTF8(real.data() + from, real.size() - from))) return std::nullopt;
    }
    return LocatorFiles::readText(full, readLimit);
}

// Takes zero-based rows in any order and returns windows around them with one-based, inclusive
// line numbers. Rows outside the text are ignored.
std::vector<Locator::Part> Locator::excerpts(const JSString& text, const std::vector<int64_t>& lines,
                                             int64_t budget)
{
    const std::vector<std::u16string_view> rows = rowsOf(text.view());
    const int64_t last = static_cast<int64_t>(rows.size()) - 1;
    // The merge below compares only with the last window, so the rows must come sorted and without
    // duplicates.
    const std::set<int64_t> indexes(lines.begin(), lines.end());
    std::vector<std::pair<int64_t, int64_t>> windows;
    for (int64_t k : indexes) {
        if (k < 0 || k > last) continue;
        const int64_t start = std::max<int64_t>(0, k - windowRadius);
        const int64_t end = std::min(k + windowRadius, last);
        // Touching windows merge as well as overlapping ones: with a radius of 2, rows 4 and 9
        // give 2 to 6 and 7 to 11, which become 2 to 11.
        if (!windows.empty() && windows.back().second + 1 >= start)
            windows.back().second = end;
        else
            windows.emplace_back(start, end);
    }
    std::vector<Part> parts;
    for (const auto& [start, end] : windows) {
        std::u16string chunk;
        for (int64_t row = start; row <= end; ++row) {
            if (row > start) chunk.push_back(u'\n');
            chunk.append(rows[static_cast<size_t>(row)]);
        }
        const int64_t length = static_cast<int64_t>(chunk.size());
        // The first window that does not fit ends the list, even if a later one would: a budget of
        // 500 and lengths 300, 250 and 100 give only the first.
        if (budget < length) break;
        budget -= length;
        parts.push_back({JSString(chunk), start + 1, end + 1, static_cast<int64_t>(rows.size())});
    }
    return parts;
}

} // namespace pemblit
