#pragma once

// The prompt-assembly helpers the card-title request is built from: one summary line per
// ink mark, one reference object per context, and the request's labelled images. The
// prompt-assembly layer owns the real ones and installs them with `install` at start-up;
// until then a plain stand-in describes contexts by their index and kind only.
//
// Replace them before the loop runs; afterwards they are only read.

#include "PemblitCore/JS/JSValue.h"
#include "PemblitCore/Models/Context.h"

#include <functional>
#include <vector>

namespace pemblit {

struct TitleReferences {
    struct Image {
        JSString label;
        // Base64 JPEG text; may be undefined or empty.
        JSValue data;
    };

    std::function<std::vector<JSString>(const std::vector<Context>&)> markSummaries;
    std::function<JSObject(const Context&, size_t index)> reference;
    std::function<std::vector<Image>(const std::vector<Context>&)> requestImages;

    static TitleReferences standIn();
    static const TitleReferences& current();
    static void install(TitleReferences references);
};

} // namespace pemblit
