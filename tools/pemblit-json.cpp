// Reads one JSON text from standard input and writes it back compact on standard output,
// with no line feed after it: the runtime's JSON round trip, for differential tests against
// Node.js. A text that does not read prints the error on standard error and exits with 1.
#include "PemblitCore/JS/JSON.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// A one-shot filter spends a large part of its run in the kernel handing out fresh 4 KiB
// pages for the value tree. Growing the heap once by about what the tree will need, asking
// for huge pages on it and keeping it after the free lets the tree's allocations reuse it.
void prepareHeap(size_t inputBytes) {
    constexpr size_t hugePage = size_t(2) << 20;
    size_t bytes = inputBytes * 6 + 4 * hugePage;
    if (bytes / 6 < inputBytes) return;
    // The block must come from the heap, not a mapping of its own, and stay there once freed.
    if (!mallopt(M_MMAP_THRESHOLD, static_cast<int>(std::min<size_t>(bytes + hugePage, INT32_MAX))) ||
        !mallopt(M_TRIM_THRESHOLD, INT32_MAX))
        return;
    void* block = std::malloc(bytes);
    if (!block) return;
    auto from = (reinterpret_cast<uintptr_t>(block) + hugePage - 1) & ~(hugePage - 1);
    auto to = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(hugePage - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE); // a hint only
    std::free(block);
}

} // namespace

int main() {
    // Both buffers are sized once from the input: each doubling of a growing string copies it
    // and faults in fresh pages.
    size_t size = 0;
    struct stat info;
    if (fstat(0, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) size = static_cast<size_t>(info.st_size);
    if (size >= (size_t(1) << 20)) prepareHeap(size);
    std::string input;
    if (size) input.reserve(size + 1);
    char chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0;)
        input.append(chunk, n);
    if (std::ferror(stdin)) {
        std::perror("pemblit-json: stdin");
        return 2;
    }
    try {
        // The tree is left to the end of the process: the kernel drops it faster than a walk
        // that frees every node.
        auto value = std::make_unique<pemblit::JSValue>(pemblit::JSON::parseUTF8(input.data(), input.size()));
        std::string out;
        out.reserve(input.size() + input.size() / 8 + 16);
        pemblit::JSON::writeUTF8(*value, out);
        if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
            std::perror("pemblit-json: stdout");
            return 2;
        }
        value.release();
        std::_Exit(0);
    } catch (const pemblit::JSError& error) {
        std::fprintf(stderr, "%s\n", error.description().c_str());
        return 1;
    }
}
