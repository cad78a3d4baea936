#include "Pemblit/Core/LineBuffer.h"

#include <cstring>

namespace Pemblit {

void LineBuffer::append(std::string_view bytes)
{
    // Drop what was handed out once it is the larger part, so the buffer stays one line long.
    if (m_start > 0 && m_start >= m_bytes.size() / 2) {
        m_bytes.erase(0, m_start);
        m_scanned -= m_start;
        m_start = 0;
    }
    m_bytes.append(bytes);
}

bool LineBuffer::takeLine(std::string& line)
{
    size_t from = m_scanned > m_start ? m_scanned : m_start;
    const void* found = from < m_bytes.size() ? std::memchr(m_bytes.data() + from, '\n', m_bytes.size() - from) : nullptr;
    if (!found) {
        m_scanned = m_bytes.size();
        return false;
    }
    size_t at = static_cast<const char*>(found) - m_bytes.data();
    line.assign(m_bytes, m_start, at - m_start);
    m_start = at + 1;
    m_scanned = m_start;
    if (m_start == m_bytes.size()) {
        m_bytes.clear();
        m_start = m_scanned = 0;
    }
    return true;
}

} // namespace Pemblit
