// Number text both ways, and the record operations that dominate the helper's work: building
// objects from key/value lists, reading members, copying and writing a copy.
#include "PemblitCore/JS/JSMap.h"
#include "PemblitCore/JS/JSNumber.h"
#include "PemblitCore/JS/JSValue.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace pemblit;

namespace {

// Times conversion between numbers and text, then the building, reading, copying and listing of
// record objects and a small map. Inputs are mostly prepared before the loops, and the conversion
// benchmarks step through a fixed set of values so that one easy case does not decide the result.
// Benchmarks with arguments run once per argument, to compare integers with arbitrary doubles, or
// small records with large ones.
std::vector<double> sampleDoubles(bool integers)
{
    // The fixed seed yields the same values on each run, so timings can be compared.
    std::mt19937_64 random(42);
    std::vector<double> out;
    for (int i = 0; i < 4096; ++i) {
        if (integers) {
            // At most 1,999,999,999, so each value fits a signed 32-bit integer and is exact as a
            // double.
            out.push_back(static_cast<double>(random() % 2000000000));
        } else {
            // Random bits spread over the whole exponent range, so very large, very small and
            // infinite values can occur.
            uint64_t bits = random();
            double x;
            std::memcpy(&x, &bits, sizeof x);
            // Only NaN differs from itself; it is replaced by 0.5, while infinities stay.
            out.push_back(x != x ? 0.5 : x);
        }
    }
    return out;
}

void numberToString(benchmark::State& state)
{
    const auto values = sampleDoubles(state.range(0) != 0);
    size_t i = 0;
    for (auto _ : state) {
        // Masking with 4095 wraps the index, so i = 4096 reads entry 0 again. It relies on
        // sampleDoubles returning exactly 4096 values.
        benchmark::DoNotOptimize(JSNumber::toString(values[i++ & 4095]));
    }
}
BENCHMARK(numberToString)->Arg(0)->Arg(1)->ArgName("integers");

void numberAppend(benchmark::State& state)
{
    const auto values = sampleDoubles(false);
    std::u16string buffer;
    size_t i = 0;
    for (auto _ : state) {
        // append adds to what the buffer holds, so without this the text would grow with each
        // pass.
        buffer.clear();
        JSNumber::append(values[i++ & 4095], buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(numberAppend);

void stringToNumber(benchmark::State& state)
{
    // Mixes plain, padded, 17-digit, exponent, hexadecimal, non-numeric and empty text; the
    // reported time is an average over all eight.
    const std::vector<JSString> texts = {"42", " 1712345678901.5 ", "0.30000000000000004", "1e-7",
                                         "0x1fffffffffffff", "-12.5e3", "abc", ""};
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(JSValue::stringToNumber(texts[i++ % texts.size()]));
    }
}
BENCHMARK(stringToNumber);

// Built once and shared, so making the key strings is not charged to the record benchmarks.
const JSString keyId("id"), keyStatus("status"), keyTitle("title"), keyCreatedAt("createdAt"),
    keyProject("projectId"), keyFiles("files"), keyPrompt("prompt"), keyOutcome("outcome");

JSObject taskRecord(int n)
{
    return JSObject{{keyId, JSString("task-" + std::to_string(n))},
                    {keyStatus, "queued"},
                    {keyTitle, "Make it red"},
                    {keyCreatedAt, 1712345678901.0 + n},
                    {keyProject, "p1"},
                    {keyFiles, JSArray{"a.css"}},
                    {keyPrompt, "Change the header colour"},
                    {keyOutcome, nullptr}};
}

void objectFromPairs(benchmark::State& state)
{
    int n = 0;
    for (auto _ : state) {
        // The changing n gives each record a new id and time, so formatting the id is part of the
        // measurement.
        benchmark::DoNotOptimize(taskRecord(n++));
    }
}
BENCHMARK(objectFromPairs);

void objectRead(benchmark::State& state)
{
    JSObject record = taskRecord(1);
    // Extra keys go in after the original eight: an argument of 64 makes 72 keys, while the two
    // keys read stay the same.
    for (int i = 0; i < static_cast<int>(state.range(0)); ++i)
        record.set(JSString("extra" + std::to_string(i)), i);
    for (auto _ : state) {
        benchmark::DoNotOptimize(record[keyCreatedAt]);
        benchmark::DoNotOptimize(record[keyOutcome]);
    }
}
BENCHMARK(objectRead)->Arg(0)->Arg(64)->ArgName("extraKeys");

void objectCopyThenWrite(benchmark::State& state)
{
    JSValue list = [] {
        JSArray tasks;
        for (int i = 0; i < 50; ++i)
            tasks.push_back(taskRecord(i));
        return JSValue(tasks);
    }();
    for (auto _ : state) {
        // Each pass starts from a fresh copy of the 50-record list, then changes one record
        // through it; releasing the copy is timed too.
        JSValue copy = list;
        copy.mutableArray()->mutableElements()[7].mutableObject()->set(keyStatus, "done");
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(objectCopyThenWrite);

void objectKeysWithIndexKeys(benchmark::State& state)
{
    JSObject o;
    // JavaScript lists integer keys first in ascending order, then the rest as added. Inserting
    // 20, k20, 19, k19 and so on down to 1 puts the integer keys in exactly the reverse order.
    for (int i = 20; i > 0; --i) {
        o.set(JSString(std::to_string(i)), i);
        o.set(JSString("k" + std::to_string(i)), i);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(o.keys());
    }
}
BENCHMARK(objectKeysWithIndexKeys);

void mapSetGet(benchmark::State& state)
{
    std::vector<JSValue> keys;
    for (int i = 0; i < 16; ++i)
        keys.emplace_back(JSString("request-" + std::to_string(i)));
    for (auto _ : state) {
        // A new map each pass means growth from empty and destruction are measured along with 16
        // writes and 16 reads.
        JSMap map;
        for (const auto& k : keys)
            map.set(k, true);
        for (const auto& k : keys)
            benchmark::DoNotOptimize(map.get(k));
    }
}
BENCHMARK(mapSetGet);

} // namespace

BENCHMARK_MAIN();
