#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pemblit::testsupport {

// Node.js as the oracle for ECMAScript and Node behaviour: found on PATH, run over a script with
// text on its standard input, its standard output handed back.
class NodeOracle {
public:
    struct Run {
        bool started = false;
        // The exit code; -1 when node did not start or was ended by a signal.
        int status = -1;
        std::string output;
        bool ok() const { return started && status == 0; }
    };

    // The absolute path of node on PATH, or empty.
    static const std::string& executable();
    static bool available() { return !executable().empty(); }

    // A file under the source tree, e.g. "Sources/PemblitCore/JS/Tests/oracles/sort.js".
    static std::string source(const std::string& relative);

    // Runs node with `arguments`, `input` on its standard input; stderr goes where ours goes.
    // `environment` ("NAME=value" entries) replaces ours when given.
    static Run run(const std::vector<std::string>& arguments, const std::string& input = {},
                   const std::optional<std::vector<std::string>>& environment = std::nullopt);
    // Runs `program` as the script read from standard input.
    static Run evaluate(const std::string& program);

    // Runs `script` with a file of the request lines as its argument and returns its answer
    // lines; nullopt when node is missing or fails.
    static std::optional<std::vector<std::string>> answers(const std::string& script,
                                                           const std::vector<std::string>& requests);
    // The same, as a failed expectation when node fails (empty answers then).
    static std::vector<std::string> expectAnswers(const std::string& script,
                                                  const std::vector<std::string>& requests);

    // The lines of a text; a last line without its newline counts too.
    static std::vector<std::string> lines(const std::string& text);
};

} // namespace pemblit::testsupport

// Skips the current test when node is not on PATH.
#define PEMBLIT_SKIP_WITHOUT_NODE()                                                                              \
    do {                                                                                                         \
        if (!::pemblit::testsupport::NodeOracle::available())                                                    \
            GTEST_SKIP() << "node is not on PATH";                                                               \
    } while (false)
