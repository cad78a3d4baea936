#pragma once

#include <cstddef>
#include <functional>

namespace Vocarn {

// Everything drawn with the same key goes into one path and one fill or stroke call.
struct InkKey {
    int q = 0;
    int white = 0;
    int width = 0;
    int ci = 0;

    friend constexpr bool operator==(const InkKey&, const InkKey&) = default;
};

struct InkKeyHash {
    size_t operator()(const InkKey& k) const noexcept
    {
        size_t h = std::hash<int>()(k.q);
        for (int part : {k.white, k.width, k.ci})
            h = h * 1000003u ^ std::hash<int>()(part);
        return h;
    }
};

} // namespace Vocarn
