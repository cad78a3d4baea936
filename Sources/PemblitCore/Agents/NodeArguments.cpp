/*
 * Builds the error texts Node.js gives when a spawn argument or working folder holds a NUL,
 * showing the offending string as util.inspect would. spawnError picks the first such string and
 * passes it to inspected, which shortens it, splits it at line feeds and hands each piece to
 * quoted for its quote marks and escapes. The functions share no state and depend on no order of
 * calls.
 */
#include "PemblitCore/Agents/NodeArguments.h"

#include <string>

namespace pemblit {

namespace {

bool holdsNul(const JSString& text)
{
    for (char16_t unit : text)
        if (unit == 0) return true;
    return false;
}

bool holds(std::u16string_view text, char16_t unit)
{
    return text.find(unit) != std::u16string_view::npos;
}

// Writes exactly `digits` digits from the highest down, so leading zeros are kept: 0x0B with two
// digits reads shifts 4 and 0 and gives "0B".
void appendHex(std::u16string& out, unsigned value, int digits, bool upper)
{
    const char* table = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out.push_back(static_cast<char16_t>(table[(value >> shift) & 0xF]));
}

// The two-character escape util.inspect writes for a unit, if it has one.
const char16_t* shortEscape(char16_t unit)
{
    switch (unit) {
    case u'\b': return u"\\b";
    case u'\t': return u"\\t";
    case u'\n': return u"\\n";
    case u'\f': return u"\\f";
    case u'\r': return u"\\r";
    case u'\\': return u"\\\\";
    default: return nullptr;
    }
}

} // namespace

std::optional<JSError> NodeArguments::spawnError(const std::vector<JSString>& args, const JSString& cwd)
{
    for (size_t index = 0; index < args.size(); ++index) {
        if (holdsNul(args[index]))
            return JSError(JSString("The argument 'args[" + std::to_string(index) +
                                    "]' must be a string without null bytes. Received ") +
                           inspected(args[index]));
    }
    // An empty folder passes, which PosixSpawner::validate relies on when no folder was given.
    if (holdsNul(cwd))
        return JSError(
            JSString("The property 'options.cwd' must be a string, Uint8Array, or URL without null "
                     "bytes. Received ") +
            inspected(cwd));
    return std::nullopt;
}

JSString NodeArguments::inspected(const JSString& text)
{
    constexpr size_t maxLength = 10000;
    std::u16string_view units = text.view();
    std::string trailer;
    if (units.size() > maxLength) {
        size_t remaining = units.size() - maxLength;
        units = units.substr(0, maxLength);
        trailer = "... " + std::to_string(remaining) + " more character" + (remaining == 1 ? "" : "s");
    }
    std::u16string rendered;
    // util.inspect's default breakLength is 80: longer texts are split after each line feed.
    if (units.size() <= 76) {
        rendered = quoted(JSString(units)).u16();
    } else {
        // Split after every line feed that is not the last unit; each piece keeps its line feed.
        size_t start = 0;
        bool first = true;
        while (start < units.size()) {
            size_t feed = units.find(u'\n', start);
            // `end` is past `start` on each pass, so the loop finishes. A line feed as the very
            // last unit stays in the final piece and starts no empty one.
            size_t end =
                (feed == std::u16string_view::npos || feed + 1 >= units.size()) ? units.size() : feed + 1;
            if (!first) rendered += u" +\n  ";
            rendered += quoted(JSString(units.substr(start, end - start))).view();
            first = false;
            start = end;
        }
    }
    for (char c : trailer)
        rendered.push_back(static_cast<char16_t>(c));
    // The limit counts rendered units, with quotes, escapes and joins included, so a result has at
    // most 131 units and a shortened one lacks its closing quote.
    if (rendered.size() > 128) {
        rendered.resize(128);
        rendered += u"...";
    }
    return JSString(rendered);
}

JSString NodeArguments::quoted(const JSString& text)
{
    std::u16string_view units = text.view();
    char16_t quote = u'\'';
    // Single quotes are the default. A text such as it's gets double quotes; one with both kinds
    // gets backticks, unless a backtick or "${" in it rules them out. Then single quotes return
    // and the inner ones are escaped below.
    if (holds(units, u'\'')) {
        if (!holds(units, u'"'))
            quote = u'"';
        else if (!holds(units, u'`') && units.find(u"${") == std::u16string_view::npos)
            quote = u'`';
    }
    std::u16string out;
    out.reserve(units.size() + 2);
    out.push_back(quote);
    for (size_t i = 0; i < units.size(); ++i) {
        char16_t unit = units[i];
        // Tested before the control range, or a line feed would come out as \x0A and not \n.
        if (const char16_t* escape = shortEscape(unit)) {
            out += escape;
        } else if (unit == u'\'' && quote == u'\'') {
            out += u"\\'";
        } else if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F)) {
            out += u"\\x";
            appendHex(out, unit, 2, true);
        } else if (JSString::isHighSurrogate(unit) && i + 1 < units.size() && JSString::isLowSurrogate(units[i + 1])) {
            out.push_back(unit);
            out.push_back(units[++i]);
        } else if (JSString::isSurrogate(unit)) {
            out += u"\\u";
            appendHex(out, unit, 4, false);
        } else {
            out.push_back(unit);
        }
    }
    out.push_back(quote);
    return JSString(out);
}

} // namespace pemblit
