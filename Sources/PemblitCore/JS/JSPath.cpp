/*
 * Computes POSIX paths as text. normalizeString does the segment work; normalize adds back the
 * leading and trailing separators it leaves out, and join and resolve build one string and pass it
 * through normalize. relative resolves both of its arguments first, so it compares clean absolute
 * paths and can throw when the current directory is unreadable. dirname and basename scan
 * backwards over the text as given, without normalising it.
 */
#include "PemblitCore/JS/JSPath.h"

#include "PemblitCore/JS/JSError.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace pemblit {

namespace {

constexpr char16_t slash = u'/';
constexpr char16_t dot = u'.';

// Node's process.cwd() error text for the errors getcwd reports.
JSError cwdError(int code)
{
    switch (code) {
    case ENOENT:
        return JSError("ENOENT: no such file or directory, uv_cwd");
    case EACCES:
        return JSError("EACCES: permission denied, uv_cwd");
    case ENOMEM:
        return JSError("ENOMEM: not enough memory, uv_cwd");
    default: {
        // strerrorname_np returns null for a number it does not know; EIO then fills the name so
        // that the text keeps its shape.
        const char* name = strerrorname_np(code);
        std::string text = name ? name : "EIO";
        text += ": ";
        text += std::strerror(code);
        text += ", uv_cwd";
        return JSError(text);
    }
    }
}

// Asked on every call: the helper may change directory at any time.
std::u16string currentDirectory()
{
    char* path = ::getcwd(nullptr, 0); // sized by the C library, so no PATH_MAX limit
    if (!path)
        throw cwdError(errno);
    // Linux marks a directory outside the process's root as "(unreachable)/…"; it is no
    // usable prefix, so it counts as missing, as it does for Node.
    if (path[0] != '/') {
        // getcwd allocated this buffer, so it must be released on this exit as well as on the
        // normal one.
        std::free(path);
        throw cwdError(ENOENT);
    }
    JSString text(path);
    std::free(path);
    return text.u16();
}

} // namespace

// One pass that acts on a segment when it reaches the slash ending it. lastSlash is the index of
// the previous slash, with -1 as an imagined one before the path. dots counts the dots of a
// segment made of dots alone and is -1 once another unit appears, so "..." (3) is an ordinary
// name. result never ends in a slash.
std::u16string JSPath::normalizeString(std::u16string_view path, bool allowAboveRoot)
{
    std::u16string result;
    size_t lastSegmentLength = 0;
    ptrdiff_t lastSlash = -1;
    int dots = 0;
    char16_t code = 0;
    const ptrdiff_t length = static_cast<ptrdiff_t>(path.size());
    for (ptrdiff_t i = 0; i <= length; ++i) {
        // The extra step at i == length acts as a closing slash, so the last segment is handled
        // like the others; a path that already ends in one needs no such step.
        if (i < length)
            code = path[static_cast<size_t>(i)];
        else if (code == slash)
            break;
        else
            code = slash;

        if (code == slash) {
            if (lastSlash == i - 1 || dots == 1) {
                // an empty or "." segment
            } else if (dots == 2) {
                const size_t n = result.size();
                // A kept ".." cannot be cancelled by the next one. The length test tells it from a
                // name that merely ends in two dots, such as "a..".
                const bool endsWithDotDot =
                    n >= 2 && lastSegmentLength == 2 && result[n - 1] == dot && result[n - 2] == dot;
                if (!endsWithDotDot) {
                    // Drops the last segment: for "a/b/../c", result goes from "a/b" to "a" and
                    // then to "a/c". A result of one or two units holds a single segment, so the
                    // branch below just clears it.
                    if (n > 2) {
                        const size_t cut = result.rfind(slash);
                        if (cut == std::u16string::npos) {
                            result.clear();
                            lastSegmentLength = 0;
                        } else {
                            result.resize(cut);
                            // The length must describe the segment now last: in "../a/../..",
                            // cutting "../a" leaves "..", and only a length of 2 makes the final
                            // ".." append, giving "../..".
                            const size_t previous = result.rfind(slash);
                            lastSegmentLength = previous == std::u16string::npos
                                                    ? result.size()
                                                    : result.size() - previous - 1;
                        }
                        // The continue skips the shared reset at the end of the branch, so it is
                        // done here; falling through instead could append a "..".
                        lastSlash = i;
                        dots = 0;
                        continue;
                    }
                    if (n != 0) {
                        result.clear();
                        lastSegmentLength = 0;
                        lastSlash = i;
                        dots = 0;
                        continue;
                    }
                }
                if (allowAboveRoot) {
                    result += result.empty() ? u".." : u"/..";
                    lastSegmentLength = 2;
                }
            } else {
                if (!result.empty())
                    result += slash;
                const size_t start = static_cast<size_t>(lastSlash + 1);
                result.append(path.substr(start, static_cast<size_t>(i) - start));
                lastSegmentLength = static_cast<size_t>(i - lastSlash - 1);
            }
            lastSlash = i;
            dots = 0;
        } else if (code == dot && dots != -1) {
            ++dots;
        } else {
            dots = -1;
        }
    }
    return result;
}

