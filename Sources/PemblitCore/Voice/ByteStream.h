#pragma once

// A duplex byte stream to one peer with the event model of a Node.js socket.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace pemblit {

class ByteStream {
public:
    virtual ~ByteStream() = default;

    // Writes all the bytes; the completion gets whether they went out. It runs off the loop.
    virtual void write(std::vector<uint8_t> bytes, std::function<void(bool)> completion) = 0;
    // Closes our sending side; reading goes on until the peer ends.
    virtual void end() = 0;
    // Stops everything at once; only `closed` can follow.
    virtual void destroy() = 0;
    // The reader has handled `count` bytes of data events. A stream may stop reading while too
    // much it delivered is still waiting, so that a peer sending faster than the loop keeps up
    // is held back by the transport instead of filling memory.
    virtual void consumed(size_t count) { (void)count; }
};

} // namespace pemblit
