#pragma once

#include <string>
#include <vector>

namespace pemblit::testsupport {

// The ids of records (anything with an `id`), in their order: what a test compares to see which
// records a list holds.
template <class Records> std::vector<std::string> idsOf(const Records& records)
{
    std::vector<std::string> ids;
    for (const auto& record : records)
        ids.push_back(record.id);
    return ids;
}

} // namespace pemblit::testsupport
