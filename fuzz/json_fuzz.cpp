// Feeds arbitrary bytes to the JSON reader, as UTF-8 and as raw UTF-16 units. A text that
// reads must write back to text that reads to the same text (compact and indented, units and
// UTF-8 alike); a text that fails must fail inside it.
#include "PemblitCore/JS/JSON.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace pemblit;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void roundTrip(const JSString& text) {
    JSValue value;
    try {
        value = JSON::parse(text);
    } catch (const JSONSyntaxError& error) {
        check(error.position >= 0 && static_cast<size_t>(error.position) <= text.length());
        return;
    }
    std::u16string once;
    check(JSON::write(value, once));
    std::u16string twice;
    check(JSON::write(JSON::parse(JSString(once)), twice));
    check(once == twice);
    check(JSON::stringifyUTF8(value) == JSString(once).utf8());

    std::optional<JSString> indented = JSON::stringify(value, 2);
    check(indented.has_value());
    std::u16string again;
    JSON::write(JSON::parse(*indented), again);
    check(again == once);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    roundTrip(JSString::fromUTF8(data, size));
    if (size % 2 == 0 && size > 0) {
        std::u16string units(size / 2, u'\0');
        std::memcpy(units.data(), data, size);
        roundTrip(JSString(units));
    }
    return 0;
}
