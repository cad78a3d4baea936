// The source lookup on a generated project of 20,000 files, against the git runs it makes (the
// searches for the texts and, when an excerpt names a selector, the stylesheet search), each run
// bare with the same arguments. The "ratio" counter is the lookup's time over git's (goal: 1.2).

#include "PemblitCore/Locator/GitSearch.h"
#include "PemblitCore/Locator/Locator.h"
#include "PemblitCore/Locator/SourceLookup.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace pemblit;

constexpr int fileCount = 20000;

// Folders of components, pages and styles; a handful of files hold the looked-up text.
class GeneratedProject {
public:
    GeneratedProject()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "pemblit-locator-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        m_root = std::filesystem::canonical(pattern);
        for (int i = 0; i < fileCount; ++i) {
            const int folder = i / 200;
            std::string body;
            std::string name;
            if (i % 10 == 9) {
                name = "styles/s" + std::to_string(folder) + "/sheet" + std::to_string(i) + ".css";
                body = ".item-" + std::to_string(i) + " { padding: " + std::to_string(i % 7) + "px }\n";
                if (i == 19999) body += ".order-card { border: 1px solid }\n";
            } else {
                name = "src/f" + std::to_string(folder) + "/Component" + std::to_string(i) + ".jsx";
                body = "import React from 'react';\n\nexport function Component" + std::to_string(i) +
                       "() {\n  return <div className=\"item-" + std::to_string(i) + "\">Item number " +
                       std::to_string(i) + "</div>;\n}\n";
                if (i % 4000 == 1234)
                    body += "export const Summary = () => <section className=\"order-card\">Your order "
                            "summary</section>;\n";
            }
            write(name, body);
        }
        write(".gitignore", "node_modules/\n");
        const std::string init = "cd '" + m_root.string() + "' && /usr/bin/git init -q >/dev/null 2>&1";
        if (std::system(init.c_str()) != 0) std::abort();
    }
    ~GeneratedProject()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    JSString root() const { return JSString(m_root.string()); }

private:
    void write(const std::string& relative, const std::string& body)
    {
        const std::filesystem::path file = m_root / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << body;
    }
    std::filesystem::path m_root;
};

GeneratedProject& project()
{
    static GeneratedProject* made = new GeneratedProject();
    return *made;
}

std::vector<Context> contexts()
{
    Context screen;
    screen.set("kind", JSString("screen"));
    screen.set("nearbyText", JSValue(std::vector<JSValue>{JSValue(JSString("Your order summary"))}));
    return {screen};
}

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The git runs one lookup makes, in the order it makes them: each run's arguments, and whether
// it was started together with the previous one (the first searches run side by side, the
// stylesheet search only once their results are in).
struct GitRun {
    std::vector<JSString> args;
    bool alongsidePrevious = false;
};

std::vector<GitRun> gitRunsOfLookup(const JSString& root, const std::vector<Context>& request,
                                    size_t& excerpts)
{
    std::vector<GitRun> runs;
    bool starting = true;
    const Locator::Spawn spawn = [&](const std::vector<JSString>& args) {
        runs.push_back({args, starting && !runs.empty()});
        return GitSearch::start(root, args, std::nullopt, JSString(gitExecutable), nullptr);
    };
    std::optional<Locator::Started> started = Locator::start(root, request, spawn);
    if (!started) return runs;
    starting = false;
    excerpts = started->continuation().size();
    return runs;
}

// The same runs with nothing around them: runs started together still overlap.
void runBare(const JSString& root, const std::vector<GitRun>& runs)
{
    std::vector<std::shared_ptr<GitSearch>> together;
    for (const GitRun& run : runs) {
        if (!run.alongsidePrevious) {
            for (const auto& search : together)
                benchmark::DoNotOptimize(search->result());
            together.clear();
        }
        together.push_back(GitSearch::start(root, run.args, std::nullopt, JSString(gitExecutable), nullptr));
    }
    for (const auto& search : together)
        benchmark::DoNotOptimize(search->result());
}

void BM_LookupAgainstItsGitRuns(benchmark::State& state)
{
    const JSString root = project().root();
    const std::vector<Context> request = contexts();
    size_t excerpts = 0;
    const std::vector<GitRun> runs = gitRunsOfLookup(root, request, excerpts);
    double gitTime = 0;
    double lookupTime = 0;
    for (auto _ : state) {
        const auto a = std::chrono::steady_clock::now();
        runBare(root, runs);
        const auto b = std::chrono::steady_clock::now();
        std::vector<SourceExcerpt> found = locateSource(root, request);
        const auto c = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(found);
        if (found.size() != excerpts) state.SkipWithError("the lookup's result changed between runs");
        gitTime += seconds(b - a);
        lookupTime += seconds(c - b);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["git_runs"] = static_cast<double>(runs.size());
    state.counters["git_ms"] = gitTime / n * 1000;
    state.counters["lookup_ms"] = lookupTime / n * 1000;
    state.counters["ratio"] = gitTime > 0 ? lookupTime / gitTime : 0;
    state.counters["excerpts"] = static_cast<double>(excerpts);
}
BENCHMARK(BM_LookupAgainstItsGitRuns)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
