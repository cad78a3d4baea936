/*
 * Loops on blocking reads through one reused buffer, copying each chunk out so that a callback may
 * keep its bytes while the next read overwrites the buffer.
 */
#include "PemblitHelper/InputReader.h"

#include <cerrno>
#include <unistd.h>

namespace pemblit {

void InputReader::readAll(int fd, const Chunk& chunk, const std::function<void()>& ended)
{
    std::vector<uint8_t> buffer(chunkSize);
    for (;;) {
        const ssize_t count = ::read(fd, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        chunk(std::vector<uint8_t>(buffer.begin(), buffer.begin() + count));
    }
    ended();
}

} // namespace pemblit
