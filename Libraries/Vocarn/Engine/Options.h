#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace Vocarn {

// A preset's option dictionary.
using Options = std::map<std::string, double, std::less<>>;

// The stored value when the key is present (whatever it is), else the fallback.
inline double v(const Options& options, std::string_view key, double fallback)
{
    auto it = options.find(key);
    return it == options.end() ? fallback : it->second;
}

} // namespace Vocarn
