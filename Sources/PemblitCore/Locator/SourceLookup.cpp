/*
 * Connects Locator to real git runs: both entry points build a spawn function around
 * GitSearch::start, and differ in whether the caller gets the continuation or its finished result.
 */
#include "PemblitCore/Locator/SourceLookup.h"

#include "PemblitCore/Locator/Locator.h"

namespace pemblit {

std::optional<std::function<std::vector<SourceExcerpt>()>>
startSourceLookup(const JSString& root, const std::vector<Context>& contexts,
                  std::shared_ptr<GitObserver> observer)
{
    // root and observer are captured by value because the continuation keeps this function and may
    // call it after startSourceLookup has returned.
    Locator::Spawn spawn = [root, observer](const std::vector<JSString>& args) {
        return GitSearch::start(root, args, std::nullopt, JSString(gitExecutable), observer);
    };
    std::optional<Locator::Started> started = Locator::start(root, contexts, spawn);
    if (!started) return std::nullopt;
    return std::move(started->continuation);
}

std::vector<SourceExcerpt> locateSource(const JSString& root, const std::vector<Context>& contexts,
                                        const std::optional<GitSearch::Environment>& environment)
{
    Locator::Spawn spawn = [root, environment](const std::vector<JSString>& args) {
        return GitSearch::start(root, args, environment, JSString(gitExecutable), nullptr);
    };
    std::optional<Locator::Started> started = Locator::start(root, contexts, spawn);
    if (!started) return {};
    // Runs the second half right here, so the caller waits for the searches and the ranking.
    return started->continuation();
}

std::vector<JSString> nearbyPhrases(const std::vector<Context>& contexts)
{
    return Locator::nearbyPhrases(contexts);
}

} // namespace pemblit
