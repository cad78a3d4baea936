// Feeds arbitrary bytes to the helper's real input path: the endpoint cuts them into lines
// (in chunks whose sizes the first bytes choose), parses each line and hands it to an
// engine over fakes, then the input ends. Whatever the bytes, the endpoint must cut exactly
// the lines a plain CR / LF / CR LF splitter finds, write only whole one-line JSON objects
// with a "type", raise nothing uncaught, and end once with status 0.

#include "PemblitCore/Engine/Helper.h"
#include "PemblitCore/Engine/Tests/EngineTestSupport.h"
#include "PemblitCore/JS/JSON.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace pemblit;
using namespace pemblit::testing;

namespace {

void check(bool condition)
{
    if (!condition) std::abort();
}

// Lines as CR, LF and CR LF end them; a last unterminated line counts.
std::vector<std::string> expectedLines(const uint8_t* data, size_t size)
{
    std::vector<std::string> lines;
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        const char byte = static_cast<char>(data[i]);
        if (byte == '\r') {
            lines.push_back(current);
            current.clear();
            if (i + 1 < size && data[i + 1] == '\n') ++i;
        } else if (byte == '\n') {
            lines.push_back(current);
            current.clear();
        } else {
            current.push_back(byte);
        }
    }
    if (!current.empty()) lines.push_back(current);
    return lines;
}

const std::string& workFolder()
{
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "pemblit-fuzz-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        const char* made = ::mkdtemp(buffer.data());
        check(made != nullptr);
        return std::string(made);
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    // The first two bytes give the chunk sizes; the rest is the input.
    const size_t firstChunk = data[0] % 17 + 1;
    const size_t laterChunks = data[1] % 64 + 1;
    data += 2;
    size -= 2;

    // Every run starts from an empty data folder.
    const std::string root = workFolder();
    std::error_code ignored;
    std::filesystem::remove_all(root + "/data", ignored);
    const std::string transcriptPath = root + "/transcript.jsonl";
    std::filesystem::remove(transcriptPath, ignored);

    std::vector<std::string> uncaught;
    std::vector<int32_t> exits;
    std::vector<std::string> output;
    {
        JSLoop loop(1000);
        loop.uncaughtException = [&uncaught](std::exception_ptr error) {
            uncaught.push_back(Engine::message(error).utf8());
        };
        Engine::Options options = testOptions(loop, nullptr);
        auto engine = std::make_unique<Engine>(
            JSString(root + "/data"), loop, std::make_shared<FakeCodex>(loop),
            std::make_shared<FakeClaude>(loop), std::make_shared<FakeVoice>(loop), options);
        // The real search reads the agents' logs under the home folder.
        probe(*engine).findSuggestions = [](const std::vector<ProjectSuggestions::Source>&,
                                            const std::vector<JSString>&) { return std::vector<JSString>(); };
        auto transcript = HelperTranscript::open(transcriptPath, true, loop);
        check(transcript != nullptr);
        Helper helper(
            std::move(engine), transcript, [&output](const JSString& line) { output.push_back(line.utf8()); },
            [&exits](int32_t status) { exits.push_back(status); });
        helper.start([] {});
        loop.runUntilIdle();

        size_t at = 0;
        size_t chunk = firstChunk;
        while (at < size) {
            const size_t count = std::min(chunk, size - at);
            helper.input(data + at, count);
            loop.runUntilIdle();
            at += count;
            chunk = laterChunks;
        }
        helper.inputEnded();
        // Run every timer and off-loop search until the endpoint has ended.
        for (int step = 0; step < 10000 && exits.empty(); ++step) {
            if (!loop.isIdle()) {
                loop.runUntilIdle();
                std::this_thread::yield();
                continue;
            }
            const auto due = loop.nextTimerDue();
            if (!due) break;
            loop.advance(*due);
        }
        while (!loop.isIdle()) {
            loop.runUntilIdle();
            std::this_thread::yield();
        }
    }

    check(uncaught.empty());
    check(exits == std::vector<int32_t>{0});
    for (const std::string& line : output) {
        check(!line.empty() && line.back() == '\n');
        check(line.find_first_of("\r\n") == line.size() - 1);
        const JSValue event = JSON::parse(std::string_view(line.data(), line.size() - 1));
        check(event.isObject() && event["type"].isString());
    }

    // The transcript's "in" lines are the lines the endpoint cut, as UTF-8 with U+FFFD for
    // ill-formed bytes; compare them in that form.
    std::vector<std::string> cut;
    std::istringstream in([&] {
        std::ifstream file(transcriptPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }());
    for (std::string text; std::getline(in, text);) {
        const JSValue record = JSON::parse(std::string_view(text));
        if (record["k"].jsString() == JSString("in")) cut.push_back(record["line"].jsString().utf8());
    }
    std::vector<std::string> expected;
    for (const std::string& line : expectedLines(data, size)) {
        const JSString text = JSString::fromUTF8(reinterpret_cast<const uint8_t*>(line.data()), line.size());
        expected.push_back(text.utf8());
    }
    // The transcript redacts key-shaped texts, and every text a "key" member registers from
    // its line on, so lines are compared exactly only until the first one naming a key.
    check(cut.size() == expected.size());
    for (size_t i = 0; i < cut.size(); ++i) {
        if (expected[i].find("key") != std::string::npos) break;
        if (expected[i].find("sk-") == std::string::npos) check(cut[i] == expected[i]);
    }
    return 0;
}
