#pragma once

#include <QChar>
#include <QPainterPath>

#include <string_view>
#include <vector>

namespace Moppetry {

// A small reader of SVG path data. It never fails: malformed text gives whatever path the rules
// produce, possibly empty, and it always makes progress through the text.
class SVGPathParser {
public:
    struct Token {
        bool isNumber = false;
        double value = 0;       // 0 for a command
        QChar command = u' ';  // ' ' for a number
    };

    static std::vector<Token> tokenize(std::string_view text);
    static QPainterPath parse(std::string_view text);
};

} // namespace Moppetry
