#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Pemblit {

// Splits a byte stream into lines ended by a line feed. Bytes already searched are never
// searched again, so a large line that arrives in many chunks costs one pass. A line longer
// than the cap is dropped and counted: its bytes are discarded as they come, up to the next
// line feed, where reading starts afresh.
class LineBuffer {
public:
    // Well above the largest state the helper publishes (at most 200 tasks).
    static constexpr size_t defaultCap = size_t(64) << 20;

    explicit LineBuffer(size_t cap = defaultCap) : m_cap(cap) {}

    void append(std::string_view bytes);
    // The next complete line without its line feed; false when none is complete yet.
    bool takeLine(std::string& line);
    // Bytes held that no line feed has ended yet.
    size_t pending() const { return m_bytes.size() - m_start; }
    // Lines dropped for their length so far; a line counts once, as soon as it is over the cap.
    size_t dropped() const { return m_dropped; }

private:
    static constexpr size_t keptCapacity = size_t(1) << 20;
    void dropPending();

    size_t m_cap;
    std::string m_bytes;
    size_t m_start = 0;    // first byte not yet handed out
    size_t m_scanned = 0;  // no line feed in [m_start, m_scanned)
    bool m_skipping = false; // inside an over-long line: discard up to the next line feed
    size_t m_dropped = 0;
};

} // namespace Pemblit
