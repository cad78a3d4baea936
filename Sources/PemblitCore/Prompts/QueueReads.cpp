// The ECMAScript reads the prompt texts are defined with: table lookups as property reads,
// Array.prototype.join, ===, SameValueZero and Math.round.

#include "PemblitCore/Prompts/Queue.h"

#include <cmath>

namespace pemblit {

// Gives lookups, joins, comparisons and rounding the results a JavaScript engine would give. A
// lookup goes through PropertyRead::read, which settles on one of three cases, and value() or
// printed() then turns that case into a value or a text. The member names below are the keys that
// must not fall back to "other".
const std::set<JSString>& Queue::PropertyRead::prototypeMembers()
{
    static const std::set<JSString> members{
        "constructor",      "__defineGetter__", "__defineSetter__", "hasOwnProperty",
        "__lookupGetter__", "__lookupSetter__", "isPrototypeOf",    "propertyIsEnumerable",
        "toString",         "valueOf",          "__proto__",        "toLocaleString",
    };
    return members;
}

Queue::PropertyRead Queue::PropertyRead::read(const Table& table, const JSValue& key)
{
    // The order of the steps matters. With the shape names, "loop" finds its own row, "toString"
    // stops at the prototype member, and "blob" falls through to "mark".
    static const JSString other("other");
    const JSString name = key.isNullish() ? other : key.jsString();
    if (auto found = table.find(name); found != table.end()) return own(found->second);
    if (prototypeMembers().count(name)) return prototype(name);
    if (auto fallback = table.find(other); fallback != table.end()) return own(fallback->second);
    return missing();
}

JSValue Queue::PropertyRead::value() const
{
    switch (m_case) {
    case Case::own:
        return JSValue(m_payload);
    case Case::prototype:
        // Object.prototype itself is an object without own enumerable keys; the other
        // members are functions, which this value model has no form for.
        return m_payload == JSString("__proto__") ? JSValue(JSObject()) : JSValue();
    case Case::missing:
        break;
    }
    return JSValue();
}

std::optional<JSString> Queue::PropertyRead::printed() const
{
    switch (m_case) {
    case Case::own:
        return m_payload;
    case Case::prototype:
        if (m_payload == JSString("__proto__")) return JSString("[object Object]");
        // The property is called "constructor", but the function it holds is named Object, and
        // that is the name printed.
        if (m_payload == JSString("constructor")) return JSString("function Object() { [native code] }");
        return JSString("function ") + m_payload + JSString("() { [native code] }");
    case Case::missing:
        break;
    }
    return std::nullopt;
}

JSString Queue::join(const std::vector<JSValue>& values, const JSString& separator)
{
    JSStringBuilder out;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out.append(separator);
        // Null and undefined print as nothing but keep their separator: "a", null, "b" joined with
        // "-" gives "a--b".
        if (!values[i].isNullish()) out.append(values[i].jsString());
    }
    return out.build();
}

bool Queue::strictEquals(const JSValue& a, const JSValue& b)
{
    return a.strictEquals(b);
}

bool Queue::sameValueZero(const JSValue& a, const JSValue& b)
{
    return a.sameValueZero(b);
}

double Queue::round(double x)
{
    if (!std::isfinite(x)) return x;
    const double f = std::floor(x);
    // Halves go up, so 2.5 gives 3 and -2.5 gives -2, where std::round would give -3. Comparing
    // the fraction avoids adding 0.5, which would lift 0.49999999999999994 to 1.
    const double r = x - f >= 0.5 ? f + 1 : f;
    // Keeps the sign of zero: -0.4 gives -0.
    return r == 0 ? std::copysign(0.0, x) : r;
}

} // namespace pemblit
