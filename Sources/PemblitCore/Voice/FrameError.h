#pragma once

// A WebSocket frame the receiver refuses, with the close code to answer it with
// (1002 protocol error, 1007 invalid data, 1009 too big).

#include <cstdint>
#include <string>

namespace pemblit {

struct FrameError {
    std::string message;
    int code = 1002;
};

} // namespace pemblit
