/*
 * Writes a value by switching on its kind and recursing into arrays and objects, and reads one
 * back by asking a decoder node, container kinds first, what it holds. Both directions recurse
 * once per nesting level, so stack use grows with the depth of the data.
 */
#include "PemblitCore/JS/JSValueCoding.h"

namespace pemblit {

void JSValue::encode(Encoder& encoder) const
{
    switch (m_kind) {
    case Kind::Bool:
        encoder.encodeBool(m_bool);
        return;
    case Kind::Number:
        encoder.encodeDouble(m_number);
        return;
    case Kind::String:
        encoder.encodeString(m_string.utf8());
        return;
    case Kind::Array:
        encoder.beginUnkeyed();
        for (const auto& e : m_array) {
            // The nil keeps later elements at their index: [1, undefined, 3] is written as 1, nil,
            // 3 and reads back with null in the middle.
            if (e.isUndefined())
                encoder.encodeNil();
            else
                e.encode(encoder);
        }
        encoder.endUnkeyed();
        return;
    case Kind::Object:
        encoder.beginKeyed();
        m_object.forEach([&](const JSString& key, const JSValue& value) {
            if (value.isUndefined())
                return;
            encoder.encodeKey(AnyKey(key.utf8()));
            value.encode(encoder);
        });
        encoder.endKeyed();
        return;
    case Kind::Undefined:
    case Kind::Null:
        encoder.encodeNil();
        return;
    }
}

JSValue JSValue::decode(Decoder& decoder)
{
    if (auto keys = decoder.keyedContainer()) {
        JSObject object;
        for (const auto& key : *keys) {
            auto member = decoder.member(key);
            object.set(JSString(key.stringValue), decode(*member));
        }
        return object;
    }
    if (decoder.unkeyedContainer()) {
        std::vector<JSValue> elements;
        while (!decoder.isAtEnd()) {
            auto element = decoder.nextElement();
            elements.push_back(decode(*element));
        }
        return JSValue(std::move(elements));
    }
    if (decoder.decodeNil())
        return nullptr;
    if (auto b = decoder.decodeBool())
        return *b;
    if (auto d = decoder.decodeDouble())
        return *d;
    // Last because this call reports a mismatch by throwing, while the probes above answer with
    // none or false and let the next one try.
    return JSString(decoder.decodeString());
}

} // namespace pemblit
