/*
 * Decides which usage events may be sent, by looking names and values up in fixed tables. An event
 * passes through violations(), which finds the event's own property table, falls back on common()
 * for names that table lacks, and hands each value to accepts(). That function applies the rule of
 * the kind, with isVersion() and isModel() reading the two text patterns. filterCommon() puts the
 * same value check to common() alone and keeps what passes. Tables that build on smaller sets call
 * their functions, so those sets are ready first, whatever is asked for first.
 */
#include "Pemblit/Telemetry/TelemetryAllowlist.h"

#include <cmath>

namespace Pemblit {

namespace {

using Kind = TelemetryAllowlist::Kind;

// Compares plain ASCII ranges, so the result does not depend on the locale and negative char
// values are harmless, which std::isdigit does not promise.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLowerAlnum(char c) { return isDigit(c) || (c >= 'a' && c <= 'z'); }

} // namespace

// "other" is a literal entry, not a wildcard: an unlisted agent name is refused unless the caller
// has already turned it into "other".
const std::set<std::string>& TelemetryAllowlist::agents()
{
    static const std::set<std::string> values{"codex", "claude", "other"};
    return values;
}

const std::set<std::string>& TelemetryAllowlist::efforts()
{
    static const std::set<std::string> values{"low", "medium", "high", "xhigh", "max", "ultra", "default", "other"};
    return values;
}

const std::set<std::string>& TelemetryAllowlist::pets()
{
    static const std::set<std::string> values{"clover", "flower", "blob", "puddle",
                                              "square", "hexagon", "circle", "ghost"};
    return values;
}

const std::set<std::string>& TelemetryAllowlist::listeningModes()
{
    static const std::set<std::string> values{"push_to_talk", "continuous"};
    return values;
}

const std::set<std::string>& TelemetryAllowlist::errorAreas()
{
    static const std::set<std::string> values{"voice", "agent", "helper", "capture", "app"};
    return values;
}

// Area and code are checked separately, so this set does not tie a code to an area: "voice" with
// "no_display" passes as well as "capture" with "no_display".
const std::set<std::string>& TelemetryAllowlist::errorCodes()
{
    static const std::set<std::string> values{
        "no_key",           "openai_limit",       "openai_key_rejected",   "voice_timeout",      "voice_connection",
        "voice_closed",     "mic_denied",         "no_project",            "codex_signed_out",   "claude_signed_out",
        "agent_disconnected", "codex_outdated",   "edit_failed",           "history_load_failed",
        "history_backup_failed", "helper_missing", "helper_exited",        "state_unreadable",   "screen_not_granted",
        "no_display",       "capture_failed",     "settings_failed",       "codex_not_found",    "codex_error",
        "claude_not_found", "claude_error",       "other"};
    return values;
}

const TelemetryAllowlist::Properties& TelemetryAllowlist::common()
{
    static const Properties properties{
        {"$lib", Kind::oneOf({"pemblit"})},
        {"$app_version", Kind::version()},
        {"$app_build", Kind::version()},
        {"$os", Kind::oneOf({"macOS", "Linux"})},
        {"$os_version", Kind::version()},
        {"arch", Kind::oneOf({"arm64", "x86_64", "other"})},
        {"build", Kind::oneOf({"release", "local"})},
        {"pet", Kind::oneOf(pets())},
        {"review_on", Kind::boolean()},
    };
    return properties;
}

// An empty table, as for "reconnect_clicked", still admits the common properties. Bucketed counts
// are texts: for "projects_count" the text "2-4" passes while the number 3 does not.
const std::map<std::string, TelemetryAllowlist::Properties>& TelemetryAllowlist::events()
{
    static const std::map<std::string, Properties> table{
        {"app_launched",
         {{"projects_count", Kind::oneOf({"0", "1", "2-4", "5+"})},
          {"agents_available", Kind::oneOf({"none", "codex", "claude", "codex_claude"})},
          {"screen_capture_granted", Kind::boolean()},
          {"mic_granted", Kind::boolean()},
          {"first_launch", Kind::boolean()}}},
        {"app_quit", {{"session_seconds", Kind::number()}}},
        {"project_added", {{"agent", Kind::oneOf(agents())}}},
        {"project_removed", {{"agent", Kind::oneOf(agents())}}},
        {"project_agent_changed",
         {{"agent", Kind::oneOf(agents())},
          {"model", Kind::model()},
          {"effort", Kind::oneOf(efforts())},
          {"fast", Kind::boolean()}}},
        {"listening_started", {{"mode", Kind::oneOf(listeningModes())}}},
        {"listening_ended",
         {{"mode", Kind::oneOf(listeningModes())}, {"seconds", Kind::number()}, {"produced_edit", Kind::boolean()}}},
        {"edit_created",
         {{"source", Kind::oneOf({"push_to_talk", "continuous", "other"})},
          {"marks_count", Kind::number()},
          {"screenshots_count", Kind::number()},
          {"review_on", Kind::boolean()}}},
        {"edit_review_resolved",
         {{"result", Kind::oneOf({"sent_now", "auto_sent", "canceled", "undo"})},
          {"paused_on_hover", Kind::boolean()}}},
        {"edit_finished",
         {{"outcome", Kind::oneOf({"applied", "no_changes", "needs_attention", "stopped", "failed"})},
          {"agent", Kind::oneOf(agents())},
          {"model", Kind::model()},
          {"seconds_total", Kind::number()},
          {"seconds_to_first_write", Kind::number()},
          {"files_changed", Kind::number()}}},
        {"edit_deleted", {{"count", Kind::number()}}},
        {"edits_cleared", {{"count", Kind::number()}}},
        {"pet_changed", {{"pet", Kind::oneOf(pets())}}},
        {"pen_toggled", {{"on", Kind::boolean()}}},
        {"error", {{"area", Kind::oneOf(errorAreas())}, {"code", Kind::oneOf(errorCodes())}}},
        {"reconnect_clicked", {}},
    };
    return table;
}

// "2.10.3" passes as three groups. "1.2.3.4.5" fails when the fifth group is counted, and
// "1.0-beta" fails at the hyphen.
bool TelemetryAllowlist::isVersion(const std::string& text)
{
    // One to four dot-separated groups of one to six digits, nothing before or after.
    int groups = 0;
    size_t i = 0;
    while (true) {
        size_t start = i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        size_t length = i - start;
        // Length 0 covers the empty text, a leading dot, two dots in a row and a trailing dot:
        // after the dot of "1." the next pass finds no digit.
        if (length < 1 || length > 6) return false;
        if (++groups > 4) return false;
        // The end is tested before text[i] is read below, and only after a complete group, so
        // success always means the whole text matched.
        if (i == text.size()) return true;
        if (text[i] != '.') return false;
        ++i;
    }
}

// Takes 1 to 64 bytes of lowercase letters, digits, dots, underscores and hyphens, starting with a
// letter or digit: "abc-1.5" passes, "Abc" and "-abc" do not.
bool TelemetryAllowlist::isModel(const std::string& text)
{
    if (text.empty() || text.size() > 64 || !isLowerAlnum(text[0])) return false;
    for (char c : text)
        if (!isLowerAlnum(c) && c != '.' && c != '_' && c != '-') return false;
    return true;
}

// The type is tested before the payload because the getters fall back to defaults on a mismatch:
// without isNumber(), a text would read as 0 and pass as a finite number.
bool TelemetryAllowlist::accepts(const Kind& kind, const TelemetryValue& value)
{
    switch (kind.kase()) {
    case Kind::Case::OneOf:
        return value.isString() && kind.values().count(value.string()) > 0;
    case Kind::Case::Number:
        // NaN and the infinities are refused, as JSON has no number for them; negative numbers
        // pass.
        return value.isNumber() && std::isfinite(value.number());
    case Kind::Case::Bool:
        return value.isBool();
    case Kind::Case::Version:
        return value.isString() && isVersion(value.string());
    case Kind::Case::Model:
        return value.isString() && isModel(value.string());
    }
    return false;
}

// Only properties that are present are judged, so an "error" event with an area but no code gives
// no message. Messages name the property but leave out the refused value.
std::vector<std::string> TelemetryAllowlist::violations(const std::string& event, const TelemetryProperties& properties)
{
    auto found = events().find(event);
    // Without a table there is nothing to check the properties against, so this is the sole
    // message.
    if (found == events().end()) return {"unknown event " + event};
    std::vector<std::string> messages;
    // The map is ordered by name, which is the order the messages must follow.
    for (const auto& [name, value] : properties) {
        // Points into the static tables, which never change once built, so it stays valid; null
        // means neither table has the name.
        const Kind* kind = nullptr;
        if (auto own = found->second.find(name); own != found->second.end())
            kind = &own->second;
        else if (auto shared = common().find(name); shared != common().end())
            kind = &shared->second;
        if (!kind)
            messages.push_back(event + ": unknown property " + name);
        else if (!accepts(*kind, value))
            messages.push_back(event + ": " + name + " has a value outside its kind");
    }
    return messages;
}

// Drops what does not fit without reporting it: from arch "arm64", pet "dragon" and agent "codex"
// only arch remains, since "dragon" is not a listed pet and agent is not a common property.
TelemetryProperties TelemetryAllowlist::filterCommon(const TelemetryProperties& properties)
{
    TelemetryProperties kept;
    for (const auto& [name, value] : properties) {
        auto kind = common().find(name);
        if (kind != common().end() && accepts(kind->second, value)) kept.emplace(name, value);
    }
    return kept;
}

} // namespace Pemblit
