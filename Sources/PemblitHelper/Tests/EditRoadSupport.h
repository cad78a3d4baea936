#pragma once

// Support for the edit-road tests: the helper and the fake services as child processes.

#include "ProcessSupport.h"

namespace pemblit::road {

using namespace process;

// The helper: its output lines are events; `seen` keeps every event read so far.
class HelperUnderTest {
public:
    HelperUnderTest(const process::ChildProcess::Environment& environment, const std::string& workingFolder)
        : m_process({PEMBLIT_HELPER_PATH}, environment, workingFolder)
    {}

    void send(const JSValue& message) { m_process.send(message); }
    void closeInput() { m_process.closeInput(); }
    std::optional<int> exitStatus(Clock::duration within = 10s) { return m_process.exitStatus(within); }

    std::optional<JSValue> next(const std::function<bool(const JSValue&)>& wanted,
                                Clock::duration within = 10s)
    {
        std::optional<JSValue> found;
        m_process.nextLine(
            [&](const std::string& line) {
                JSValue event = JSON::parse(std::string_view(line));
                seen.push_back(line);
                if (!wanted(event)) return false;
                found = event;
                return true;
            },
            within);
        return found;
    }
    std::optional<JSValue> nextState(const std::function<bool(const JSValue&)>& wanted,
                                     Clock::duration within = 10s)
    {
        auto event =
            next([&](const JSValue& line) { return text(line["type"]) == "state" && wanted(line["state"]); },
                 within);
        if (!event) return std::nullopt;
        return (*event)["state"];
    }
    std::optional<JSValue> nextOfType(const std::string& type, const std::string& id,
                                      Clock::duration within = 10s)
    {
        return next([&](const JSValue& line) { return text(line["type"]) == type && text(line["id"]) == id; },
                    within);
    }

    // An event of this type and id, among those already read or the next ones.
    std::optional<JSValue> event(const std::string& type, const std::string& id, Clock::duration within = 10s)
    {
        auto matches = [&](const JSValue& line) {
            return text(line["type"]) == type && text(line["id"]) == id;
        };
        for (const std::string& line : seen) {
            JSValue earlier = JSON::parse(std::string_view(line));
            if (matches(earlier)) return earlier;
        }
        return next(matches, within);
    }

    // A state that satisfies the test, among those already read or the next ones.
    std::optional<JSValue> anyState(const std::function<bool(const JSValue&)>& wanted,
                                    Clock::duration within = 10s)
    {
        for (const std::string& line : seen) {
            JSValue earlier = JSON::parse(std::string_view(line));
            if (text(earlier["type"]) == "state" && wanted(earlier["state"])) return earlier["state"];
        }
        return nextState(wanted, within);
    }

    // The last lines read, for failure messages.
    std::string tail(size_t count = 6) const
    {
        std::string lines;
        for (size_t i = seen.size() > count ? seen.size() - count : 0; i < seen.size(); ++i)
            lines += seen[i].substr(0, 600) + "\n";
        return lines;
    }

    std::vector<std::string> seen;

private:
    process::ChildProcess m_process;
};

// The fake language-model services: a Node script that prints its port first.
class FakeServices {
public:
    FakeServices(const std::string& node, const std::string& script,
                 const process::ChildProcess::Environment& environment, const std::string& workingFolder)
        : m_process({node, script}, environment, workingFolder)
    {
        auto line = m_process.nextLine([](const std::string&) { return true; }, 10s);
        if (line) port = std::atoi(line->c_str());
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port); }
    int port = 0;

private:
    process::ChildProcess m_process;
};

} // namespace pemblit::road
