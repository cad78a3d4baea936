#pragma once

namespace Pemblit {

// The state of one request's ink. `time` is the case's payload (unused for drawing).
struct InkRequest {
    enum class Kind { waiting, pending, committed, dropped, canceled, drawing };
    Kind kind = Kind::drawing;
    double time = 0;

    static InkRequest waiting(double since) { return {Kind::waiting, since}; }
    static InkRequest pending(double since) { return {Kind::pending, since}; }
    static InkRequest committed(double at) { return {Kind::committed, at}; }
    static InkRequest dropped(double at) { return {Kind::dropped, at}; }
    static InkRequest canceled(double at) { return {Kind::canceled, at}; }
    static InkRequest drawing() { return {Kind::drawing, 0}; }

    bool operator==(const InkRequest& o) const
    {
        return kind == o.kind && (kind == Kind::drawing || time == o.time);
    }
};

} // namespace Pemblit
