#pragma once

// What a byte stream reports, in order; `closed` is always the last event.

#include <cstdint>
#include <string>
#include <vector>

namespace pemblit {

struct ByteStreamEvent {
    enum class Kind { data, error, end, closed };

    Kind kind = Kind::closed;
    std::vector<uint8_t> bytes; // data: never empty
    std::string message;        // error: Node.js-style text

    static ByteStreamEvent data(std::vector<uint8_t> bytes) { return {Kind::data, std::move(bytes), {}}; }
    static ByteStreamEvent error(std::string message) { return {Kind::error, {}, std::move(message)}; }
    static ByteStreamEvent end() { return {Kind::end, {}, {}}; }
    static ByteStreamEvent closed() { return {Kind::closed, {}, {}}; }
};

} // namespace pemblit
