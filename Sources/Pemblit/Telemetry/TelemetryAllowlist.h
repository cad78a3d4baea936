#pragma once

#include "Pemblit/Telemetry/TelemetryValue.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace Pemblit {

// The closed vocabulary of usage telemetry: events, their properties and the kind of value
// each property accepts. Built once on first use, read-only afterwards (any thread).
class TelemetryAllowlist {
public:
    TelemetryAllowlist() = delete;

    class Kind {
    public:
        enum class Case { OneOf, Number, Bool, Version, Model };
        static Kind oneOf(std::set<std::string> values) { return Kind(Case::OneOf, std::move(values)); }
        static Kind number() { return Kind(Case::Number); }
        static Kind boolean() { return Kind(Case::Bool); }
        static Kind version() { return Kind(Case::Version); }
        static Kind model() { return Kind(Case::Model); }
        Case kase() const { return m_case; }
        const std::set<std::string>& values() const { return m_values; }
        bool operator==(const Kind&) const = default;

    private:
        explicit Kind(Case kase, std::set<std::string> values = {}) : m_case(kase), m_values(std::move(values)) {}
        Case m_case;
        std::set<std::string> m_values;
    };
    using Properties = std::map<std::string, Kind>;

    static const std::set<std::string>& agents();
    static const std::set<std::string>& efforts();
    static const std::set<std::string>& pets();
    static const std::set<std::string>& listeningModes();
    static const std::set<std::string>& errorAreas();
    static const std::set<std::string>& errorCodes();
    static const Properties& common();
    static const std::map<std::string, Properties>& events();

    static bool accepts(const Kind& kind, const TelemetryValue& value);
    // Problems of one event (its properties already merged with the common ones), in
    // property-name order; empty when it may be sent.
    static std::vector<std::string> violations(const std::string& event, const TelemetryProperties& properties);
    // The entries whose key is a common property and whose value that property accepts.
    static TelemetryProperties filterCommon(const TelemetryProperties& properties);

    // Whole-string checks of the two text patterns.
    static bool isVersion(const std::string& text);
    static bool isModel(const std::string& text);
};

} // namespace Pemblit
