#pragma once

// One message of the application, as the object read from its line. Every property
// reads the member of its own name; nothing is validated or filled in.

#include "PemblitCore/Models/AgentChoice.h"
#include "PemblitCore/Models/Config.h"
#include "PemblitCore/Models/ObjectModel.h"

namespace pemblit {

// Message kinds, in the order of the protocol's message table.
PEMBLIT_TEXT_ENUM(AppMessageKind, configure, setKey, addProject, removeProject, clearEdits, selectProject,
                  taskDetails, deleteTask, approveTask, cancelTask, restoreTask, pauseTask, resumeTask,
                  setReview, connect, models, dismissError, setProjectAgent, listen, stop, speechStart, audio,
                  speechEnd, screen, mark, checkAgents, suggestProjects);

class AppMessage : public ObjectModel<AppMessage> {
public:
    using Kind = AppMessageKind;

    using ObjectModel::ObjectModel;

    // The message on a line; none when the JSON value is not an object. Text that is not
    // JSON throws the parser's syntax error.
    static std::optional<AppMessage> parse(const JSString& line);

    // Field conversions of the protocol.
    // True only for the JSON value true.
    static bool flag(const JSValue& value);
    // Absent gives no time, a number itself, anything else NaN.
    static std::optional<double> stopTime(const JSValue& value);
    // A finite whole number itself, anything else 0.
    static double markCount(const JSValue& value);

    std::optional<JSString> type() const { return Members::string(object, PEMBLIT_MODEL_KEY(type)); }
    // "type" read as a kind; unknown or differently cased text gives none.
    std::optional<Kind> kind() const;
    std::optional<Config> config() const { return Members::model<Config>(object, PEMBLIT_MODEL_KEY(config)); }
    std::optional<JSString> key() const { return Members::string(object, PEMBLIT_MODEL_KEY(key)); }
    std::optional<JSString> cwd() const { return Members::string(object, PEMBLIT_MODEL_KEY(cwd)); }
    std::optional<JSString> id() const { return Members::string(object, PEMBLIT_MODEL_KEY(id)); }
    bool on() const { return flag(object[PEMBLIT_MODEL_KEY(on)]); }
    std::optional<AgentChoice> agent() const
    {
        return Members::model<AgentChoice>(object, PEMBLIT_MODEL_KEY(agent));
    }
    bool pushToTalk() const { return flag(object[PEMBLIT_MODEL_KEY(pushToTalk)]); }
    std::optional<double> at() const { return Members::number(object, PEMBLIT_MODEL_KEY(at)); }
    // "at" as the stop time of a "stop" message.
    std::optional<double> stopAt() const { return stopTime(object[PEMBLIT_MODEL_KEY(at)]); }
    double marks() const { return markCount(object[PEMBLIT_MODEL_KEY(marks)]); }
    std::optional<double> lastVoicedAt() const
    {
        return Members::number(object, PEMBLIT_MODEL_KEY(lastVoicedAt));
    }
    std::optional<JSString> data() const { return Members::string(object, PEMBLIT_MODEL_KEY(data)); }
};

} // namespace pemblit

PEMBLIT_TEXT_ENUM_HASH(pemblit::AppMessage::Kind);
