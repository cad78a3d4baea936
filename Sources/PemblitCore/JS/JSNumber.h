#pragma once

// Number text with the results Node.js gives.

#include "PemblitCore/JS/JSString.h"

namespace pemblit::JSNumber {

// ECMAScript Number::toString (radix 10): shortest round-trip digits, then the
// ECMAScript layout rules (exponent form from 1e21 and below 1e-6).
JSString toString(double x);
// Appends the same text as toString to a unit buffer (the JSON writer's path).
void append(double x, std::u16string& out);

} // namespace pemblit::JSNumber
