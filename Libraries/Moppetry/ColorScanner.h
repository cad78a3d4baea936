#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Moppetry {

// Steps through a colour's text: each call takes what it matches from the front and returns
// whether it did; on a mismatch nothing is taken. Letters match in either case.
class ColorScanner {
public:
    explicit ColorScanner(std::string_view text) : m_text(text) {}

    bool word(std::string_view letters);
    bool character(char c);
    // Any run of white space, also none.
    void spaces();
    // A run of commas and white space, at least one.
    bool separators();
    // A run of decimal digits and points, at least one.
    std::optional<std::string> digits();
    std::string_view rest() const { return m_text; }

private:
    std::string_view m_text;
};

} // namespace Moppetry
