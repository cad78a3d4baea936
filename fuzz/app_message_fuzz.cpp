// Feeds arbitrary bytes to the typed line protocol as one input line: parsing must either
// fail with the JSON syntax error or give a message whose every property reads without
// failing, whose JSON text survives a round trip, and whose kind agrees with the exact
// comparison the endpoint uses. Whatever value the line holds is also tried as an event,
// and an event that reads must read back from its own line to the same line.

#include "PemblitCore/JS/JSON.h"
#include "PemblitCore/Models/AppMessage.h"
#include "PemblitCore/Models/HelperEvent.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace pemblit;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void readEverything(const AppMessage& message) {
    auto type = message.type();
    auto kind = message.kind();
    if (type) {
        // Exact matches must agree; canonical matching may only add cases.
        if (auto exact = caseFromText<AppMessage::Kind>(*type)) check(kind == exact);
    } else {
        check(!kind);
    }
    if (auto config = message.config()) {
        (void)config->codingModel();
        (void)config->cwd();
        if (auto agent = config->agent()) (void)agent->knownAgent();
    }
    if (auto agent = message.agent()) {
        (void)agent->model();
        (void)agent->effort();
        (void)agent->fast();
    }
    (void)message.key();
    (void)message.cwd();
    (void)message.id();
    (void)message.on();
    (void)message.pushToTalk();
    (void)message.at();
    (void)message.stopAt();
    double marks = message.marks();
    check(marks == marks);
    (void)message.lastVoicedAt();
    (void)message.data();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    JSString line = JSString::fromUTF8(data, size);
    JSValue value;
    try {
        value = JSON::parse(line);
    } catch (const JSONSyntaxError&) {
        try {
            (void)AppMessage::parse(line);
            std::abort();
        } catch (const JSONSyntaxError&) {
        }
        return 0;
    }

    auto message = AppMessage::parse(line);
    check(message.has_value() == value.isObject());
    if (message) {
        readEverything(*message);
        // Numbers too large for a double read as infinities and are written as null, so
        // the written text (not the object) is what must come back unchanged.
        std::u16string text;
        check(JSON::write(message->value(), text));
        auto again = AppMessage::parse(JSString(text));
        check(again.has_value());
        std::u16string textAgain;
        JSON::write(again->value(), textAgain);
        check(textAgain == text);
    }

    if (auto event = HelperEvent::from(value)) {
        JSString line = event->line();
        auto back = HelperEvent::parse(line);
        check(back && back->kind() == event->kind() && back->line() == line);
    }
    return 0;
}
