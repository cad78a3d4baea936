// Words and images for a request's ink marks and screenshots.

#include "PemblitCore/JS/JSNumber.h"
#include "PemblitCore/JS/JSON.h"
#include "PemblitCore/JS/JSSort.h"
#include "PemblitCore/JS/JSText.h"
#include "PemblitCore/Prompts/Queue.h"

#include <algorithm>

namespace pemblit {

namespace {

// Describes a request's ink marks and screenshots in words and labelled images. markEntries picks
// out the marks and sorts them by number, and both markSummaries and requestImages start from its
// result. It stores where each mark stood in the incoming list, so the "reference" numbers in the
// texts point at the caller's list and not at the sorted one. requestImages builds the full image
// list, and promptImages narrows that to images with a path. The shape tables are the only lasting
// state.
JSString decimal(size_t n)
{
    return JSNumber::toString(static_cast<double>(n));
}

// A path or inline data is enough here. promptImages is stricter and later drops an image that has
// only data.
bool eitherTruthy(const Context& context, const char* pathKey, const char* dataKey)
{
    return context[pathKey].truthy() || context[dataKey].truthy();
}

// Non-empty pieces joined by single spaces.
JSString spaced(const std::vector<JSString>& pieces)
{
    // Skipping empty pieces keeps markHeading free of doubled or trailing spaces when a mark has
    // no readable text.
    std::vector<JSString> kept;
    for (const JSString& piece : pieces)
        if (!piece.isEmpty()) kept.push_back(piece);
    return joined(kept, JSString(" "));
}

} // namespace

// The "other" row is also the fallback that PropertyRead::read uses for a null or unknown shape.
// Without it such a mark would lose its shape word.
const Queue::Table& Queue::shapeNames()
{
    static const Table table{{"strike", "strike-through"}, {"cross", "cross-out"},
                             {"underline", "underline"},   {"loop", "loop"},
                             {"arrow", "arrow"},           {"other", "mark"}};
    return table;
}

const Queue::Table& Queue::drawnAs()
{
    // Each phrase runs straight into the quoted nearby text, which is why most end in a
    // preposition. The "arrow" row is reached when the shape says arrow but the context has no
    // arrow value with a tail and a head.
    static const Table table{{"strike", "strike-through through"},
                             {"cross", "cross-out X over"},
                             {"underline", "underline under"},
                             {"loop", "loop around"},
                             {"arrow", "arrow"},
                             {"other", "mark at"}};
    return table;
}

Queue::PropertyRead Queue::shapeName(const JSValue& shape)
{
    return PropertyRead::read(shapeNames(), shape);
}

std::vector<Queue::MarkEntry> Queue::markEntries(const std::vector<Context>& contexts)
{
    std::vector<MarkEntry> entries;
    // The index is taken before sorting. Marks numbered 2 and 1 at positions 0 and 3 come out with
    // indices 3 and 0.
    for (size_t i = 0; i < contexts.size(); ++i)
        if (contexts[i].isMark()) entries.push_back({i, contexts[i]});
    return jsSorted(entries, [](const MarkEntry& a, const MarkEntry& b) {
        return a.context["number"].toNumber() - b.context["number"].toNumber();
    });
}

// Writes the pieces as JSON strings, so quotation marks inside a piece are escaped and the pieces
// stay distinct. A value that is not an array, or an empty one, gives the fixed phrase without
// quotation marks.
JSString Queue::quoted(const JSValue& pieces)
{
    const JSArray* list = pieces.arrayValue();
    if (!list || list->empty()) return JSString("no readable text");
    std::u16string out;
    for (size_t i = 0; i < list->size(); ++i) {
        if (i > 0) out += u", ";
        JSON::write((*list)[i], out);
    }
    return JSString(out);
}

JSString Queue::withoutTrailingWord(const JSString& text)
{
    // Steps back over the last run of non-space units, then over the spaces before it. "Save the
    // fi" gives "Save the", text that already ends in a space loses just that space, and a single
    // word gives empty text.
    size_t end = text.length();
    while (end > 0 && !JSText::isSpace(text[end - 1]))
        --end;
    while (end > 0 && JSText::isSpace(text[end - 1]))
        --end;
    return text.slice(0, static_cast<int64_t>(end));
}

// Puts the pieces on one line between quotation marks, with at most `limit` units of text before
// any "...". Blank input gives an empty string rather than a pair of quotation marks, so callers
// can leave the piece out.
JSString Queue::quote(const JSValue& pieces, size_t limit)
{
    const JSArray* list = pieces.arrayValue();
    const JSString text = join(list ? list->elements() : std::vector<JSValue>{}, JSString(" "));
    std::u16string collapsed;
    bool inSpace = false;
    for (char16_t unit : text) {
        const bool space = JSText::isSpace(unit);
        if (!space)
            collapsed += unit;
        else if (!inSpace)
            collapsed += u' ';
        inSpace = space;
    }
    const JSString clean = JSString(collapsed).trim();
    if (clean.isEmpty()) return {};
    if (clean.length() <= limit) return JSString("\"") + clean + JSString("\"");
    const auto cut = static_cast<int64_t>(limit);
    // One unit more than the limit is taken so that a word ending exactly there survives. With
    // limit 18, a space as the 19th unit keeps all 18 before it; any other unit there means the
    // last word is cut off, and it is dropped whole.
    JSString shown = withoutTrailingWord(clean.slice(0, cut + 1));
    // A first word longer than the limit leaves nothing after the step above, so it is cut in the
    // middle instead.
    if (shown.isEmpty()) shown = clean.slice(0, cut);
    size_t end = shown.length();
    static const std::u16string_view trailing = u".,;:!?\u2026-";
    // Removes spaces and punctuation at the cut, so "Total, " does not end up as "Total,...".
    while (end > 0 && (JSText::isSpace(shown[end - 1]) || trailing.find(shown[end - 1]) != trailing.npos))
        --end;
    return JSString("\"") + shown.slice(0, static_cast<int64_t>(end)) + JSString("...\"");
}

JSString Queue::markSummary(const Context& context, int64_t reference)
{
    JSString body;
    // The arrow value decides the form, whatever the shape says. Other marks read like: Mark 2
    // (reference 5): loop around "Total".
    if (const JSValue arrow = context["arrow"]; arrow.truthy()) {
        body = JSString("arrow from ") + quoted(arrow["tail"]["text"]) + JSString(" at its tail to ") +
               quoted(arrow["head"]["text"]) + JSString(" at its head");
    } else {
        const JSString phrase =
            PropertyRead::read(drawnAs(), context["shape"]).printed().value_or(JSString());
        body = phrase + JSString(" ") + quoted(context["nearbyText"]);
    }
    return JSString("Mark ") + context["number"].jsString() + JSString(" (reference ") +
           JSNumber::toString(static_cast<double>(reference)) + JSString("): ") + body + JSString(".");
}

std::vector<JSString> Queue::markSummaries(const std::vector<Context>& contexts)
{
    std::vector<JSString> lines;
    for (const MarkEntry& entry : markEntries(contexts))
        lines.push_back(markSummary(entry.context, static_cast<int64_t>(entry.index)));
    return lines;
}

// Builds the short form that serves as the group name of a mark's images, such as: Mark 3: arrow
// "Total" → "Sum". An arrow has two texts to fit, so each gets 18 units against 34 for other
// marks.
JSString Queue::markHeading(const Context& context)
{
    const JSString shape = shapeName(context["shape"]).printed().value_or(JSString());
    JSString detail;
    if (const JSValue arrow = context["arrow"]; arrow.truthy()) {
        const JSString tail = quote(arrow["tail"]["text"], 18);
        const JSString head = quote(arrow["head"]["text"], 18);
        // One readable end is enough to show the arrow sign. With none, the heading stops after
        // the shape word.
        if (!tail.isEmpty() || !head.isEmpty()) detail = spaced({tail, JSString(u"\u2192"), head});
    } else {
        detail = quote(context["nearbyText"], 34);
    }
    return spaced({JSString("Mark ") + context["number"].jsString() + JSString(":"), shape, detail});
}

std::vector<Queue::RequestImage> Queue::requestImages(const std::vector<Context>& contexts)
{
    struct Screen {
        size_t index;
        Context context;
    };
    std::vector<Screen> screens;
    for (size_t i = 0; i < contexts.size(); ++i)
        if (contexts[i]["kind"] == JSValue("screen") && eitherTruthy(contexts[i], "imagePath", "imageData"))
            screens.push_back({i, contexts[i]});
    screens = jsSorted(screens, [](const Screen& a, const Screen& b) {
        return a.context["at"].toNumber() - b.context["at"].toNumber();
    });
    // Keeps the earliest and the latest by "at". Shorter lists are left alone, since rebuilding a
    // list of one from its front and back would show the same screen twice.
    if (screens.size() > 2) screens = {screens.front(), screens.back()};

    const std::vector<MarkEntry> marks = markEntries(contexts);
    std::vector<size_t> framed;
    for (const MarkEntry& entry : marks)
        if (eitherTruthy(entry.context, "framePath", "frameData")) framed.push_back(entry.index);
    // Caps the full-screen frames alone; close-ups are not thinned. With 12 framed marks, spread
    // keeps positions 0, 1, 2, 4, 5, 6, 7, 9, 10 and 11.
    framed = spread<size_t>(framed, markFrameLimit, [](size_t a, size_t b) { return a == b; });

    std::vector<RequestImage> images;
    for (size_t i = 0; i < screens.size(); ++i) {
        const JSString reference = decimal(screens[i].index);
        ImageRole role = ImageRole::screenshot;
        JSString label = JSString("Screenshot (reference ") + reference + JSString(").");
        if (screens.size() > 1) {
            // At most two screens are left by now, so the one after the first is the end.
            role = i == 0 ? ImageRole::start : ImageRole::end;
            label = JSString(i == 0 ? "Start" : "End") + JSString(" of request screenshot (reference ") +
                    reference + JSString(").");
        }
        images.push_back(
            {"Screenshots", role, label, screens[i].context["imagePath"], screens[i].context["imageData"]});
    }
    // A mark adds up to three images in a fixed order: full screen, close-up, close-up without
    // ink. They share one heading, which keeps them in one group.
    for (const MarkEntry& entry : marks) {
        const Context& mark = entry.context;
        const JSString heading = markHeading(mark);
        const JSString lead = JSString("Mark ") + mark["number"].jsString() + JSString(" (reference ") +
                              decimal(entry.index) + JSString("): ");
        // `framed` holds positions in the contexts list, so the lookup must use entry.index and
        // not the place in `marks`.
        const bool chosen = std::find(framed.begin(), framed.end(), entry.index) != framed.end();
        if (chosen && eitherTruthy(mark, "framePath", "frameData"))
            images.push_back({heading, ImageRole::fullScreen, lead + JSString("full screen."),
                              mark["framePath"], mark["frameData"]});
        if (eitherTruthy(mark, "imagePath", "imageData"))
            images.push_back({heading, ImageRole::closeUp, lead + JSString("close-up."), mark["imagePath"],
                              mark["imageData"]});
        if (eitherTruthy(mark, "plainPath", "plainData"))
            images.push_back({heading, ImageRole::withoutInk, lead + JSString("close-up without ink."),
                              mark["plainPath"], mark["plainData"]});
    }
    return images;
}

std::vector<PromptImage> Queue::promptImages(const std::vector<Context>& contexts)
{
    std::vector<PromptImage> images;
    for (const RequestImage& image : requestImages(contexts)) {
        // An image that has only inline data is left out, and the data itself is not passed on.
        if (!image.path.truthy()) continue;
        images.emplace_back(JSObject{{"group", image.group},
                                     {"role", rawValue(image.role)},
                                     {"label", image.label},
                                     {"path", image.path}});
    }
    return images;
}

} // namespace pemblit
