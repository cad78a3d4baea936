#pragma once

// HolderCount: the atomic count of the holders sharing one block of storage (a string's
// units, an array's or object's node), so that copies may travel between threads.

#include <atomic>
#include <cstdint>

namespace pemblit::detail {

class HolderCount {
public:
    HolderCount() noexcept = default;

    void retain() noexcept { m_count.fetch_add(1, std::memory_order_relaxed); }
    // True when the caller held the block last, so it is the caller's to free.
    bool releaseLast() noexcept
    {
        // A count of one means no other holder exists, so no other thread can be touching it.
        return sole() || m_count.fetch_sub(1, std::memory_order_acq_rel) == 1;
    }
    bool sole() const noexcept { return m_count.load(std::memory_order_acquire) == 1; }

private:
    std::atomic<uint32_t> m_count{1};
};

} // namespace pemblit::detail
