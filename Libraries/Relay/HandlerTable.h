#pragma once

#include <QUuid>

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace Relay {

// Callbacks under keys, safe to add and remove from any thread. `dispatch` calls them on the calling
// thread outside the lock, so a callback may add or remove callbacks (counted from the next dispatch).
template <typename Payload> class HandlerTable {
public:
    using Handler = std::function<void(const Payload&)>;

    QUuid add(Handler handler)
    {
        const QUuid key = QUuid::createUuid();
        std::lock_guard lock(m_lock);
        m_handlers.emplace(key, std::move(handler));
        return key;
    }

    // An unknown key is ignored.
    void remove(const QUuid& key)
    {
        std::lock_guard lock(m_lock);
        m_handlers.erase(key);
    }

    void dispatch(const Payload& payload) const
    {
        std::vector<Handler> copies;
        {
            std::lock_guard lock(m_lock);
            copies.reserve(m_handlers.size());
            for (const auto& [key, handler] : m_handlers)
                copies.push_back(handler);
        }
        for (const Handler& handler : copies)
            if (handler) handler(payload);
    }

    std::size_t count() const
    {
        std::lock_guard lock(m_lock);
        return m_handlers.size();
    }

private:
    mutable std::mutex m_lock;
    std::map<QUuid, Handler> m_handlers;
};

} // namespace Relay
