#pragma once

// Number text with the results Node.js gives.

#include "PemblitCore/JS/JSString.h"

namespace pemblit::JSNumber {

// ECMAScript Number::toString (radix 10): shortest round-trip digits, then the
// ECMAScript layout rules (exponent form from 1e21 and below 1e-6).
JSString toString(double x);
// Appends the same text as toString to a unit buffer (the JSON writer's path).
void append(double x, std::u16string& out);
// The longest text toString gives, with room to spare.
constexpr size_t maxTextLength = 32;
// Writes the same text as toString, in ASCII, at `out` (room for maxTextLength bytes); gives its length.
size_t write(double x, char* out);

} // namespace pemblit::JSNumber
