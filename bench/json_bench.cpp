// Reader and writer speed: the helper's line traffic (small messages), its session file and
// published state (the large fixture), and the costly corners (escapes, numbers).
#include "PemblitCore/JS/JSON.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

using namespace pemblit;

namespace {

// The fixture named by PEMBLIT_JSON_FIXTURE, else the one made at build time.
const std::string& fixture() {
    // The static is filled on the first call and shared afterwards, so the file is read once and
    // later calls cost only a reference.
    static const std::string text = [] {
        const char* path = std::getenv("PEMBLIT_JSON_FIXTURE");
        // Only an unset variable selects the build-time fixture; one set to an empty string is
        // still used as the path. Binary mode keeps the byte count exact.
        std::ifstream in(path ? path : PEMBLIT_STATE_FIXTURE, std::ios::binary);
        std::ostringstream bytes;
        // If the file can't be opened nothing is inserted, the text stays empty, and haveFixture
        // reports it.
        bytes << in.rdbuf();
        return bytes.str();
    }();
    return text;
}

// Callers test this first and return on false, so an absent fixture skips the benchmark instead of
// timing a parse of empty text. It also loads the fixture before timing starts.
bool haveFixture(benchmark::State& state) {
    if (fixture().empty()) {
        state.SkipWithError("no fixture: run bench/make-state-fixture.js or set PEMBLIT_JSON_FIXTURE");
        return false;
    }
    return true;
}

// The raw literals join into one JSON object. Their backslashes reach the parser as written, so
// the quoted word in "text" exercises escape handling.
const char* const message =
    R"({"type":"mark","id":"5d0c6f4e-2d44-4f7e-9a51-0b8f1d6c2a11","shape":"loop","bounds":{"x":812.5,)"
    R"("y":301.25,"width":144,"height":62.75},"images":[{"role":"closeUp","path":"/tmp/captures/a.png"}],)"
    R"("text":"Make the header \"bigger\"","at":1718000000000.5})";

// Call it after the timed loop, when iterations() holds the final count: 1000 passes over 300
// bytes report 300,000 bytes.
void setBytes(benchmark::State& state, size_t perIteration) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * perIteration));
}

// The value written as UTF-8 into one reused buffer, as the helper writes its lines.
void writeUTF8Loop(benchmark::State& state, const JSValue& value) {
    std::string out;
    for (auto _ : state) {
        out.clear();
        JSON::writeUTF8(value, out);
        benchmark::DoNotOptimize(out.data());
    }
    // The value never changes, so the length of the last write stands for every pass.
    setBytes(state, out.size());
}

void BM_ParseMessage(benchmark::State& state) {
    JSString text(message);
    for (auto _ : state)
        benchmark::DoNotOptimize(JSON::parse(text));
    // Counts two bytes per UTF-16 unit, so this ASCII message reports twice the bytes of the UTF-8
    // variant for the same text.
    setBytes(state, text.length() * 2);
}
BENCHMARK(BM_ParseMessage);

// The helper reads its input lines as UTF-8 bytes.
void BM_ParseMessageUTF8(benchmark::State& state) {
    std::string bytes(message);
    for (auto _ : state)
        benchmark::DoNotOptimize(JSON::parseUTF8(bytes.data(), bytes.size()));
    setBytes(state, bytes.size());
}
BENCHMARK(BM_ParseMessageUTF8);

void BM_WriteMessage(benchmark::State& state) {
    JSValue value = JSON::parse(JSString(message));
    writeUTF8Loop(state, value);
}
BENCHMARK(BM_WriteMessage);

void BM_FixtureParseUTF8(benchmark::State& state) {
    if (!haveFixture(state)) return;
    const std::string& bytes = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(JSON::parseUTF8(bytes.data(), bytes.size()));
    setBytes(state, bytes.size());
}
BENCHMARK(BM_FixtureParseUTF8)->Unit(benchmark::kMillisecond);

void BM_FixtureParseUnits(benchmark::State& state) {
    if (!haveFixture(state)) return;
    // Converting to UTF-16 happens before the loop, so only parsing is timed. The rate below still
    // uses the UTF-8 size, which keeps it comparable with BM_FixtureParseUTF8.
    JSString text = JSString::fromUTF8(fixture());
    for (auto _ : state)
        benchmark::DoNotOptimize(JSON::parse(text));
    setBytes(state, fixture().size());
}
BENCHMARK(BM_FixtureParseUnits)->Unit(benchmark::kMillisecond);

