#pragma once

#include <stdexcept>
#include <string>

namespace Pemblit {

// A record from the helper that does not have the required shape. The text names the key
// path, for the error line the model shows.
class DecodeError : public std::runtime_error {
public:
    explicit DecodeError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace Pemblit
