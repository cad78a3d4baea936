#pragma once

#include "Pemblit/Loading/LateCalls.h"

#include <utility>

namespace Pemblit {

// One function of a late library, called as the function itself is.
template <typename Function> class LateCall {
public:
    LateCall(LateCalls& calls, const char* name) : m_function(calls.find<Function>(name)) {}

    template <typename... Args> decltype(auto) operator()(Args&&... args) const
    {
        return m_function(std::forward<Args>(args)...);
    }

private:
    Function* m_function;
};

} // namespace Pemblit
