#pragma once

// The prompt-assembly helpers: they turn what the engine gathered for one spoken request
// (transcript, screenshots, ink marks, source excerpts) into an edit task, the coding
// agent's input and the images of the card-title request, and hold the speech rules that
// drop greetings, filler and repeated requests.
//
// Everything here is a pure function of its arguments (only `makeTask` and `duplicateTask`
// read the clock, and `makeTask` the UUID source). The tables are built once on first use
// and never change, so every operation may be called from any thread.
//
// The texts are defined in ECMAScript terms (template literals, Array.prototype.join,
// ===, Math.round) and come out exactly as a JavaScript engine would print them.

#include "PemblitCore/JS/JSValue.h"
#include "PemblitCore/Models/Context.h"
#include "PemblitCore/Models/EditOperation.h"
#include "PemblitCore/Models/EditTask.h"
#include "PemblitCore/Models/ImageRole.h"
#include "PemblitCore/Models/InputItem.h"
#include "PemblitCore/Models/PromptImage.h"
#include "PemblitCore/Models/SourceExcerpt.h"
#include "PemblitCore/Models/SourceKind.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace pemblit {

class Queue {
public:
    Queue() = delete;

    // A lookup table read as a plain ECMAScript object.
    using Table = std::map<JSString, JSString>;

    // The outcome of `table[key ?? "other"] ?? table.other` over a plain object, where a
    // key that names an Object.prototype member finds that member.
    class PropertyRead {
    public:
        enum class Case { own, prototype, missing };

        static PropertyRead own(JSString value) { return PropertyRead(Case::own, std::move(value)); }
        static PropertyRead prototype(JSString name)
        {
            return PropertyRead(Case::prototype, std::move(name));
        }
        static PropertyRead missing() { return PropertyRead(Case::missing, {}); }

        static PropertyRead read(const Table& table, const JSValue& key);
        // The twelve own property names of Object.prototype.
        static const std::set<JSString>& prototypeMembers();

        Case kind() const { return m_case; }
        // The own value, or the member's name; empty for missing.
        const JSString& payload() const { return m_payload; }
        // The value the read gives: the own string, {} for "__proto__", else undefined.
        JSValue value() const;
        // The text a template literal prints; absent for missing.
        std::optional<JSString> printed() const;

        bool operator==(const PropertyRead&) const = default;

    private:
        PropertyRead(Case c, JSString payload) : m_case(c), m_payload(std::move(payload)) {}
        Case m_case;
        JSString m_payload;
    };

    // One labelled image of a request.
    struct RequestImage {
        JSString group;
        ImageRole role;
        JSString label;
        JSValue path;
        JSValue data;

        bool operator==(const RequestImage&) const = default;
    };

    // A mark with its position in the request's context list.
    struct MarkEntry {
        size_t index;
        Context context;
    };

    // ---- Edit task and agent input

    static EditTask makeTask(const EditOperation& operation, const std::vector<Context>& contexts,
                             const JSString& source, std::optional<SourceKind> sourceKind);
    static Context withoutImageData(const Context& context);
    // The marks of one request: first of each number, sorted by number, each stamped with
    // "secondsIntoRequest".
    static std::vector<Context> marksForRequest(const std::vector<Context>& contexts,
                                                const JSString& requestId, double start);
    // The screenshots that frame a span of time: at most the earliest and the latest.
    static std::vector<Context> contextsForRange(const std::vector<Context>& contexts, double start,
                                                 double end);
    static JSObject reference(const Context& context, size_t index);
    // Compact JSON text; "undefined" when the value has none.
    static JSString stringify(const JSValue& value);
    // The prompt text, each image as a label and a file, and Claude Code's closing note.
    static std::vector<InputItem> taskInput(const EditTask& task, const std::vector<SourceExcerpt>& excerpts);

    // `count` elements spread evenly over the list, first and last included.
    template <class T>
    static std::vector<T> spread(const std::vector<T>& list, int64_t count,
                                 const std::function<bool(const T&, const T&)>& same);
    static std::vector<JSValue> spread(const std::vector<JSValue>& list, int64_t count);

    static const JSString& spokenOpening();
    static const JSString& markIntroduction();
    static const JSString& referenceRules();
    static const JSString& sourcesIntroduction();
    static const JSString& sourcesClosing();
    static const JSString& claudeNote();

    // ---- Mark descriptions and request images

    static constexpr int64_t markFrameLimit = 10;
    static const JSString& redlining();
    static const Table& shapeNames();
    static const Table& drawnAs();
    static PropertyRead shapeName(const JSValue& shape);

    static JSString markSummary(const Context& context, int64_t reference);
    static std::vector<JSString> markSummaries(const std::vector<Context>& contexts);
    static JSString markHeading(const Context& context);
    static std::vector<RequestImage> requestImages(const std::vector<Context>& contexts);
    static std::vector<PromptImage> promptImages(const std::vector<Context>& contexts);

    static std::vector<MarkEntry> markEntries(const std::vector<Context>& contexts);
    static JSString quoted(const JSValue& pieces);
    static JSString quote(const JSValue& pieces, size_t limit);
    static JSString withoutTrailingWord(const JSString& text);

    // ---- Speech rules

    static const std::set<JSString>& terminal();
    static bool isTerminal(const JSValue& status);
    static bool isAmbientSpeech(const JSString& transcript);
    static bool duplicateTask(const std::vector<EditTask>& tasks, const EditTask& task);

    static const std::vector<JSString>& greetings();
    static const std::vector<JSString>& greetingEndings();
    static const std::set<JSString>& filler();
    static const std::set<JSString>& stopWords();
    static const std::vector<JSString>& pointing();
    static const std::vector<JSString>& retryWords();
    static const std::vector<JSString>& detailWords();
    static const std::vector<JSString>& detailUnits();

    static std::vector<JSString> words(const JSValue& value);
    static std::set<JSString> terms(const JSValue& value);
    static bool containsWord(const JSString& text, const std::vector<JSString>& words);
    static JSString details(const JSValue& value);
    static std::vector<JSString> detailMatches(const JSString& text);

    // ---- ECMAScript reads

    // Array.prototype.join with an explicit separator.
    static JSString join(const std::vector<JSValue>& values, const JSString& separator);
    // ===; arrays and objects have no identity here, so they never equal anything.
    static bool strictEquals(const JSValue& a, const JSValue& b);
    static bool sameValueZero(const JSValue& a, const JSValue& b);
    // Math.round.
    static double round(double x);
};

template <class T>
std::vector<T> Queue::spread(const std::vector<T>& list, int64_t count,
                             const std::function<bool(const T&, const T&)>& same)
{
    const auto n = static_cast<int64_t>(list.size());
    if (count >= n) return list;
    if (count <= 0) return {};
    if (count == 1) return {list.back()};
    std::vector<T> taken;
    for (int64_t i = 0; i < count; ++i) {
        const double at =
            round(static_cast<double>(n - 1) * static_cast<double>(i) / static_cast<double>(count - 1));
        const T& element = list[static_cast<size_t>(at)];
        bool seen = false;
        for (const T& kept : taken)
            if (same(kept, element)) {
                seen = true;
                break;
            }
        if (!seen) taken.push_back(element);
    }
    return taken;
}

} // namespace pemblit