JSString JSPath::normalize(const JSString& path)
{
    std::u16string_view units = path.view();
    if (units.empty())
        return JSString(".");
    const bool absolute = units.front() == slash;
    const bool trailingSeparator = units.back() == slash;
    // An absolute path cannot climb above its root, so "/../a" becomes "/a", while "../a" keeps
    // its "..".
    std::u16string cleaned = normalizeString(units, !absolute);
    // Every segment cancelled out: "/.." gives "/", "a/.." gives "." and "a/../" gives "./".
    if (cleaned.empty()) {
        if (absolute)
            return JSString("/");
        return JSString(trailingSeparator ? "./" : ".");
    }
    if (trailingSeparator)
        cleaned += slash;
    if (absolute)
        cleaned.insert(cleaned.begin(), slash);
    return JSString(cleaned);
}

JSString JSPath::join(const std::vector<JSString>& parts)
{
    std::u16string joined;
    bool any = false;
    for (const JSString& part : parts) {
        // Without this skip, an empty first part would put a slash in front and turn a relative
        // path into an absolute one. A later part with its own slash does not restart the path:
        // "a" and "/b" give "a/b".
        if (part.isEmpty())
            continue;
        if (any)
            joined += slash;
        joined.append(part.view());
        any = true;
    }
    if (!any)
        return JSString(".");
    return normalize(JSString(joined));
}

JSString JSPath::resolve(const JSString& path)
{
    JSString normalized;
    if (isAbsolute(path)) {
        normalized = normalize(path);
    } else {
        std::u16string full = currentDirectory();
        // Doubled slashes, as when the directory is "/", are removed by normalize. An empty path
        // leaves just the directory and this slash, which is cut off below.
        full += slash;
        full.append(path.view());
        normalized = normalize(JSString(full));
    }
    std::u16string_view units = normalized.view();
    if (units.size() > 1 && units.back() == slash)
        return JSString(units.substr(0, units.size() - 1));
    return normalized;
}

namespace {

std::vector<std::u16string_view> segments(std::u16string_view path)
{
    // The views point into the caller's text, which must outlive them; relative keeps both
    // resolved strings in locals for that reason. Empty pieces are skipped, so "/" gives no
    // segments.
    std::vector<std::u16string_view> result;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(slash, start);
        if (end == std::u16string_view::npos)
            end = path.size();
        if (end > start)
            result.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

} // namespace

JSString JSPath::relative(const JSString& from, const JSString& to)
{
    const JSString fromPath = resolve(from);
    const JSString toPath = resolve(to);
    const auto fromSegments = segments(fromPath.view());
    const auto toSegments = segments(toPath.view());

    size_t common = 0;
    // Whole segments are compared, so "/ab" and "/abc" share nothing. Example: from "/a/b/c" to
    // "/a/d", common is 1, two segments are left to climb and the result is "../../d". Equal paths
    // give an empty string.
    while (common < fromSegments.size() && common < toSegments.size() &&
           fromSegments[common] == toSegments[common])
        ++common;

    std::u16string result;
    for (size_t k = common; k < fromSegments.size(); ++k) {
        if (!result.empty())
            result += slash;
        result += u"..";
    }
    for (size_t k = common; k < toSegments.size(); ++k) {
        if (!result.empty())
            result += slash;
        result.append(toSegments[k]);
    }
    return JSString(result);
}

JSString JSPath::dirname(const JSString& path)
{
    std::u16string_view units = path.view();
    if (units.empty())
        return JSString(".");
    const bool hasRoot = units.front() == slash;
    size_t end = 0; // 0: no separator found (index 0 is never scanned)
    bool matchedSlash = true;
    // matchedSlash stays true over trailing slashes, so they are not taken for the separator: in
    // "/a/b/" index 4 is passed over and index 2 becomes end, giving "/a". Stopping at 1 also
    // keeps the unsigned i from wrapping.
    for (size_t i = units.size() - 1; i >= 1; --i) {
        if (units[i] == slash) {
            if (!matchedSlash) {
                end = i;
                break;
            }
        } else {
            matchedSlash = false;
        }
    }
    if (end == 0)
        return JSString(hasRoot ? "/" : ".");
    // Two leading slashes before the last segment are kept: "//a" gives "//", where the cut below
    // would leave one.
    if (hasRoot && end == 1)
        return JSString("//");
    return JSString(units.substr(0, end));
}

JSString JSPath::basename(const JSString& path)
{
    std::u16string_view units = path.view();
    size_t start = 0;
    size_t end = 0; // one past the segment's last unit; 0 while only separators were seen
    // For "/a/b/", the trailing slash is passed over, "b" sets end to 4 and the slash at 2 sets
    // start to 3. With no earlier slash, start stays 0; with only slashes, the result is empty.
    for (size_t i = units.size(); i-- > 0;) {
        if (units[i] == slash) {
            if (end != 0) {
                start = i + 1;
                break;
            }
        } else if (end == 0) {
            end = i + 1;
        }
    }
    if (end == 0)
        return JSString();
    return JSString(units.substr(start, end - start));
}

bool JSPath::isAbsolute(const JSString& path)
{
    // The empty test must come first, as front() on an empty view is undefined.
    return !path.isEmpty() && path.view().front() == slash;
}

} // namespace pemblit
