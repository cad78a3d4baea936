#pragma once

// One event of the helper to the application, in typed form. Its line is the compact
// JSON of `object()`: "type" first, then the event's fields in protocol order.

#include "PemblitCore/JS/JSValue.h"
#include "PemblitCore/Models/TextEnum.h"

#include <optional>
#include <variant>
#include <vector>

namespace pemblit {

PEMBLIT_TEXT_ENUM(HelperEventKind, state, audioStart, audioStop, marksSettled, marksPending, projectConnected,
                  taskDetails, agents, suggestions, projectConnectionFailed);

class HelperEvent {
public:
    using Kind = HelperEventKind;

    struct State {
        JSObject state;
        bool operator==(const State&) const = default;
    };
    struct AudioStart {
        JSString id;
        bool operator==(const AudioStart&) const = default;
    };
    struct AudioStop {
        JSString id;
        bool operator==(const AudioStop&) const = default;
    };
    struct MarksSettled {
        JSString id;
        bool committed = false;
        bool operator==(const MarksSettled&) const = default;
    };
    struct MarksPending {
        JSString id;
        bool operator==(const MarksPending&) const = default;
    };
    struct ProjectConnected {
        JSObject config;
        bool operator==(const ProjectConnected&) const = default;
    };
    struct TaskDetails {
        // The details payload, or null when no task had the id.
        JSValue details;
        bool operator==(const TaskDetails&) const = default;
    };
    struct Agents {
        JSObject agents;
        bool operator==(const Agents&) const = default;
    };
    struct Suggestions {
        std::vector<JSString> projects;
        bool operator==(const Suggestions&) const = default;
    };
    struct ProjectConnectionFailed {
        bool operator==(const ProjectConnectionFailed&) const = default;
    };

    // Alternatives in the order of Kind.
    using Payload = std::variant<State, AudioStart, AudioStop, MarksSettled, MarksPending, ProjectConnected,
                                 TaskDetails, Agents, Suggestions, ProjectConnectionFailed>;

    explicit HelperEvent(Payload payload) : m_payload(std::move(payload)) {}

    static HelperEvent state(JSObject state)
    {
        return HelperEvent(std::in_place_type<State>, std::move(state));
    }
    static HelperEvent audioStart(JSString id)
    {
        return HelperEvent(std::in_place_type<AudioStart>, std::move(id));
    }
    static HelperEvent audioStop(JSString id)
    {
        return HelperEvent(std::in_place_type<AudioStop>, std::move(id));
    }
    static HelperEvent marksSettled(JSString id, bool committed)
    {
        return HelperEvent(std::in_place_type<MarksSettled>, std::move(id), committed);
    }
    static HelperEvent marksPending(JSString id)
    {
        return HelperEvent(std::in_place_type<MarksPending>, std::move(id));
    }
    static HelperEvent projectConnected(JSObject config)
    {
        return HelperEvent(std::in_place_type<ProjectConnected>, std::move(config));
    }
    static HelperEvent taskDetails(JSValue details)
    {
        return HelperEvent(std::in_place_type<TaskDetails>, std::move(details));
    }
    static HelperEvent agents(JSObject agents)
    {
        return HelperEvent(std::in_place_type<Agents>, std::move(agents));
    }
    static HelperEvent suggestions(std::vector<JSString> projects)
    {
        return HelperEvent(std::in_place_type<Suggestions>, std::move(projects));
    }
    static HelperEvent projectConnectionFailed()
    {
        return HelperEvent(std::in_place_type<ProjectConnectionFailed>);
    }

    // The event read back from its object: "type" must name a kind exactly and every field
    // must have its kind (ids strings, "committed" a boolean, objects objects, "projects"
    // an array whose strings are kept); none otherwise. "details" is taken as it is.
    static std::optional<HelperEvent> from(const JSValue& value);
    // Like `from` on the parsed line; text that is not JSON throws the parser's syntax error.
    static std::optional<HelperEvent> parse(const JSString& line);

    Kind kind() const { return static_cast<Kind>(m_payload.index()); }
    const Payload& payload() const { return m_payload; }
    template <class T> const T* as() const { return std::get_if<T>(&m_payload); }

    JSObject object() const;
    // The compact JSON text of `object()`, without a line feed.
    JSString line() const;

    bool operator==(const HelperEvent&) const = default;

private:
    // Builds the alternative in place; GCC 12 misreads moves of a temporary variant.
    template <class T, class... A>
    explicit HelperEvent(std::in_place_type_t<T>, A&&... parts)
        : m_payload(std::in_place_type<T>, T{std::forward<A>(parts)...})
    {}

    Payload m_payload;
};

} // namespace pemblit

PEMBLIT_TEXT_ENUM_HASH(pemblit::HelperEvent::Kind);
