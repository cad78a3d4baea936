/*
 * Lists and objects become text, then a text on either side means joining, so [1] + 2 gives "12"
 * but null + 1 gives 1.
 */
#include "PemblitCore/Agents/JSAdd.h"

namespace pemblit {

JSValue jsAdd(const JSValue& left, const JSValue& right)
{
    auto primitive = [](const JSValue& value) {
        return value.isArray() || value.isObject() ? JSValue(value.jsString()) : value;
    };
    JSValue a = primitive(left);
    JSValue b = primitive(right);
    if (!a.isString() && !b.isString()) return JSValue(a.toNumber() + b.toNumber());
    return JSValue(a.jsString() + b.jsString());
}

} // namespace pemblit
