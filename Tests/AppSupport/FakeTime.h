#pragma once

#include "Pemblit/Core/AppModel.h"

#include <algorithm>
#include <functional>
#include <map>

namespace Pemblit::testsupport {

// Virtual time for the model: its clock and its scheduler, advanced by the test.
class FakeTime {
public:
    double now = 1'700'000'000'000.0; // ms since 1970

    AppModel::Clock clock()
    {
        return [this] { return now; };
    }
    AppModel::Scheduler scheduler()
    {
        return [this](double seconds, std::function<void()> action) {
            m_actions.emplace(now + std::max(0.0, seconds) * 1000, std::move(action));
        };
    }
    // Runs every action due up to now + seconds, in time order, moving the clock to each.
    void advance(double seconds)
    {
        const double end = now + seconds * 1000;
        while (!m_actions.empty() && m_actions.begin()->first <= end) {
            auto first = m_actions.begin();
            now = std::max(now, first->first);
            std::function<void()> action = std::move(first->second);
            m_actions.erase(first);
            action();
        }
        now = end;
    }
    size_t waiting() const { return m_actions.size(); }

private:
    std::multimap<double, std::function<void()>> m_actions;
};

} // namespace Pemblit::testsupport
