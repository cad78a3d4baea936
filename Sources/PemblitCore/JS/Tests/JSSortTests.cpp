/*
 * Compares the comparator calls and results of the sort with those of Node.js, and checks
 * stability, call counts and ill-behaved comparators without it. The logged tests go through
 * sortLogged, which records the calls and the final order, and answerLine turns that record into
 * the text the oracle script answers with. Rules are looked up by name on both sides, so a rule
 * here and its namesake in the script must compute the same values. Lists of up to 63 elements
 * take the short sort and longer ones the merge, so lengths around 64 matter throughout.
 */
#include "PemblitCore/JS/JSSort.h"

#include "PemblitCore/JS/JSString.h"

#include "Support/NodeOracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace pemblit;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// The id is the position in the input, so two items with equal keys can still be told apart and
// stability can be checked.
struct Item {
    int id;
    double key;
};

using Call = std::pair<int, int>;

// The comparators of oracles/sort.js, by the same names; each gets the call number from 1.
using Rule = std::function<double(const Item&, const Item&, size_t)>;

// The table is built on the first call and lives until the program ends, so references to its
// rules stay valid. Some rules contradict themselves on purpose: "pairs" answers 3 for ids 2 and 0
// in either order, and "counter" ignores the items and cycles through 1, 0 and -1 by call number.
const std::map<std::string, Rule>& rules()
{
    static const std::map<std::string, Rule> table = {
        {"keys", [](const Item& a, const Item& b, size_t) { return a.key - b.key; }},
        {"nan",
         [](const Item& a, const Item& b, size_t) {
             // The sum divides by 5 exactly when the two ids differ by a multiple of 5, so ids 0
             // and 5 get NaN while neighbours are compared by key.
             return (a.id * 7 + b.id * 3) % 5 == 0 ? notANumber : a.key - b.key;
         }},
        {"pairs",
         [](const Item& a, const Item& b, size_t) { return double((a.id * 31 + b.id * 17) % 7 - 3); }},
        {"fractions",
         [](const Item& a, const Item& b, size_t) { return a.key == b.key ? -0.0 : (b.key - a.key) / 8; }},
        {"counter", [](const Item&, const Item&, size_t call) { return double(int(call * 5 % 3) - 1); }},
        {"extremes",
         [](const Item& a, const Item& b, size_t) {
             // These answers do not fit in an int, so a sort that narrowed the comparator's result
             // instead of testing its sign as a double could go wrong here.
             return a.key < b.key ? -infinity : a.key > b.key ? 1e308 : 0.0;
         }},
    };
    return table;
}

// Ids are given in input order from 0, which makes ids(items(keys)) the list 0, 1, 2 and so on
// that several tests use as the unsorted order.
std::vector<Item> items(const std::vector<double>& keys)
{
    std::vector<Item> list;
    for (size_t i = 0; i < keys.size(); ++i)
        list.push_back({int(i), keys[i]});
    return list;
}

std::vector<int> ids(const std::vector<Item>& list)
{
    std::vector<int> result;
    for (const Item& item : list)
        result.push_back(item.id);
    return result;
}

// The calls are kept in the order they were made, with the arguments as passed; order holds the
// ids after sorting.
struct Outcome {
    std::vector<Call> calls;
    std::vector<int> order;
};

// Sorts with the named comparator and logs the ids of every call.
template <class Sort> Outcome sortLogged(Sort sort, const std::vector<Item>& list, const Rule& rule)
{
    Outcome outcome;
    // The log is captured by reference, so it stays complete even if the sort copies the
    // comparator.
    const auto sorted = sort(list, [&](const Item& a, const Item& b) {
        // Logged before the rule runs, so the size read on the next line is the number of this
        // very call, counted from 1.
        outcome.calls.push_back({a.id, b.id});
        return rule(a, b, outcome.calls.size());
    });
    outcome.order = ids(sorted);
    return outcome;
}

Outcome jsSortLogged(const std::vector<Item>& list, const Rule& rule)
{
    // A function template cannot be passed as an argument before its types are known, so a generic
    // lambda wraps it.
    return sortLogged([](const auto& l, auto c) { return jsSorted(l, c); }, list, rule);
}

