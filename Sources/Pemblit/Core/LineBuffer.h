#pragma once

#include <string>
#include <string_view>

namespace Pemblit {

// Splits a byte stream into lines ended by a line feed. Bytes already searched are never
// searched again, so a large line that arrives in many chunks costs one pass.
class LineBuffer {
public:
    void append(std::string_view bytes);
    // The next complete line without its line feed; false when none is complete yet.
    bool takeLine(std::string& line);
    // Bytes held that no line feed has ended yet.
    size_t pending() const { return m_bytes.size() - m_start; }

private:
    std::string m_bytes;
    size_t m_start = 0;   // first byte not yet handed out
    size_t m_scanned = 0; // no line feed in [m_start, m_scanned)
};

} // namespace Pemblit
