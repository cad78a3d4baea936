#include "PemblitCore/OpenAI/TitleReferences.h"

#include "PemblitCore/JS/JSNumber.h"

namespace pemblit {

namespace {

// Built on first use, so it is ready even for a caller that runs during static initialization.
TitleReferences& storage()
{
    static TitleReferences references = TitleReferences::standIn();
    return references;
}

} // namespace

TitleReferences TitleReferences::standIn()
{
    TitleReferences references;
    // Marks are numbered by their place among the marks, not by their own number: a screen
    // followed by two marks gives "Mark 1" and "Mark 2".
    references.markSummaries = [](const std::vector<Context>& contexts) {
        std::vector<JSString> lines;
        for (const Context& context : contexts) {
            if (!context.isMark()) continue;
            JSStringBuilder line;
            line.appendASCII("Mark ");
            line.append(JSValue(static_cast<double>(lines.size() + 1)).jsString());
            lines.push_back(line.build());
        }
        return lines;
    };
    references.reference = [](const Context& context, size_t index) {
        JSObject reference;
        reference.set("index", JSValue(static_cast<double>(index)));
        reference.set("kind", context.object["kind"]);
        return reference;
    };
    // Every context yields an entry, even without image data, and the number counts all entries,
    // not those of one kind.
    references.requestImages = [](const std::vector<Context>& contexts) {
        std::vector<Image> images;
        for (const Context& context : contexts) {
            JSStringBuilder label;
            label.appendASCII(context.isMark() ? "Mark image " : "Screenshot ");
            label.append(JSValue(static_cast<double>(images.size() + 1)).jsString());
            images.push_back({label.build(), context.object["imageData"]});
        }
        return images;
    };
    return references;
}

const TitleReferences& TitleReferences::current() { return storage(); }

// Assigns into the existing object, so references obtained earlier from current() see the new
// functions.
void TitleReferences::install(TitleReferences references) { storage() = std::move(references); }

} // namespace pemblit