// The oracle's answer format: "a,b a,b … | id id …".
std::string answerLine(const Outcome& outcome)
{
    // Keys 2, 1 under the "keys" rule give "1,0 | 1 0". Without any call the line starts with the
    // space before the bar, as in " | 0" for a single item.
    std::string line;
    for (size_t i = 0; i < outcome.calls.size(); ++i) {
        if (i > 0)
            line += ' ';
        line += std::to_string(outcome.calls[i].first) + "," + std::to_string(outcome.calls[i].second);
    }
    line += " | ";
    for (size_t i = 0; i < outcome.order.size(); ++i)
        line += (i > 0 ? " " : "") + std::to_string(outcome.order[i]);
    return line;
}

// --- Node.js as the oracle -------------------------------------------------------------

// Key patterns that steer the run detection and the insertion into all their branches.
std::vector<std::vector<double>> keyPatterns(size_t n, std::mt19937& rng)
{
    // The limit itself can be drawn: below(0) gives 0, and below(1000) gives 0 to 1000.
    auto below = [&](size_t limit) { return double(std::uniform_int_distribution<size_t>(0, limit)(rng)); };
    std::vector<std::vector<double>> patterns(9);
    // The patterns grow side by side from one generator, so adding or moving a draw changes the
    // random keys of the patterns and lengths that follow.
    for (size_t i = 0; i < n; ++i) {
        const double x = double(i);
        patterns[0].push_back(below(n / 3));                    // random with many equal keys
        patterns[1].push_back(below(1000));                     // random, mostly distinct
        patterns[2].push_back(std::floor(x / 2));               // ascending with pairs of equals
        patterns[3].push_back(double(n) - x);                   // strictly descending
        patterns[4].push_back(std::floor((double(n) - x) / 2)); // descending with equals
        patterns[5].push_back(7);                               // all equal
        patterns[6].push_back(std::abs(x - double(n) / 2));     // descending, then ascending
        patterns[7].push_back(i < n / 2 ? x : below(n));        // sorted front, random back
        patterns[8].push_back(-x * 1.5 - 0.25);                 // descending negative fractions
    }
    return patterns;
}

// A brute-force stable sort: the reference order for a consistent comparator.
std::vector<int> stableOrder(std::vector<Item> list)
{
    // The comparison looks at the key alone, so items with equal keys keep their input order and
    // the result is unique.
    std::stable_sort(list.begin(), list.end(), [](const Item& a, const Item& b) { return a.key < b.key; });
    return ids(list);
}

} // namespace

TEST(JSSortTest, ShortListsCallTheComparatorInV8Order)
{
    PEMBLIT_SKIP_WITHOUT_NODE();

    // A fixed seed gives the same lists on each run of the same build, so a reported failure can
    // be repeated.
    std::mt19937 rng(7121);
    std::vector<std::string> requests;
    std::vector<std::pair<std::string, std::vector<double>>> cases;
    // 64 lengths, 9 patterns and 6 rules make 3456 requests, sent to Node in one batch.
    for (size_t n = 0; n <= 63; ++n)
        for (const auto& keys : keyPatterns(n, rng))
            for (const auto& [name, rule] : rules()) {
                std::string line = name;
                for (double key : keys) {
                    char text[32];
                    // 17 significant digits are enough for a double to survive the trip through
                    // text unchanged; fewer could merge or reorder keys on the other side.
                    std::snprintf(text, sizeof text, " %.17g", key);
                    line += text;
                }
                // The two lists grow in step, so one index finds the request, its inputs and the
                // answer.
                requests.push_back(line);
                cases.push_back({name, keys});
            }

    const auto answers = testsupport::NodeOracle::expectAnswers(
        testsupport::NodeOracle::source("Sources/PemblitCore/JS/Tests/oracles/sort.js"), requests);
    // This has to stop the test, because the loop below indexes the answers by case number.
    ASSERT_EQ(answers.size(), requests.size());
    int failures = 0;
    // Ten mismatches are enough to see a pattern; a broken sort would otherwise print thousands of
    // long lines.
    for (size_t i = 0; i < cases.size() && failures < 10; ++i) {
        const auto& [name, keys] = cases[i];
        const std::string ours = answerLine(jsSortLogged(items(keys), rules().at(name)));
        if (ours != answers[i]) {
            ADD_FAILURE() << requests[i] << "\n  ours: " << ours << "\n  Node: " << answers[i];
            ++failures;
        }
    }
}

