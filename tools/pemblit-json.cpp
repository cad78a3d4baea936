// Reads one JSON text from standard input and writes it back compact: the runtime's
// JSON round trip, for differential tests against Node.js.
#include "PemblitCore/JS/JSON.h"

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

int main()
{
    std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    try {
        pemblit::JSValue value = pemblit::JSON::parse(pemblit::JSString::fromUTF8(input));
        std::string out = pemblit::JSON::stringifyUTF8(value);
        std::fwrite(out.data(), 1, out.size(), stdout);
        return 0;
    } catch (const pemblit::JSError& error) {
        std::fprintf(stderr, "%s\n", error.description().c_str());
        return 1;
    }
}
