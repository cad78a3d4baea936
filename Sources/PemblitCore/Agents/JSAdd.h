#pragma once

// ECMAScript's "+" on two values: lists and objects become their text first; two non-texts
// add as numbers, otherwise the texts are joined.

#include "PemblitCore/JS/JSValue.h"

namespace pemblit {

JSValue jsAdd(const JSValue& left, const JSValue& right);

} // namespace pemblit
