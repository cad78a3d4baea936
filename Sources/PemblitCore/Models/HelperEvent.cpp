/*
 * Converts events between their typed payload and the object that travels as a JSON line. Writing
 * goes from `line` through `object`, which visits the payload; reading goes from `parse` through
 * `from`, which picks a factory by "type". Both directions use the same keys, so a field added to
 * one has to be added to the other.
 */
#include "PemblitCore/Models/HelperEvent.h"

#include "PemblitCore/JS/JSON.h"
#include "PemblitCore/Models/ObjectModel.h"

namespace pemblit {

namespace {

const JSString& typeKey()
{
    static const JSString key("type");
    return key;
}

// Merges several lambdas into one callable, so that `std::visit` picks the handler by the
// payload's type.
template <class... F> struct Overloaded : F... {
    using F::operator()...;
};
template <class... F> Overloaded(F...) -> Overloaded<F...>;

} // namespace

JSObject HelperEvent::object() const
{
    JSObject result;
    // Set before the visit so that "type" leads the line. `kind()` is the variant's index cast to
    // the enum, so reordering either list alone would write the wrong name.
    result.set(typeKey(), JSValue(rawValue(kind())));
    // There is no catch-all handler: a new payload type without its own lambda does not compile.
    std::visit(
        Overloaded{
            [&](const State& e) { result.set(PEMBLIT_MODEL_KEY(state), JSValue(e.state)); },
            [&](const AudioStart& e) { result.set(PEMBLIT_MODEL_KEY(id), JSValue(e.id)); },
            [&](const AudioStop& e) { result.set(PEMBLIT_MODEL_KEY(id), JSValue(e.id)); },
            [&](const MarksSettled& e) {
                result.set(PEMBLIT_MODEL_KEY(id), JSValue(e.id));
                result.set(PEMBLIT_MODEL_KEY(committed), JSValue(e.committed));
            },
            [&](const MarksPending& e) { result.set(PEMBLIT_MODEL_KEY(id), JSValue(e.id)); },
            [&](const ProjectConnected& e) { result.set(PEMBLIT_MODEL_KEY(config), JSValue(e.config)); },
            [&](const TaskDetails& e) { result.set(PEMBLIT_MODEL_KEY(details), e.details); },
            [&](const Agents& e) { result.set(PEMBLIT_MODEL_KEY(agents), JSValue(e.agents)); },
            [&](const Suggestions& e) {
                Members::setStrings(result, PEMBLIT_MODEL_KEY(projects), e.projects);
            },
            [&](const ProjectConnectionFailed&) {},
        },
        m_payload);
    return result;
}

JSString HelperEvent::line() const
{
    std::u16string text;
    JSON::write(JSValue(object()), text);
    return JSString(text);
}

// Rejects by returning none at the first thing that does not fit: a non-object, a missing or
// unknown "type", then a field the kind requires.
std::optional<HelperEvent> HelperEvent::from(const JSValue& value)
{
    const JSObject* found = value.objectValue();
    if (found == nullptr) return std::nullopt;
    const JSObject& event = *found;
    auto type = Members::string(event, typeKey());
    if (!type) return std::nullopt;
    auto kind = caseFromText<Kind>(*type);
    if (!kind) return std::nullopt;

    // Read ahead of the switch because four kinds need it. A missing id is no failure yet; only
    // those kinds turn it into none.
    auto id = Members::string(event, PEMBLIT_MODEL_KEY(id));
    // `make` runs only when the member is an object, and receives a copy that it may consume,
    // leaving the event untouched.
    auto withObject = [&](const JSString& key, auto make) -> std::optional<HelperEvent> {
        if (auto member = Members::object(event, key)) return make(std::move(*member));
        return std::nullopt;
    };
    auto withId = [&](auto make) -> std::optional<HelperEvent> {
        if (id) return make(*id);
        return std::nullopt;
    };

    switch (*kind) {
    case Kind::state:
        return withObject(PEMBLIT_MODEL_KEY(state), HelperEvent::state);
    case Kind::audioStart:
        return withId(HelperEvent::audioStart);
    case Kind::audioStop:
        return withId(HelperEvent::audioStop);
    case Kind::marksSettled: {
        auto committed = Members::boolean(event, PEMBLIT_MODEL_KEY(committed));
        // Tests that "committed" is present, not that it is true: a false value still gives an
        // event.
        if (!id || !committed) return std::nullopt;
        return marksSettled(*id, *committed);
    }
    case Kind::marksPending:
        return withId(HelperEvent::marksPending);
    case Kind::projectConnected:
        return withObject(PEMBLIT_MODEL_KEY(config), HelperEvent::projectConnected);
    case Kind::taskDetails:
        // Has no check, so a missing "details" still yields an event.
        return taskDetails(event[PEMBLIT_MODEL_KEY(details)]);
    case Kind::agents:
        return withObject(PEMBLIT_MODEL_KEY(agents), HelperEvent::agents);
    case Kind::suggestions:
        // An empty array is a valid list and gives an event without projects; none means that no
        // list could be read.
        if (auto projects = Members::strings(event, PEMBLIT_MODEL_KEY(projects)))
            return suggestions(std::move(*projects));
        return std::nullopt;
    case Kind::projectConnectionFailed:
        return projectConnectionFailed();
    }
    return std::nullopt;
}

std::optional<HelperEvent> HelperEvent::parse(const JSString& line)
{
    return from(JSON::parse(line));
}

} // namespace pemblit
