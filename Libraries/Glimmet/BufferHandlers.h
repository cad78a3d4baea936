#pragma once

#include "Glimmet/AudioBlock.h"

#include <QUuid>

#include <functional>
#include <map>
#include <mutex>

namespace Glimmet {

// Callbacks for every captured block; called on the capturing thread, outside the table's lock.
class BufferHandlers {
public:
    using Handler = std::function<void(const AudioBlock&)>;

    QUuid add(Handler handler);
    void remove(const QUuid& key);
    void dispatch(const AudioBlock& block) const;
    std::size_t count() const;

private:
    mutable std::mutex m_lock;
    std::map<QUuid, Handler> m_handlers;
};

} // namespace Glimmet
