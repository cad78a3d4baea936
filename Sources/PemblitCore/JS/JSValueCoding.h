#pragma once

// The structured coding bridge of JSValue: the three small seams through which a value is
// written to, or read from, a structured document (a JSON library's tree, a property list…).

#include "PemblitCore/JS/JSValue.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pemblit {

// Coding key of the bridge: always text; an integer is held as its decimal text.
struct JSValue::AnyKey {
    explicit AnyKey(std::string text) : stringValue(std::move(text)) {}
    explicit AnyKey(int64_t integer) : stringValue(std::to_string(integer)) {}
    std::optional<int64_t> intValue() const { return std::nullopt; }
    std::string stringValue;
};

// Receives one value: a single value, or a container opened, filled and closed.
class JSValue::Encoder {
public:
    virtual ~Encoder() = default;
    virtual void encodeNil() = 0;
    virtual void encodeBool(bool value) = 0;
    virtual void encodeDouble(double value) = 0;
    virtual void encodeString(const std::string& utf8) = 0;
    // Unkeyed container: the elements follow, each as one value.
    virtual void beginUnkeyed() = 0;
    virtual void endUnkeyed() = 0;
    // Keyed container: each member is a key followed by one value.
    virtual void beginKeyed() = 0;
    virtual void encodeKey(const AnyKey& key) = 0;
    virtual void endKeyed() = 0;
};

// One node of a structured document.
class JSValue::Decoder {
public:
    virtual ~Decoder() = default;
    // The keys in the decoder's order when the node is a keyed container, else none.
    virtual std::optional<std::vector<AnyKey>> keyedContainer() = 0;
    virtual std::unique_ptr<Decoder> member(const AnyKey& key) = 0;
    // Whether the node is an unkeyed container; its elements are then read until the end.
    virtual bool unkeyedContainer() = 0;
    virtual bool isAtEnd() = 0;
    virtual std::unique_ptr<Decoder> nextElement() = 0;
    // Single values: each gives none (or false) when the node holds another kind.
    virtual bool decodeNil() = 0;
    virtual std::optional<bool> decodeBool() = 0;
    virtual std::optional<double> decodeDouble() = 0;
    // Throws the decoder's failure when the node is not text either.
    virtual std::string decodeString() = 0;
};

} // namespace pemblit
