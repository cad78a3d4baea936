#pragma once

// Runs Node.js once on oracles/numbers.js over a batch of doubles, strings and key-order scripts
// and hands back its answers, one per input, in order. Tests skip when `node` is not on PATH.

#include "PemblitCore/JS/JSString.h"

#include "Support/NodeOracle.h"
#include "Support/OracleText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace pemblit::test {

inline bool haveNode() { return testsupport::NodeOracle::available(); }

class NumbersOracle {
public:
    // Expected String(x).
    void addNumber(double x)
    {
        uint64_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        char line[24];
        std::snprintf(line, sizeof line, "n %016llx\n", static_cast<unsigned long long>(bits));
        m_input += line;
    }
    // Expected Number(s): 16 hex digits of the bit pattern, or "NaN".
    void addString(const JSString& s)
    {
        m_input += "s ";
        m_input += unitsHex(s);
        m_input += '\n';
    }
    // Expected Object.keys after running the steps on an empty object: a step sets (true) or
    // deletes (false) its key. The answer is each key as "k" and its units in hex, space-separated.
    void addKeyOrder(const std::vector<std::pair<bool, JSString>>& steps)
    {
        m_input += "o";
        for (const auto& [set, key] : steps) {
            m_input += set ? " s" : " d";
            m_input += unitsHex(key);
        }
        m_input += '\n';
    }
    static std::string keysAnswer(const std::vector<JSString>& keys)
    {
        std::string out;
        for (const auto& key : keys) {
            if (!out.empty())
                out += ' ';
            out += 'k';
            out += unitsHex(key);
        }
        return out;
    }

    // One node process for the whole batch; empty when it fails.
    std::vector<std::string> run() const
    {
        std::vector<std::string> requests = testsupport::NodeOracle::lines(m_input);
        return testsupport::NodeOracle::answers(
                   testsupport::NodeOracle::source("Sources/PemblitCore/JS/Tests/oracles/numbers.js"), requests)
            .value_or(std::vector<std::string>{});
    }

private:
    static std::string unitsHex(const JSString& s)
    {
        return testsupport::OracleText::hexUnits(s.view());
    }
    std::string m_input;
};

inline std::string bitsText(double x)
{
    if (x != x)
        return "NaN";
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
    return text;
}

template <class T>
std::vector<T> joined(std::vector<T> first, const std::vector<T>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Asks node about every input in one batch (`add` queues one) and checks our answer for each, in
// order. Only the first 20 differences are reported, so a broken conversion does not flood the
// log; all are counted.
template <class Input, class Queued, class Answer, class Describe>
void expectNodeAgrees(const std::vector<Input>& inputs, void (NumbersOracle::*add)(Queued), Answer answer,
                      Describe describe)
{
    NumbersOracle oracle;
    for (const Input& input : inputs)
        (oracle.*add)(input);
    const std::vector<std::string> expected = oracle.run();
    ASSERT_EQ(expected.size(), inputs.size()) << "node gave no usable answer";
    size_t mismatches = 0;
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::string actual = answer(inputs[i]);
        if (actual != expected[i] && ++mismatches <= 20)
            ADD_FAILURE() << describe(inputs[i]) << ": got " << actual << ", node " << expected[i];
    }
    EXPECT_EQ(mismatches, 0u) << "of " << inputs.size();
}

} // namespace pemblit::test
