/*
 * Matches pieces of a colour's text at the front of a string view and shortens the view by what it
 * took. Each method first measures or compares, then removes, so a failed match leaves the text as
 * it was for the caller's next attempt.
 */
#include "Moppetry/ColorScanner.h"

#include <cctype>

namespace Moppetry {

namespace {

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool isDigitOrPoint(char c) { return c == '.' || std::isdigit(static_cast<unsigned char>(c)) != 0; }

template <typename Test> std::size_t runLength(std::string_view text, Test test) {
    std::size_t n = 0;
    while (n < text.size() && test(text[n])) ++n;
    return n;
}

} // namespace

bool ColorScanner::word(std::string_view letters) {
    if (m_text.size() < letters.size()) return false;
    for (std::size_t i = 0; i < letters.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(m_text[i])) != std::tolower(static_cast<unsigned char>(letters[i])))
            return false;
    m_text.remove_prefix(letters.size());
    return true;
}

bool ColorScanner::character(char c) {
    if (m_text.empty() || m_text.front() != c) return false;
    m_text.remove_prefix(1);
    return true;
}

void ColorScanner::spaces() { m_text.remove_prefix(runLength(m_text, isSpace)); }

bool ColorScanner::separators() {
    const std::size_t n = runLength(m_text, [](char c) { return c == ',' || isSpace(c); });
    m_text.remove_prefix(n);
    return n > 0;
}

std::optional<std::string> ColorScanner::digits() {
    // Signs are not part of a run, and "1.2.3" or "." is taken whole; the caller decides what it
    // is worth.
    const std::size_t n = runLength(m_text, isDigitOrPoint);
    if (n == 0) return std::nullopt;
    // The copy outlives the scanned text and ends in a null character, which strtod needs.
    std::string run(m_text.substr(0, n));
    m_text.remove_prefix(n);
    return run;
}

} // namespace Moppetry
