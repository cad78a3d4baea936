#pragma once

#include "Pemblit/Loading/LateLibrary.h"

namespace Pemblit {

// The calls a feature makes into a late library, as one set: a subclass names the library in its
// constructor and holds a `LateCall` member for each function, which finds itself as the set is made.
class LateCalls {
public:
    LateCalls(const LateCalls&) = delete;
    LateCalls& operator=(const LateCalls&) = delete;

    // The set `Calls`, made on first use; null where the library or one of its calls is missing.
    template <typename Calls> static const Calls* loaded()
    {
        static const Calls calls;
        return calls.m_complete ? &calls : nullptr;
    }

protected:
    LateCalls(const char* soname, const char* feature) : m_library(soname, feature) {}
    bool complete() const { return m_complete; }

private:
    template <typename Function> friend class LateCall;

    // Null once one call is missing: the first missing one is the line on standard error.
    template <typename Function> Function* find(const char* name)
    {
        Function* found = nullptr;
        if (m_complete) m_complete = m_library.bind(found, name);
        return found;
    }

    LateLibrary m_library;
    bool m_complete = true;
};

} // namespace Pemblit
