#pragma once

// Free ECMAScript helpers over lists of values. The member operators (ToNumber, strict
// equality, SameValueZero, throwing property reads, rest objects) are on JSValue.

#include "PemblitCore/JS/JSValue.h"

#include <vector>

namespace pemblit {

// The values without repeats: each stays at its first occurrence, later SameValueZero-equal
// ones are dropped. Arrays and objects are never equal to anything, so they are always kept.
std::vector<JSValue> jsUnique(const std::vector<JSValue>& values);

// ECMAScript Math.max: -Infinity for an empty list, NaN as soon as one is NaN, +0 over -0.
double jsMax(const std::vector<double>& values);

} // namespace pemblit
