#pragma once

// The source locator's entry points: the helper's start of a lookup (its continuation runs
// off the loop), the whole lookup as one blocking call, and the phrase rules.

#include "PemblitCore/Engine/Shell/GitObserver.h"
#include "PemblitCore/Locator/GitSearch.h"
#include "PemblitCore/Models/Context.h"
#include "PemblitCore/Models/SourceExcerpt.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pemblit {

// The git the locator runs.
inline constexpr const char* gitExecutable = "/usr/bin/git";

// None when there is nothing to look up; otherwise the continuation, with the searches already
// running. Throws the argument-validation error of a search that could not start.
std::optional<std::function<std::vector<SourceExcerpt>()>>
startSourceLookup(const JSString& root, const std::vector<Context>& contexts,
                  std::shared_ptr<GitObserver> observer);

// The whole lookup in the calling thread; `environment` replaces git's whole environment.
std::vector<SourceExcerpt>
locateSource(const JSString& root, const std::vector<Context>& contexts,
             const std::optional<GitSearch::Environment>& environment = std::nullopt);

std::vector<JSString> nearbyPhrases(const std::vector<Context>& contexts);

} // namespace pemblit