TEST(JSSortTest, ShortSortIsWhatJsSortedUsesUpTo63)
{
    std::mt19937 rng(99);
    // 63 is the longest list that jsSorted hands to the short sort.
    for (size_t n : {2, 3, 17, 63}) {
        for (const auto& keys : keyPatterns(n, rng)) {
            const auto list = items(keys);
            // An inconsistent rule is used because its result depends on which pairs are asked
            // about, whereas a consistent one could hide a different path behind the same order.
            const Rule& rule = rules().at("pairs");
            const Outcome direct =
                sortLogged([](const auto& l, auto c) { return v8ShortSort(l, c); }, list, rule);
            const Outcome viaJs = jsSortLogged(list, rule);
            EXPECT_EQ(direct.calls, viaJs.calls) << n;
            EXPECT_EQ(direct.order, viaJs.order) << n;
        }
    }
}

TEST(JSSortTest, SmallListsAndWorkedExample)
{
    // Nothing to order: no call at all.
    for (size_t n : {0, 1}) {
        const Outcome outcome = jsSortLogged(items(std::vector<double>(n, 3)), rules().at("keys"));
        EXPECT_TRUE(outcome.calls.empty()) << n;
        EXPECT_EQ(outcome.order.size(), n);
    }
    const Outcome single =
        sortLogged([](const auto& l, auto c) { return v8ShortSort(l, c); }, items({5}), rules().at("keys"));
    EXPECT_TRUE(single.calls.empty());

    // Two elements: one call, the second element first; only a negative result swaps.
    Outcome two = jsSortLogged(items({2, 1}), rules().at("keys"));
    EXPECT_EQ(two.calls, (std::vector<Call>{{1, 0}}));
    EXPECT_EQ(two.order, (std::vector<int>{1, 0}));
    // Equal keys answer 0, which is not negative, so the first element stays in front.
    two = jsSortLogged(items({1, 1}), rules().at("keys"));
    EXPECT_EQ(two.order, (std::vector<int>{0, 1}));

    // 3, 1, 2 with a - b: a descending run of two, reversed, then 2 inserted in the middle.
    std::vector<std::pair<int, int>> seen;
    const auto sorted = jsSorted(std::vector<int>{3, 1, 2}, [&](int a, int b) {
        seen.push_back({a, b});
        return a - b;
    });
    EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3}));
    // The pair 2, 1 occurs twice. The first time it ends the descending run 3, 1, which is then
    // reversed to 1, 3. After that the insertion of 2 halves the sorted part: it asks about 3 and
    // goes left, then about 1 and goes right, and lands between them.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 3}, {2, 1}, {2, 3}, {2, 1}}));
}

TEST(JSSortTest, RunsCostOneCallPerNeighbour)
{
    struct Row {
        size_t n;
        bool descending;
        size_t calls;
    };
    // A single run costs n - 1 calls. From 64 on, the counts are those of merging neighbouring
    // runs of width 1, 2, 4 and so on, where a merge of ascending keys costs the length of its
    // left run: 64 items take 6 rounds of 32 calls, which is 192, and 100 items take 50 + 50 + 48
    // + 48 + 48 + 64 + 64 = 372.
    for (const Row& row : {Row{63, false, 62}, Row{63, true, 62}, Row{2, true, 1}, Row{64, false, 192},
                           Row{64, true, 192}, Row{100, false, 372}}) {
        std::vector<double> keys;
        for (size_t i = 0; i < row.n; ++i)
            keys.push_back(row.descending ? double(row.n - i) : double(i));
        const Outcome outcome = jsSortLogged(items(keys), rules().at("keys"));
        EXPECT_EQ(outcome.calls.size(), row.calls)
            << row.n << (row.descending ? " descending" : " ascending");
        // The keys are distinct, so ties play no part and a descending list must come out as the
        // exact reverse.
        std::vector<int> expected = ids(items(keys));
        if (row.descending)
            std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(outcome.order, expected) << row.n;
    }
}

