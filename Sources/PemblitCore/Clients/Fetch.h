#pragma once

// The two shapes of the fetch function.
// * AsyncFetch: performs one exchange off the loop (blocking the calling side thread) and
//   returns the response or throws (a FetchError in the live helper).
// * LoopFetch: what the helper's clients call on the loop; its promise settles on the loop.

#include "PemblitCore/Clients/FetchRequest.h"
#include "PemblitCore/Clients/FetchResponse.h"
#include "PemblitCore/JS/JSPromise.h"

#include <functional>

namespace pemblit {

using AsyncFetch = std::function<FetchResponse(const FetchRequest&)>;
using LoopFetch = std::function<JSPromise<FetchResponse>(const FetchRequest&)>;

} // namespace pemblit
