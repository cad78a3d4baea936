#pragma once

// Sorting with ECMAScript comparator semantics: the comparator returns a number, a result
// below 0 puts its first argument first, and 0, positive results and NaN do not. Lists of
// 2 to 63 elements are sorted as V8's Array.prototype.sort sorts them, with the very same
// comparator calls in the same order; longer lists take a stable bottom-up merge.
//
// Every element takes part in the comparisons; nothing is moved aside the way
// Array.prototype.sort moves undefined values and holes.

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

namespace pemblit {

namespace detail {

template <class Compare, class T>
concept JSComparator = std::invocable<Compare&, const T&, const T&> &&
                       std::convertible_to<std::invoke_result_t<Compare&, const T&, const T&>, double> &&
                       // a bool "less" would never report "below 0"
                       !std::same_as<std::decay_t<std::invoke_result_t<Compare&, const T&, const T&>>, bool>;

// NaN is not below 0, so it counts as 0 without a separate test.
template <class T, class Compare> bool jsBelow(Compare& compare, const T& a, const T& b)
{
    return static_cast<double>(compare(a, b)) < 0;
}

} // namespace detail

// V8's short-list sort: one run found from the front (a strictly descending run is
// reversed), then binary insertion of every later element after its equals.
template <class T, class Compare>
    requires detail::JSComparator<Compare, T>
std::vector<T> v8ShortSort(const std::vector<T>& list, Compare compare)
{
    std::vector<T> work(list);
    const size_t n = work.size();
    if (n < 2)
        return work;

    const bool descending = detail::jsBelow(compare, work[1], work[0]);
    size_t runEnd = 2;
    while (runEnd < n && detail::jsBelow(compare, work[runEnd], work[runEnd - 1]) == descending)
        ++runEnd;
    if (descending)
        std::reverse(work.begin(), work.begin() + static_cast<std::ptrdiff_t>(runEnd));

    for (size_t m = runEnd; m < n; ++m) {
        T pivot = std::move(work[m]);
        size_t lo = 0;
        size_t hi = m;
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (detail::jsBelow(compare, pivot, work[mid]))
                hi = mid;
            else
                lo = mid + 1;
        }
        std::move_backward(work.begin() + static_cast<std::ptrdiff_t>(lo),
                           work.begin() + static_cast<std::ptrdiff_t>(m),
                           work.begin() + static_cast<std::ptrdiff_t>(m + 1));
        work[lo] = std::move(pivot);
    }
    return work;
}

// The sorted copy of the list; the list itself is left as it is.
template <class T, class Compare>
    requires detail::JSComparator<Compare, T>
std::vector<T> jsSorted(const std::vector<T>& list, Compare compare)
{
    const size_t n = list.size();
    if (n < 2)
        return list;
    if (n < 64)
        return v8ShortSort(list, std::move(compare));

    // Bottom-up merge of runs of width 1, 2, 4, … between two lists that swap roles.
    // The right run's element is compared first and wins only when strictly below, so
    // ties keep their input order.
    std::vector<T> source(list);
    std::vector<T> target;
    target.reserve(n);
    for (size_t width = 1; width < n; width *= 2) {
        target.clear();
        for (size_t start = 0; start < n; start += 2 * width) {
            const size_t middle = std::min(start + width, n);
            const size_t end = std::min(start + 2 * width, n);
            size_t left = start;
            size_t right = middle;
            while (left < middle && right < end) {
                if (detail::jsBelow(compare, source[right], source[left]))
                    target.push_back(std::move(source[right++]));
                else
                    target.push_back(std::move(source[left++]));
            }
            while (left < middle)
                target.push_back(std::move(source[left++]));
            while (right < end)
                target.push_back(std::move(source[right++]));
        }
        std::swap(source, target);
    }
    return source;
}

} // namespace pemblit
