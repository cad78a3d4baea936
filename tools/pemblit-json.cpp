// Reads one JSON text from standard input and writes it back compact on standard output,
// with no line feed after it: the runtime's JSON round trip, for differential tests against
// Node.js. A text that does not read prints the error on standard error and exits with 1.
#include "PemblitCore/JS/JSON.h"

#include <cstdio>
#include <string>

int main() {
    std::string input;
    char chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0;)
        input.append(chunk, n);
    if (std::ferror(stdin)) {
        std::perror("pemblit-json: stdin");
        return 2;
    }
    try {
        pemblit::JSValue value = pemblit::JSON::parseUTF8(input.data(), input.size());
        std::string out = pemblit::JSON::stringifyUTF8(value);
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
