#pragma once

// JSRef: one record shared by reference. Projects, tasks and the configuration are kept in
// these boxes so that a change made through one holder is seen by every other.

#include "PemblitCore/JS/JSValue.h"

#include <memory>

namespace pemblit {

class JSRef {
public:
    JSRef() = default;
    explicit JSRef(JSObject object) : object(std::move(object)) {}

    static std::shared_ptr<JSRef> make(JSObject object = {})
    {
        return std::make_shared<JSRef>(std::move(object));
    }

    // The own property, or undefined when absent.
    JSValue operator[](const JSString& key) const { return object[key]; }
    JSValue operator[](const char* key) const { return object[JSString(key)]; }
    // A new key goes to the end of the key order.
    void set(const JSString& key, JSValue value) { object.set(key, std::move(value)); }
    void remove(const JSString& key) { object.remove(key); }
    JSValue value() const { return JSValue(object); }

    JSObject object;
};

using JSRefPtr = std::shared_ptr<JSRef>;

} // namespace pemblit
