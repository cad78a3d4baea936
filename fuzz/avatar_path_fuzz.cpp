// Feeds arbitrary bytes to the avatar library's SVG path-data reader. It must finish (always making
// progress through the tokens) and build a bounded path: every step consumes at least one token and
// adds at most one move and four cubic pieces (an arc), so the element count is bounded by the
// token count.
#include "Moppetry/SVGPathParser.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using Moppetry::SVGPathParser;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto tokens = SVGPathParser::tokenize(text);
    const QPainterPath path = SVGPathParser::parse(text);
    if (size_t(path.elementCount()) > 13 * tokens.size() + 1) std::abort();
    return 0;
}