// NaN counts as 0: never "below", so nothing moves, on the short and on the merge path.
TEST(JSSortTest, NaNComparatorLeavesEveryListAsItIs)
{
    // The range goes past 63 and past 128, so the short sort, the merge and lists just over a
    // power of two are covered.
    for (size_t n = 0; n <= 130; ++n) {
        std::vector<double> keys;
        // The keys begin 0, 4, 8, 1 and are thus out of order, so a sort that looked at them would
        // visibly move something.
        for (size_t i = 0; i < n; ++i)
            keys.push_back(double((i * 37) % 11));
        const Outcome outcome =
            jsSortLogged(items(keys), [](const Item&, const Item&, size_t) { return notANumber; });
        EXPECT_EQ(outcome.order, ids(items(keys))) << n;
        if (n >= 2 && n <= 63) {
            EXPECT_EQ(outcome.calls.size(), n - 1) << n; // one ascending run
        }
    }
}

TEST(JSSortTest, LongListsMergeStably)
{
    std::mt19937 rng(4242);
    // The lengths sit on and next to 64 and 128, where run widths fill up exactly or leave a
    // remainder of one element.
    for (size_t n : {64, 65, 100, 127, 128, 129, 1000}) {
        for (const auto& keys : keyPatterns(n, rng)) {
            const auto list = items(keys);
            const Outcome outcome = jsSortLogged(list, rules().at("keys"));
            EXPECT_EQ(outcome.order, stableOrder(list)) << n;
            // The right run's element always comes first, and right runs hold only later
            // elements of the input.
            for (const auto& [first, second] : outcome.calls)
                ASSERT_GT(first, second) << n;
        }
    }
    // At 64 the merge and the short sort agree on a consistent comparator.
    std::vector<double> keys;
    // 64 keys over 13 values give many ties, so a path that left equal keys in another order would
    // show.
    for (size_t i = 0; i < 64; ++i)
        keys.push_back(double((i * 29) % 13));
    const auto list = items(keys);
    // This rule sorts from the largest key down and answers -0.0 for equal keys, which must count
    // as zero and not as negative.
    const Outcome merged = jsSortLogged(list, rules().at("fractions"));
    const Outcome shortSorted =
        sortLogged([](const auto& l, auto c) { return v8ShortSort(l, c); }, list, rules().at("fractions"));
    EXPECT_EQ(merged.order, shortSorted.order);
}

// Inconsistent answers on the long path still give a permutation of the input.
TEST(JSSortTest, InconsistentComparatorsKeepEveryElement)
{
    std::mt19937 rng(5);
    for (size_t n : {5, 63, 64, 200}) {
        for (const char* name : {"pairs", "counter", "nan"}) {
            // Pattern 1 is the random, mostly distinct one; the generator moves on, so the three
            // rules get different keys.
            const auto list = items(keyPatterns(n, rng)[1]);
            Outcome outcome = jsSortLogged(list, rules().at(name));
            // Sorted ids must be 0 to n - 1 again; a lost element or one copied twice breaks that,
            // whatever order the comparator led to.
            std::sort(outcome.order.begin(), outcome.order.end());
            EXPECT_EQ(outcome.order, ids(list)) << name << " " << n;
        }
    }
}

TEST(JSSortTest, LeavesItsInputAloneAndSortsOtherTypes)
{
    const std::vector<JSString> words = {"pear", "apple", "fig", "apple"};
    // The comparator needs only the less-than operator: equal words fail both tests and answer 0.
    const auto sorted = jsSorted(words, [](const JSString& a, const JSString& b) {
        return a < b ? -1.0 : b < a ? 1.0 : 0.0;
    });
    EXPECT_EQ(sorted, (std::vector<JSString>{"apple", "apple", "fig", "pear"}));
    EXPECT_EQ(words, (std::vector<JSString>{"pear", "apple", "fig", "apple"}));

    std::vector<int> numbers(300);
    // 7919 and 300 share no factor, so this is a permutation of 0 to 299, beginning 0, 119, 238,
    // 57. With 300 elements it takes the merge path.
    for (size_t i = 0; i < numbers.size(); ++i)
        numbers[i] = int((i * 7919) % 300);
    const auto ascending = jsSorted(numbers, [](int a, int b) { return a - b; });
    EXPECT_TRUE(std::is_sorted(ascending.begin(), ascending.end()));
    EXPECT_EQ(ascending.size(), numbers.size());
}
