/*
 * Turns byte chunks into text lines, whatever the places where the chunks were cut. feed() first
 * has decode() hold back an unfinished UTF-8 character, then splits the text at \n, \r or \r\n and
 * buffers the unfinished last line. end() hands out that remainder once, and message() parses a
 * line, giving undefined unless it is a JSON object.
 */
#include "PemblitCore/Agents/LineReader.h"

#include "PemblitCore/JS/JSON.h"

namespace pemblit {

namespace {

bool isContinuation(unsigned char byte)
{
    return byte >= 0x80 && byte <= 0xBF;
}

int sequenceLength(unsigned char lead)
{
    if (lead >= 0xF5) return 1;
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC2) return 2;
    return 0; // ASCII, 0xC0 or 0xC1: nothing that could still be completed
}

bool isSeparator(char16_t unit)
{
    return unit == u'\n' || unit == u'\r';
}

} // namespace

// The narrower second-byte ranges rule out overlong forms, surrogates and values above U+10FFFF.
// ED A0, for example, can never be completed, so it is not held back.
bool LineReader::validPrefix(std::string_view bytes)
{
    if (bytes.empty()) return false;
    if (bytes.size() == 1) return true;
    auto lead = static_cast<unsigned char>(bytes[0]);
    auto second = static_cast<unsigned char>(bytes[1]);
    unsigned char low = 0x80, high = 0xBF;
    if (lead == 0xE0)
        low = 0xA0;
    else if (lead == 0xED)
        high = 0x9F;
    else if (lead == 0xF0)
        low = 0x90;
    else if (lead == 0xF4)
        high = 0x8F;
    if (second < low || second > high) return false;
    for (size_t i = 2; i < bytes.size(); ++i)
        if (!isContinuation(static_cast<unsigned char>(bytes[i]))) return false;
    return true;
}

JSString LineReader::decode(std::string_view chunk)
{
    std::string bytes = std::move(m_pending);
    m_pending.clear();
    bytes.append(chunk);
    size_t n = bytes.size();
    size_t cut = n;
    // An unfinished character has at most three bytes, so looking back further is pointless. If a
    // chunk ends in C3, that byte waits in m_pending, and a following A9 completes "é".
    size_t look = n < 3 ? n : 3;
    for (size_t back = 1; back <= look; ++back) {
        size_t i = n - back;
        auto byte = static_cast<unsigned char>(bytes[i]);
        if (isContinuation(byte)) continue;
        size_t following = back - 1;
        int length = sequenceLength(byte);
        if (length > 0 && following + 1 < static_cast<size_t>(length) &&
            validPrefix(std::string_view(bytes).substr(i)))
            cut = i;
        break;
    }
    m_pending = bytes.substr(cut);
    return JSString::fromUTF8(bytes.data(), cut);
}

std::vector<JSString> LineReader::feed(std::string_view chunk)
{
    JSString decoded = decode(chunk);
    std::u16string_view text = decoded.view();
    // The last chunk ended in \r, which already closed its line; this \n is the second half of the
    // same break.
    if (m_sawReturn && !text.empty() && text.front() == u'\n') text.remove_prefix(1);
    m_sawReturn = false;
    std::vector<JSString> lines;
    if (text.empty()) return lines;
    bool anySeparator = false;
    for (char16_t unit : text)
        if (isSeparator(unit)) {
            anySeparator = true;
            break;
        }
    if (!anySeparator) {
        if (!m_buffered) m_buffered.emplace();
        m_buffered->append(text);
        return lines;
    }
    std::u16string whole = m_buffered ? std::move(*m_buffered) : std::u16string();
    whole.append(text);
    m_sawReturn = whole.back() == u'\r';
    size_t start = 0;
    for (size_t i = 0; i < whole.size(); ++i) {
        char16_t unit = whole[i];
        if (!isSeparator(unit)) continue;
        // "a\r\nb" yields "a" and leaves "b" buffered; skipping the \n avoids an extra empty line.
        lines.emplace_back(std::u16string_view(whole).substr(start, i - start));
        if (unit == u'\r' && i + 1 < whole.size() && whole[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    m_buffered = whole.substr(start);
    return lines;
}

std::optional<JSString> LineReader::end()
{
    std::optional<std::u16string> taken = std::move(m_buffered);
    m_buffered.reset();
    if (!taken || taken->empty()) return std::nullopt;
    return JSString(*taken);
}

JSValue LineReader::message(const JSString& line)
{
    JSValue value;
    try {
        value = JSON::parse(line);
    } catch (const JSError&) {
        return JSValue();
    }
    return value.isObject() ? value : JSValue();
}

} // namespace pemblit
