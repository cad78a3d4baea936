#pragma once

// StreamTaskByteStream: a byte stream over one TCP socket, optionally under TLS (OpenSSL,
// peer verification, SNI and a host-name check; the trusted roots are the system's plus
// the file named by PEMBLIT_CA_FILE). One I/O thread per stream connects, reads up to
// 64 KiB at a time and writes what is queued; every event is delivered on the stream's own
// serial queue "pemblit.voice.stream". Failures arrive as one `error` event with Node.js
// texts ("getaddrinfo ENOTFOUND h", "connect ECONNREFUSED h:p", "read ECONNRESET"), then
// `closed`.

#include "PemblitCore/Voice/ByteStream.h"
#include "PemblitCore/Voice/ByteStreamEvent.h"

#include <functional>
#include <memory>
#include <string>

namespace pemblit {

class StreamTaskByteStream : public ByteStream {
public:
    using Handler = std::function<void(const ByteStreamEvent&)>;

    // Starts connecting and reading at once; nothing is thrown.
    StreamTaskByteStream(std::string host, int port, bool tls, Handler handler);
    // Destroys the stream.
    ~StreamTaskByteStream() override;

    void write(std::vector<uint8_t> bytes, std::function<void(bool)> completion) override;
    void end() override;
    void destroy() override;
    void consumed(size_t count) override;

    // Delivered data that may wait for the reader before reading pauses.
    static constexpr size_t maxUnconsumed = 4 * 1024 * 1024;

    struct Core;

private:
    std::shared_ptr<Core> m_core;
};

} // namespace pemblit
