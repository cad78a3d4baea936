#pragma once

// NodeArguments: Node.js's argument-validation texts for child-process spawns, and the
// way util.inspect renders a string inside them.

#include "PemblitCore/JS/JSError.h"

#include <optional>
#include <vector>

namespace pemblit {

class NodeArguments {
public:
    NodeArguments() = delete;

    // The error Node.js's spawn gives for an argument (checked first, in order) or a
    // working folder that holds a NUL unit; none when both are clean.
    static std::optional<JSError> spawnError(const std::vector<JSString>& args, const JSString& cwd);
    // util.inspect of a string with default options: long texts cut, multi-line texts split.
    static JSString inspected(const JSString& text);
    // util.inspect's quoting and escaping of one string.
    static JSString quoted(const JSString& text);
};

} // namespace pemblit
