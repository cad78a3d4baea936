/*
 * Keeps callbacks under unique keys and hands each block to all of them, with a lock guarding the
 * table.
 */
#include "Glimmet/BufferHandlers.h"

#include <vector>

namespace Glimmet {

QUuid BufferHandlers::add(Handler handler)
{
    const QUuid key = QUuid::createUuid();
    std::lock_guard lock(m_lock);
    m_handlers.emplace(key, std::move(handler));
    return key;
}

void BufferHandlers::remove(const QUuid& key)
{
    std::lock_guard lock(m_lock);
    m_handlers.erase(key);
}

void BufferHandlers::dispatch(const AudioBlock& block) const
{
    // Calling copies outside the lock lets a handler add or remove entries; one removed meanwhile
    // may still get this block.
    std::vector<Handler> copies;
    {
        std::lock_guard lock(m_lock);
        copies.reserve(m_handlers.size());
        for (const auto& [key, handler] : m_handlers)
            copies.push_back(handler);
    }
    for (const Handler& handler : copies)
        if (handler)
            handler(block);
}

std::size_t BufferHandlers::count() const
{
    std::lock_guard lock(m_lock);
    return m_handlers.size();
}

} // namespace Glimmet
