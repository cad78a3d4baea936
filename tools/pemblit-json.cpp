// Reads one JSON text from standard input and writes it back compact on standard output,
// with no line feed after it: the runtime's JSON round trip, for differential tests against
// Node.js. A text that does not read prints the error on standard error and exits with 1.
#include "PemblitCore/JS/JSON.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

int main() {
    // Both buffers are sized once from the input: each doubling of a growing string copies it
    // and faults in fresh pages, a large part of a whole run.
    std::string input;
    struct stat info;
    if (fstat(0, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        input.reserve(static_cast<size_t>(info.st_size) + 1);
    char chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0;)
        input.append(chunk, n);
    if (std::ferror(stdin)) {
        std::perror("pemblit-json: stdin");
        return 2;
    }
    try {
        pemblit::JSValue value = pemblit::JSON::parseUTF8(input.data(), input.size());
        std::string out;
        out.reserve(input.size() + input.size() / 8 + 16);
        pemblit::JSON::writeUTF8(value, out);
        if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
            std::perror("pemblit-json: stdout");
            return 2;
        }
        return 0;
    } catch (const pemblit::JSError& error) {
        std::fprintf(stderr, "%s\n", error.description().c_str());
        return 1;
    }
}
