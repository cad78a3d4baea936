#pragma once

// JSPath: POSIX path operations with the results of Node.js's path.posix. Pure functions
// on UTF-16 units; "/" is the only separator and "." and ".." the only special segments.
// Nothing touches the file system; only resolve() asks for the current directory.

#include "PemblitCore/JS/JSString.h"

#include <concepts>
#include <string>
#include <string_view>
#include <vector>

namespace pemblit {

struct JSPath {
    JSPath() = delete;

    // The cleaned path without leading or trailing separator; ".." segments that climb
    // above the start are kept only when allowAboveRoot is true.
    static std::u16string normalizeString(std::u16string_view units, bool allowAboveRoot);

    static JSString normalize(const JSString& path);

    // Empty parts are dropped; the rest are joined with "/" and normalised.
    static JSString join(const std::vector<JSString>& parts);
    template <class... Parts>
        requires(std::convertible_to<const Parts&, JSString> && ...)
    static JSString join(const Parts&... parts)
    {
        return join(std::vector<JSString>{JSString(parts)...});
    }

    // Absolute and normalised, without trailing separator except for the root itself.
    // A relative path is taken from the current directory, read anew on every call;
    // throws JSError (with Node's uv_cwd text) when that directory cannot be read.
    static JSString resolve(const JSString& path);

    static JSString relative(const JSString& from, const JSString& to);
    static JSString dirname(const JSString& path);
    static JSString basename(const JSString& path);
    static bool isAbsolute(const JSString& path);
};

} // namespace pemblit
