/*
 * Names the stages of a WebSocket's life, from connecting to closed.
 */
#pragma once

namespace pemblit {

enum class WebSocketState { connecting, open, closing, closed };

} // namespace pemblit
