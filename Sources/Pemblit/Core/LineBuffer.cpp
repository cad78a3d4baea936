#include "Pemblit/Core/LineBuffer.h"

#include <cstring>

namespace Pemblit {

void LineBuffer::append(std::string_view bytes)
{
    if (m_skipping) {
        const void* end = std::memchr(bytes.data(), '\n', bytes.size());
        if (!end)
            return;
        m_skipping = false;
        bytes.remove_prefix(size_t(static_cast<const char*>(end) - bytes.data()) + 1);
    }
    // Drop what was handed out once it is the larger part, so the buffer stays one line long.
    if (m_start > 0 && m_start >= m_bytes.size() / 2) {
        m_bytes.erase(0, m_start);
        m_scanned -= m_start;
        m_start = 0;
    }
    m_bytes.append(bytes);
}

void LineBuffer::dropPending()
{
    ++m_dropped;
    std::string().swap(m_bytes);
    m_start = m_scanned = 0;
}

bool LineBuffer::takeLine(std::string& line)
{
    for (;;) {
        size_t from = m_scanned > m_start ? m_scanned : m_start;
        const void* found =
            from < m_bytes.size() ? std::memchr(m_bytes.data() + from, '\n', m_bytes.size() - from) : nullptr;
        if (!found) {
            if (pending() > m_cap) {
                // The rest of this line is discarded as it arrives.
                dropPending();
                m_skipping = true;
            } else {
                m_scanned = m_bytes.size();
            }
            return false;
        }
        size_t at = size_t(static_cast<const char*>(found) - m_bytes.data());
        const bool tooLong = at - m_start > m_cap;
        if (!tooLong)
            line.assign(m_bytes, m_start, at - m_start);
        else
            ++m_dropped;
        m_start = at + 1;
        m_scanned = m_start;
        if (m_start == m_bytes.size()) {
            // A large line's room goes back once it is handed out; small lines reuse theirs.
            if (m_bytes.capacity() > keptCapacity)
                std::string().swap(m_bytes);
            else
                m_bytes.clear();
            m_start = m_scanned = 0;
        }
        if (!tooLong)
            return true;
    }
}

} // namespace Pemblit