void BM_FixtureWriteUTF8(benchmark::State& state) {
    if (!haveFixture(state)) return;
    JSValue value = JSON::parseUTF8(fixture().data(), fixture().size());
    writeUTF8Loop(state, value);
}
BENCHMARK(BM_FixtureWriteUTF8)->Unit(benchmark::kMillisecond);

void BM_FixtureWriteUnits(benchmark::State& state) {
    if (!haveFixture(state)) return;
    JSValue value = JSON::parseUTF8(fixture().data(), fixture().size());
    std::u16string out;
    for (auto _ : state) {
        out.clear();
        JSON::write(value, out);
        benchmark::DoNotOptimize(out.data());
    }
    // Based on the fixture's UTF-8 size, not on the UTF-16 units written.
    setBytes(state, fixture().size());
}
BENCHMARK(BM_FixtureWriteUnits)->Unit(benchmark::kMillisecond);

// What json-vs-node.sh compares with Node's JSON.stringify(JSON.parse(text)).
void BM_FixtureRoundTrip(benchmark::State& state) {
    if (!haveFixture(state)) return;
    const std::string& bytes = fixture();
    for (auto _ : state) {
        // Each pass builds a new value and a new string, so their allocation and release are
        // timed, unlike in writeUTF8Loop.
        std::string out = JSON::stringifyUTF8(JSON::parseUTF8(bytes.data(), bytes.size()));
        benchmark::DoNotOptimize(out.data());
    }
    setBytes(state, bytes.size());
}
BENCHMARK(BM_FixtureRoundTrip)->Unit(benchmark::kMillisecond);

void BM_FixtureStringifyIndented(benchmark::State& state) {
    if (!haveFixture(state)) return;
    JSValue value = JSON::parseUTF8(fixture().data(), fixture().size());
    for (auto _ : state)
        benchmark::DoNotOptimize(JSON::stringify(value, 2));
}
BENCHMARK(BM_FixtureStringifyIndented)->Unit(benchmark::kMillisecond);

void BM_ParseNumbers(benchmark::State& state) {
    std::string text = "[";
    // Each pass adds four numbers of different shapes; i = 1 adds 7919, 1.0625, 1718000000000.123
    // and -3.14159e-7.
    for (int i = 0; i < 2000; ++i)
        text += std::to_string(i * 7919) + "," + std::to_string(i) + ".0625,1718000000000.123,-3.14159e-7,";
    // The loop leaves a trailing comma, which JSON forbids before a bracket; the final 0 completes
    // the array at 8001 elements.
    text += "0]";
    JSString units = JSString::fromUTF8(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(JSON::parse(units));
    setBytes(state, text.size());
}
BENCHMARK(BM_ParseNumbers);

void BM_WriteNumbers(benchmark::State& state) {
    JSArray numbers;
    // Cycles through three magnitudes. With i = 3 the base is 0 and 3 * 0.1 gives
    // 0.30000000000000004, which needs 17 digits; i = 4 lands just above 1718000000000.
    for (int i = 0; i < 8000; ++i)
        numbers.push_back(JSValue(i * 0.1 + 1718000000000.0 * (i % 3)));
    JSValue value(numbers);
    writeUTF8Loop(state, value);
}
BENCHMARK(BM_WriteNumbers);

void BM_EscapedStrings(benchmark::State& state) {
    std::string text = "[";
    for (int i = 0; i < 2000; ++i)
        text += R"("line\n\ttab \"q\" \u00e9\ud83d\ude00 caf\u00e9 / \\ end",)";
    // An empty string follows the last comma, making 2001 elements.
    text += "\"\"]";
    JSString units = JSString::fromUTF8(text);
    for (auto _ : state) {
        std::string out = JSON::stringifyUTF8(JSON::parse(units));
        benchmark::DoNotOptimize(out.data());
    }
    // Counts the escaped input, not the output, whose length can differ.
    setBytes(state, text.size());
}
BENCHMARK(BM_EscapedStrings);

} // namespace

BENCHMARK_MAIN();
